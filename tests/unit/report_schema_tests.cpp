// The compiled report schema: the registered files, message and enum order,
// and the numbers, names, types and oneofs of the messages whose layout is
// easiest to get wrong (gaps, mixed-case names, zigzag integers, oneofs).
#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>

#include "comreport.pb.h"
#include "record.pb.h"

#include <string>
#include <vector>

namespace data = com::hallkit::data;
namespace comdata = com::hallkit::comdata;
using google::protobuf::Descriptor;
using google::protobuf::DescriptorPool;
using google::protobuf::EnumDescriptor;
using google::protobuf::FieldDescriptor;
using google::protobuf::FileDescriptor;

namespace {

// One line per field: "number name type[ repeated][ oneof name]".
std::vector<std::string> Fields(const Descriptor* message) {
    std::vector<std::string> lines;
    for (int i = 0; i < message->field_count(); ++i) {
        const FieldDescriptor* field = message->field(i);
        std::string type = field->type_name();
        if (field->type() == FieldDescriptor::TYPE_ENUM) type = field->enum_type()->name();
        if (field->type() == FieldDescriptor::TYPE_MESSAGE) type = field->message_type()->name();
        std::string line = std::to_string(field->number()) + " " + field->name() + " " + type;
        if (field->is_repeated()) line += " repeated";
        if (field->containing_oneof()) line += " oneof " + field->containing_oneof()->name();
        lines.push_back(line);
    }
    return lines;
}

// "NAME=number ..." of an enum.
std::string Values(const EnumDescriptor* type) {
    std::string text;
    for (int i = 0; i < type->value_count(); ++i) {
        if (!text.empty()) text += " ";
        text += type->value(i)->name() + "=" + std::to_string(type->value(i)->number());
    }
    return text;
}

const FileDescriptor* File(const char* name) {
    return DescriptorPool::generated_pool()->FindFileByName(name);
}

TEST(ReportSchema, FilesAndPackages) {
    const FileDescriptor* record = File("record.proto");
    const FileDescriptor* comreport = File("comreport.proto");
    ASSERT_NE(record, nullptr);
    ASSERT_NE(comreport, nullptr);
    EXPECT_EQ(record->package(), "com.hallkit.data");
    EXPECT_EQ(comreport->package(), "com.hallkit.comdata");
    EXPECT_EQ(record->syntax(), FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(comreport->syntax(), FileDescriptor::SYNTAX_PROTO3);
    EXPECT_EQ(comreport->dependency_count(), 0);

    std::vector<std::string> messages;
    for (int i = 0; i < record->message_type_count(); ++i) messages.push_back(record->message_type(i)->name());
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Header", "Record", "StartInstall", "EndInstall", "StartUninstall", "EndUninstall",
                            "StartUpgrade", "EndUpgrade", "NavigationEvent", "EnterClassroom", "ExitClassroom",
                            "Download", "Crash", "DeviceOnOffOp", "ChatMessage", "SysMessage", "BanChatAuthOp",
                            "HandsUp", "ListenToOp", "Coordinate", "OnWallUser", "Group", "User", "OnWallOp",
                            "WbAuthOp", "SendStar", "WhiteboardOp", "DeviceMalfunction", "Replay",
                            "DeviceCheckReport", "RtcNetworkMalfunction", "RtcAudioQuality", "RtcStats",
                            "RtcNetworkQuality", "RtcLocalVideoStats", "RtcRemoteVideoStats",
                            "RtcRemoteAudioTransportStats", "RtcRemoteVideoTransportStats", "EndClassData"}));
    messages.clear();
    for (int i = 0; i < comreport->message_type_count(); ++i) messages.push_back(comreport->message_type(i)->name());
    EXPECT_EQ(messages, (std::vector<std::string>{"ReportProtos", "Body", "Header"}));
}

