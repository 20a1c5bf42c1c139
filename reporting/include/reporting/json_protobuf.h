// Fills protobuf messages from JSON text. Generic: fields are found by their
// schema names through the message descriptor and set through reflection, so
// any message of the report schema can be filled.
//
// Unlike the rest of the code base this converter reports errors by throwing
// (j2pb_error, or std::runtime_error from the base64 decoder); callers catch
// at the call site. Conversion stops at the first error and nothing already
// set is undone.
#pragma once

#include <jansson.h>

#include <cstddef>
#include <stdexcept>
#include <string>

namespace google {
namespace protobuf {
class FieldDescriptor;
class Message;
}  // namespace protobuf
}  // namespace google

class j2pb_error : public std::exception {
public:
    explicit j2pb_error(const std::string& message);
    // The text becomes "<field name>: <message>".
    j2pb_error(const google::protobuf::FieldDescriptor* field, const std::string& message);

    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// Parses length bytes of text as a JSON object and fills message from it.
// Fields the JSON does not name keep their values.
void j2pb_from_json(google::protobuf::Message& message, const char* text, std::size_t length);

// Fills message from the members of one JSON object; a value that is not an
// object leaves the message as it is.
void j2pb_fill_message(google::protobuf::Message& message, json_t* value);

// Converts one JSON value into a singular field (set) or a repeated field
// (appended as one element).
void j2pb_set_field(google::protobuf::Message& message, const google::protobuf::FieldDescriptor* field,
                    json_t* value);

// Standard base64 (with "=" padding) to bytes; throws std::runtime_error.
std::string j2pb_base64_decode(const std::string& text);
