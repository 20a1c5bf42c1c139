// JSON text to protobuf message through descriptors and reflection (Jansson
// parses the text).
#include "reporting/json_protobuf.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>

#include <cstdint>
#include <limits>
#include <memory>

using google::protobuf::Descriptor;
using google::protobuf::EnumValueDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

j2pb_error::j2pb_error(const std::string& message) : text_(message) {}

j2pb_error::j2pb_error(const FieldDescriptor* field, const std::string& message)
    : text_(field->name() + ": " + message) {}

namespace {

struct JsonDecref {
    void operator()(json_t* value) const { json_decref(value); }
};

// Strict unpacking of a single value ("I", "F" or "b"); the library's text on failure.
template <typename T>
T Unpack(const FieldDescriptor* field, json_t* value, const char* format) {
    T out{};
    json_error_t error;
    if (json_unpack_ex(value, &error, JSON_STRICT, format, &out) != 0)
        throw j2pb_error(field, std::string("Failed to unpack: ") + error.text);
    return out;
}

std::string StringOf(const FieldDescriptor* field, json_t* value) {
    if (!json_is_string(value)) throw j2pb_error(field, "Not a string");
    return std::string(json_string_value(value), json_string_length(value));
}

const EnumValueDescriptor* EnumValueOf(const FieldDescriptor* field, json_t* value) {
    const EnumValueDescriptor* found = nullptr;
    if (json_is_integer(value)) {
        json_int_t number = json_integer_value(value);
        // A number beyond the range of enum numbers names no value (rather
        // than one of its low 32 bits).
        if (number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max())
            found = field->enum_type()->FindValueByNumber(static_cast<int>(number));
    } else if (json_is_string(value)) {
        found = field->enum_type()->FindValueByName(std::string(json_string_value(value), json_string_length(value)));
    } else {
        throw j2pb_error(field, "Not an integer or string");
    }
    if (!found) throw j2pb_error(field, "Enum value not found");
    return found;
}

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return 0;
    return -1;
}

}  // namespace

void j2pb_set_field(Message& message, const FieldDescriptor* field, json_t* value) {
    const Reflection* reflection = message.GetReflection();
    const bool repeated = field->is_repeated();

    switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_INT32: {
        auto v = static_cast<int32_t>(Unpack<json_int_t>(field, value, "I"));
        repeated ? reflection->AddInt32(&message, field, v) : reflection->SetInt32(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT32: {
        auto v = static_cast<uint32_t>(Unpack<json_int_t>(field, value, "I"));
        repeated ? reflection->AddUInt32(&message, field, v) : reflection->SetUInt32(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
        auto v = static_cast<int64_t>(Unpack<json_int_t>(field, value, "I"));
        repeated ? reflection->AddInt64(&message, field, v) : reflection->SetInt64(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_UINT64: {
        auto v = static_cast<uint64_t>(Unpack<json_int_t>(field, value, "I"));
        repeated ? reflection->AddUInt64(&message, field, v) : reflection->SetUInt64(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
        double v = Unpack<double>(field, value, "F");
        repeated ? reflection->AddDouble(&message, field, v) : reflection->SetDouble(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_FLOAT: {
        auto v = static_cast<float>(Unpack<double>(field, value, "F"));
        repeated ? reflection->AddFloat(&message, field, v) : reflection->SetFloat(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
        bool v = Unpack<int>(field, value, "b") != 0;
        repeated ? reflection->AddBool(&message, field, v) : reflection->SetBool(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
        const EnumValueDescriptor* v = EnumValueOf(field, value);
        repeated ? reflection->AddEnum(&message, field, v) : reflection->SetEnum(&message, field, v);
        break;
    }
    case FieldDescriptor::CPPTYPE_STRING: {
        std::string v = StringOf(field, value);
        if (field->type() == FieldDescriptor::TYPE_BYTES) v = j2pb_base64_decode(v);
        repeated ? reflection->AddString(&message, field, std::move(v))
                 : reflection->SetString(&message, field, std::move(v));
        break;
    }
    case FieldDescriptor::CPPTYPE_MESSAGE: {
        Message* nested = repeated ? reflection->AddMessage(&message, field) : reflection->MutableMessage(&message, field);
        j2pb_fill_message(*nested, value);
        break;
    }
    }
}

void j2pb_fill_message(Message& message, json_t* value) {
    const Descriptor* descriptor = message.GetDescriptor();
    const Reflection* reflection = message.GetReflection();
    if (!descriptor || !reflection) throw j2pb_error("No descriptor or reflection");
    if (!json_is_object(value)) return;

    const char* name;
    json_t* member;
    json_object_foreach(value, name, member) {
        const FieldDescriptor* field = descriptor->FindFieldByName(name);
        if (!field) field = reflection->FindKnownExtensionByName(name);
        if (!field) throw j2pb_error(std::string("Unknown field: ") + name);

        if (field->is_repeated()) {
            if (!json_is_array(member)) throw j2pb_error(field, "Not array");
            size_t index;
            json_t* element;
            json_array_foreach(member, index, element) j2pb_set_field(message, field, element);
        } else {
            j2pb_set_field(message, field, member);
        }
    }
}

void j2pb_from_json(Message& message, const char* text, std::size_t length) {
    json_error_t error;
    std::unique_ptr<json_t, JsonDecref> root(json_loadb(text, length, 0, &error));
    if (!root) throw j2pb_error(std::string("Load failed: ") + error.text);
    if (!json_is_object(root.get())) throw j2pb_error("Malformed JSON: not an object");
    j2pb_fill_message(message, root.get());
}

std::string j2pb_base64_decode(const std::string& text) {
    std::string bytes;
    if (text.empty()) return bytes;
    if (text.size() % 4 != 0) throw std::runtime_error("Invalid base64 data size");

    bytes.reserve(text.size() / 4 * 3);
    for (size_t at = 0; at < text.size(); at += 4) {
        uint32_t bits = 0;
        for (size_t i = 0; i < 4; ++i) {
            int v = Base64Value(text[at + i]);
            if (v < 0) throw std::runtime_error("Invalid hex data: " + text.substr(at, 4));
            bits = (bits << 6) | static_cast<uint32_t>(v);
        }
        bytes.push_back(static_cast<char>((bits >> 16) & 0xFF));
        if (text[at + 2] != '=') bytes.push_back(static_cast<char>((bits >> 8) & 0xFF));
        if (text[at + 3] != '=') bytes.push_back(static_cast<char>(bits & 0xFF));
    }
    return bytes;
}