TEST(ReportSchema, Enums) {
    const FileDescriptor* record = File("record.proto");
    std::vector<std::string> enums;
    for (int i = 0; i < record->enum_type_count(); ++i)
        enums.push_back(record->enum_type(i)->name() + ": " + Values(record->enum_type(i)));
    EXPECT_EQ(enums,
              (std::vector<std::string>{
                  "Role: ALL=0 TEACHER=1 ASSISTANT=2 STUDENT=3 AUDITOR=4 MANAGER=5",
                  "PlatformType: PLATDEFAULT=0 WINDOWS=1 MAC=2 IPAD=3 IPHONE=4 ANDROID=5",
                  "ClassroomType: ROOMTYPEDEFAULT=0 SMALL=1 DOUBLETEACHER=2 LARGE=3 MULTIMEDIA=4",
                  "ObjectType: COURSEWARE=0 VIDEO=1 AUDIO=2 COURSEWARE_ORIGINAL_FILE=4",
                  "DeviceType: MICROPHONE=0 AUDIO_OUTPUT=1 CAMERA=2",
                  "OnOff: ON=0 OFF=1",
                  "Authorization: BAN=0 ALLOW=1",
                  "ListenTo: YES=0 NO=1",
                  "UpDown: UP=0 DOWN=1",
                  "WhiteboardOpType: DRAW_LINE=0 WRITE_TEXT=1 SHAPE=2 ERASE=3 DELETE_ALL=4 NEXT_PAGE=5 PREV_PAGE=6 "
                  "GOTO_PAGE=7 GOTO_SAME_PAGE_AS_TEACHER=8",
                  "DeviceCheckResult: WORKING=0 NOT_WORKING=1 NA=2",
                  "DeviceCheckInitializer: USER=0 SYSTEM=1 COURSE_BEGIN=2 ADVANCED_DETECTION=3",
                  "RtcNetworkMalfunctionType: STREAM_CONNECTION_INTERRUPTED=0 STREAM_CONNECTION_LOST=1",
                  "RtcQuality: QUALITY_UNKNOWN=0 QUALITY_EXCELLENT=1 QUALITY_GOOD=2 QUALITY_POOR=3 QUALITY_BAD=4 "
                  "QUALITY_VBAD=5 QUALITY_DOWN=6 QUALITY_UNSUPPORTED=7 QUALITY_DETECTING=8",
              }));
    EXPECT_EQ(Values(comdata::PlatformType_descriptor()), "PLATDEFAULT=0 WINDOWS=1 MAC=2 IPAD=3 IOS=4 ANDROID=5");
    EXPECT_EQ(Values(comdata::Role_descriptor()), Values(data::Role_descriptor()));
    EXPECT_EQ(Values(comdata::ClassroomType_descriptor()), Values(data::ClassroomType_descriptor()));
}

TEST(ReportSchema, Headers) {
    EXPECT_EQ(Fields(data::Header::descriptor()),
              (std::vector<std::string>{"1 uid int64", "2 role Role", "3 device_name string", "4 os string",
                                        "5 language string", "6 client_version string", "7 ip string",
                                        "8 ts int64", "9 sid int32", "10 user_name string",
                                        "11 classroom_id int64 oneof location", "13 mac string",
                                        "14 device_id string", "15 platform PlatformType", "16 sdk_version string",
                                        "17 whiteboard_version string", "18 roomType ClassroomType",
                                        "19 version sint32"}));
    EXPECT_EQ(Fields(comdata::Header::descriptor()),
              (std::vector<std::string>{"1 uid sint64", "2 device_name string", "3 os string", "4 language string",
                                        "5 client_version string", "6 ip string", "7 ts sint64", "8 sid sint32",
                                        "9 user_name string", "10 mac string", "11 role Role",
                                        "12 classroom_id int64 oneof location", "14 device_id string",
                                        "15 platform PlatformType", "16 sdk_version string",
                                        "17 whiteboard_version string", "18 roomType ClassroomType"}));
    EXPECT_EQ(Fields(comdata::ReportProtos::descriptor()),
              (std::vector<std::string>{"1 version sint32", "2 header Header", "3 body Body"}));
    EXPECT_EQ(Fields(comdata::Body::descriptor()), (std::vector<std::string>{"1 type sint32", "2 content string"}));
}

