// The JSON-to-protobuf converter: what it sets, what it refuses and with
// which text, and its base64 decoder.
#include <gtest/gtest.h>

#include <google/protobuf/wrappers.pb.h>

#include "record.pb.h"
#include "reporting/json_protobuf.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace data = com::hallkit::data;
using google::protobuf::Message;

namespace {

// Runs the converter; returns the error text, empty on success.
std::string Convert(Message& message, const std::string& json) {
    try {
        j2pb_from_json(message, json.data(), json.size());
    } catch (const std::exception& error) {
        return error.what();
    }
    return std::string();
}

struct ConvertCase {
    const Message* prototype;  // kind of message to fill
    const char* initial;       // converted first, must succeed ("" for none)
    const char* json;
    const char* error;     // expected error text, "" for none
    const char* contents;  // the message afterwards, as ShortDebugString
};

const Message* Download() { return &data::Download::default_instance(); }

const ConvertCase kCases[] = {
    // Top level.
    {Download(), R"({"objectId":9})", "{}", "", "objectId: 9"},
    {Download(), "", "[1,2]", "Malformed JSON: not an object", ""},
    {Download(), "", "5", "Load failed: '[' or '{' expected near '5'", ""},
    {Download(), "", R"("VIDEO")", "Load failed: '[' or '{' expected near '\"VIDEO\"'", ""},
    {Download(), "", "{", "Load failed: string or '}' expected near end of file", ""},
    {Download(), "", R"({"objectId":1,"objectId":2})", "", "objectId: 2"},
    // Members are found by their exact schema name; earlier members stay set.
    {Download(), "", R"({"objectid":1})", "Unknown field: objectid", ""},
    {Download(), "", R"({"objectId":4,"nope":1,"spend_time":2})", "Unknown field: nope", "objectId: 4"},
    // Integers: integer JSON only, 64-bit values cut to 32-bit fields.
    {Download(), "", R"({"objectId":1.5})", "objectId: Failed to unpack: Expected integer, got real", ""},
    {Download(), "", R"({"objectId":"7"})", "objectId: Failed to unpack: Expected integer, got string", ""},
    {Download(), "", R"({"objectId":true})", "objectId: Failed to unpack: Expected integer, got true", ""},
    {Download(), "", R"({"objectId":null})", "objectId: Failed to unpack: Expected integer, got null", ""},
    {&data::RtcAudioQuality::default_instance(), "", R"({"uid":4294967297,"delay":4294967297})", "",
     "uid: 4294967297 delay: 1"},
    {&data::ChatMessage::default_instance(), "", R"({"receiver":-9223372036854775808})", "",
     "receiver: -9223372036854775808"},
    // Reals: integer or real JSON.
    {&data::RtcStats::default_instance(), "", R"({"cpu_total_usage":3,"cpu_app_usage":0.25})", "",
     "cpu_total_usage: 3 cpu_app_usage: 0.25"},
    {&data::RtcStats::default_instance(), "", R"({"cpu_app_usage":"0.25"})",
     "cpu_app_usage: Failed to unpack: Expected real or integer, got string", ""},
    // Booleans: true or false only.
    {Download(), "", R"({"success":true})", "", "success: true"},
    {Download(), "", R"({"success":1})", "success: Failed to unpack: Expected true or false, got integer", ""},
    // Strings.
    {Download(), "", R"({"courseware_url":"http://x/a\u00e9"})", "", "courseware_url: \"http://x/a\\303\\251\""},
    {Download(), "", R"({"courseware_url":5})", "courseware_url: Not a string", ""},
    // Enums by number or exact name.
    {Download(), "", R"({"object_type":"VIDEO"})", "", "object_type: VIDEO"},
    {Download(), "", R"({"object_type":1})", "", "object_type: VIDEO"},
    {Download(), "", R"({"object_type":4})", "", "object_type: COURSEWARE_ORIGINAL_FILE"},
    {Download(), "", R"({"object_type":3})", "object_type: Enum value not found", ""},
    {Download(), "", R"({"object_type":"video"})", "object_type: Enum value not found", ""},
    {Download(), "", R"({"object_type":4294967297})", "object_type: Enum value not found", ""},
    {Download(), "", R"({"object_type":true})", "object_type: Not an integer or string", ""},
    {Download(), "", R"({"object_type":1.0})", "object_type: Not an integer or string", ""},
    // Repeated fields take arrays, appended in order.
    {&data::DeviceMalfunction::default_instance(), "", R"({"camera_device_names":"cam"})",
     "camera_device_names: Not array", ""},
    {&data::DeviceMalfunction::default_instance(), R"({"camera_device_names":["a"]})",
     R"({"camera_device_names":["b","c"]})", "",
     R"(camera_device_names: "a" camera_device_names: "b" camera_device_names: "c")"},
    {&data::DeviceMalfunction::default_instance(), "", R"({"camera_device_names":["a",1]})",
     "camera_device_names: Not a string", R"(camera_device_names: "a")"},
    // Oneof members: the one converted last wins.
    {&data::SendStar::default_instance(), "", R"({"uid":5})", "", "uid: 5"},
    {&data::SendStar::default_instance(), "", R"({"group":{"gid":2,"uid":[10,11]}})", "",
     "group { gid: 2 uid: 10 uid: 11 }"},
    {&data::SendStar::default_instance(), "", R"({"uid":5,"group":{"gid":2}})", "", "group { gid: 2 }"},
    {&data::SendStar::default_instance(), "", R"({"group":{"gid":2},"uid":5})", "", "uid: 5"},
    // Nested messages: a non-object leaves an empty message set; errors name
    // the inner field.
    {&data::OnWallUser::default_instance(), "", R"({"coordinate":5})", "", "coordinate { }"},
    {&data::OnWallOp::default_instance(), "",
     R"({"up_down":"DOWN","on_wall_users":[{"user":{"uid":1,"role":"TEACHER"}},{"coordinate":{"x":3}}]})", "",
     "up_down: DOWN on_wall_users { user { uid: 1 role: TEACHER } } on_wall_users { coordinate { x: 3 } }"},
    {&data::OnWallOp::default_instance(), "", R"({"gid":7,"on_wall_users":[{"coordinate":{"x":"1"}}]})",
     "x: Failed to unpack: Expected integer, got string", "gid: 7 on_wall_users { coordinate { } }"},
    // Field kinds the report schema does not use.
    {&google::protobuf::BytesValue::default_instance(), "", R"({"value":"aGk="})", "", R"(value: "hi")"},
    {&google::protobuf::BytesValue::default_instance(), "", R"({"value":"aGk"})", "Invalid base64 data size", ""},
    {&google::protobuf::BytesValue::default_instance(), "", R"({"value":7})", "value: Not a string", ""},
    {&google::protobuf::FloatValue::default_instance(), "", R"({"value":2})", "", "value: 2"},
    {&google::protobuf::UInt64Value::default_instance(), "", R"({"value":-1})", "", "value: 18446744073709551615"},
    {&google::protobuf::UInt32Value::default_instance(), "", R"({"value":4294967297})", "", "value: 1"},
};

TEST(JsonToProtobuf, ConvertsOrRefusesEachCase) {
    for (const ConvertCase& c : kCases) {
        SCOPED_TRACE(std::string(c.prototype->GetDescriptor()->name()) + " " + c.json);
        std::unique_ptr<Message> message(c.prototype->New());
        ASSERT_EQ(Convert(*message, c.initial[0] ? c.initial : "{}"), "");
        EXPECT_EQ(Convert(*message, c.json), c.error);
        EXPECT_EQ(message->ShortDebugString(), c.contents);
    }
}

TEST(JsonToProtobuf, ReadsOnlyTheGivenLength) {
    const char text[] = R"({"objectId":3}{"objectId":4})";
    data::Download download;
    j2pb_from_json(download, text, 14);
    EXPECT_EQ(download.objectid(), 3);
}

TEST(JsonToProtobuf, ErrorTypes) {
    data::Download download;
    const std::string unknown = R"({"x":1})";
    EXPECT_THROW(j2pb_from_json(download, unknown.data(), unknown.size()), j2pb_error);
    EXPECT_THROW(j2pb_base64_decode("abc"), std::runtime_error);

    // The field form prefixes the field's short name.
    const auto* field = data::Download::descriptor()->FindFieldByName("success");
    EXPECT_STREQ(j2pb_error(field, "Failed to unpack: x").what(), "success: Failed to unpack: x");
    EXPECT_STREQ(j2pb_error("plain").what(), "plain");
}

TEST(Base64Decode, Cases) {
    struct Case {
        const char* text;
        std::string bytes;
        const char* error;  // "" for none
    };
    const Case cases[] = {
        {"", "", ""},
        {"QQ==", "A", ""},
        {"QUI=", "AB", ""},
        {"QUJD", "ABC", ""},
        {"QUJDRA==", "ABCD", ""},
        {"+/+/", std::string("\xfb\xff\xbf", 3), ""},
        {"AAAA", std::string("\0\0\0", 3), ""},
        {"abc", "", "Invalid base64 data size"},
        {"QUJDRA=", "", "Invalid base64 data size"},
        {"QUJD?A==", "", "Invalid hex data: ?A=="},
        {"Q-==", "", "Invalid hex data: Q-=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string bytes;
        std::string error;
        try {
            bytes = j2pb_base64_decode(c.text);
        } catch (const std::runtime_error& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(bytes, c.bytes);
    }
}

}  // namespace