TEST(ReportSchema, RecordCarriesOneEventMember) {
    std::vector<std::string> fields = Fields(data::Record::descriptor());
    ASSERT_EQ(fields.size(), 34u);
    EXPECT_EQ(fields[0], "1 header Header");
    EXPECT_EQ(fields[1], "2 start_install StartInstall oneof data");
    EXPECT_EQ(fields[22], "23 device_malfunction DeviceMalfunction oneof data");
    EXPECT_EQ(fields[32], "33 rtc_remote_video_transport_stats RtcRemoteVideoTransportStats oneof data");
    EXPECT_EQ(fields[33], "34 end_class_data EndClassData oneof data");
    for (int number = 2; number <= 34; ++number) {
        const FieldDescriptor* member = data::Record::descriptor()->FindFieldByNumber(number);
        ASSERT_NE(member, nullptr) << number;
        EXPECT_EQ(member->message_type()->file()->name(), "record.proto");
        EXPECT_EQ(member->containing_oneof()->name(), "data") << number;
    }

    // A second event replaces the first.
    data::Record record;
    record.mutable_start_install();
    record.mutable_end_install()->set_success(true);
    EXPECT_EQ(record.data_case(), data::Record::kEndInstall);
    EXPECT_EQ(record.SerializeAsString(), std::string("\x1a\x02\x08\x01", 4));
}

TEST(ReportSchema, EventMessages) {
    struct Case {
        const Descriptor* message;
        std::vector<std::string> fields;
    };
    const Case cases[] = {
        {data::Download::descriptor(),
         {"1 object_type ObjectType", "2 objectId int32", "3 start_time int32", "4 spend_time int32",
          "5 courseware_url string", "6 success bool", "7 description_code string"}},
        {data::DeviceOnOffOp::descriptor(), {"1 deviceType DeviceType", "2 device_name string", "3 op OnOff"}},
        {data::SysMessage::descriptor(), {"1 role int32 oneof receiver", "2 uid int64 oneof receiver", "3 text string"}},
        {data::BanChatAuthOp::descriptor(),
         {"1 authorization Authorization", "2 all bool", "3 chat_users User repeated"}},
        {data::OnWallOp::descriptor(), {"1 up_down UpDown", "2 gid int32", "3 on_wall_users OnWallUser repeated"}},
        {data::WbAuthOp::descriptor(),
         {"1 authorization Authorization", "2 uid int64 oneof target", "3 group Group oneof target"}},
        {data::SendStar::descriptor(),
         {"1 star_count int32", "2 uid int64 oneof receiver", "3 group Group oneof receiver"}},
        {data::Group::descriptor(), {"1 gid int32", "2 uid int64 repeated"}},
        {data::DeviceCheckReport::descriptor(),
         {"1 initializer DeviceCheckInitializer", "3 cpu string", "4 memory string",
          "5 rtc_tx_network_quality RtcQuality", "6 rtc_rx_network_quality RtcQuality", "7 network_delay int32",
          "8 packet_loss_rate int32", "9 camera_device_name string", "10 microphone_device_name string",
          "11 audio_output_device_name string", "12 camera_device_names string repeated",
          "13 microphone_device_names string repeated", "14 audio_output_device_names string repeated",
          "15 camera_check_result DeviceCheckResult", "16 microphone_check_result DeviceCheckResult",
          "17 audio_output_device_check_result DeviceCheckResult"}},
        {data::RtcStats::descriptor(),
         {"1 total_duration int32", "2 tx_bytes int32", "3 rx_bytes int32", "4 tx_kbit_rate int32",
          "5 rx_kbit_rate int32", "6 tx_audio_kbit_rate int32", "7 rx_audio_kbit_rate int32",
          "8 tx_video_kbit_rate int32", "9 rx_video_kbit_rate int32", "10 users int32", "11 lastmile_Delay int32",
          "12 cpu_total_usage double", "13 cpu_app_usage double"}},
        {data::RtcLocalVideoStats::descriptor(), {"1 sentBitrate int32", "2 sentFrameRate int32"}},
        {data::RtcRemoteVideoStats::descriptor(),
         {"1 uid int64", "2 delay int32", "3 width int32", "4 height int32", "5 received_bitrate int32",
          "6 received_frameRate int32", "7 rx_stream_type int32"}},
        {data::StartInstall::descriptor(), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(Fields(c.message), c.fields) << c.message->name();
}

}  // namespace
