// Report commands and endpoints: the URL and body each command produces from
// given header values, read back with the generated classes (or as JSON).
#include <gtest/gtest.h>

#include <json/reader.h>
#include <json/value.h>

#include "comreport.pb.h"
#include "record.pb.h"
#include "reporting/report_bodies.h"
#include "reporting/report_commands.h"
#include "reporting/report_endpoints.h"
#include "reporting/report_header.h"
#include "reporting/report_settings.h"
#include "test_log.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

namespace data = com::hallkit::data;
namespace comdata = com::hallkit::comdata;

namespace {

std::string Hex(const std::string& bytes) {
    std::string text;
    char digits[4];
    for (unsigned char byte : bytes) {
        std::snprintf(digits, sizeof(digits), text.empty() ? "%02X" : " %02X", byte);
        text += digits;
    }
    return text;
}

// The header values of the setup's start report.
ReportHeaderInfo InstallHeader() {
    ReportHeaderInfo header("data.test");
    header.SetHeaderField(kHeaderDeviceName, "windows");
    header.SetHeaderField(kHeaderOs, "10.0.19045");
    header.SetHeaderField(kHeaderMac, "00-11-22-33-44-55");
    header.SetHeaderField(kHeaderClientVersion, "1.27.0.786");
    header.ts = 1700000000;
    return header;
}

// Every header value set to something other than its default.
ReportHeaderInfo FullHeader() {
    ReportHeaderInfo header("data.test", "8080");
    header.SetHeaderField(kHeaderUid, "123456789012");
    header.SetHeaderField(kHeaderRole, "3");
    header.SetHeaderField(kHeaderDeviceName, "windows");
    header.SetHeaderField(kHeaderOs, "10.0.19045");
    header.SetHeaderField(kHeaderLanguage, "zh-CN");
    header.SetHeaderField(kHeaderClientVersion, "1.27.0.786");
    header.SetHeaderField(kHeaderIp, "3232235777");
    header.SetHeaderField(kHeaderSid, "-5");
    header.SetHeaderField(kHeaderUserName, "\xE6\x9D\x8E\xE9\x9B\xB7");  // two Chinese characters in UTF-8
    header.SetHeaderField(kHeaderClassroomId, "-1");
    header.SetHeaderField(kHeaderMac, "00-11-22-33-44-55");
    header.SetHeaderField(kHeaderDeviceId, "dev-1");
    header.SetHeaderField(kHeaderPlatform, "1");
    header.SetHeaderField(kHeaderSdkVersion, "3.2");
    header.SetHeaderField(kHeaderWhiteboardVersion, "4.5");
    header.SetHeaderField(kHeaderRoomType, "2");
    header.ts = 1700000000;
    return header;
}

TEST(ReportCommands, NamesAndEndpoints) {
    EXPECT_STREQ(ReportCommandName(emStartInstall), "emStartInstall");
    EXPECT_STREQ(ReportCommandName(33), "emRtcRemoteVideoTransportStats");
    EXPECT_STREQ(ReportCommandName(150), "emMaterialNew");
    EXPECT_STREQ(ReportCommandName(1001), "emSendActionData");
    EXPECT_STREQ(ReportCommandName(1), "unknow cmd");
    EXPECT_STREQ(ReportCommandName(34), "unknow cmd");
    EXPECT_EQ(ReportCommandNameTable().at(1000), "emSendCommonData");
    EXPECT_EQ(ReportCommandNameTable().count(34), 0u);

    EXPECT_EQ(EndpointOfCommand(1000), ReportEndpoint::Report);
    EXPECT_EQ(EndpointOfCommand(1001), ReportEndpoint::Action);
    EXPECT_EQ(EndpointOfCommand(2), ReportEndpoint::Collect);
    EXPECT_EQ(EndpointOfCommand(15), ReportEndpoint::Collect);
    EXPECT_EQ(EndpointOfCommand(999), ReportEndpoint::Collect);
}

// Each command number whose oneof member number it shares is really that member.
TEST(ReportCommands, NumbersMatchRecordMembers) {
    for (int cmd = emStartInstall; cmd <= emRtcRemoteVideoTransportStats; ++cmd) {
        const auto* member = data::Record::descriptor()->FindFieldByNumber(cmd);
        ASSERT_NE(member, nullptr) << cmd;
        EXPECT_EQ("em" + member->message_type()->name(), ReportCommandName(cmd)) << cmd;
    }
}

TEST(ReportHeader, StartsEmptyWithTheCurrentTime) {
    int64_t before = std::time(nullptr);
    ReportHeaderInfo header("data.test");
    int64_t after = std::time(nullptr);
    EXPECT_GE(header.ts, before);
    EXPECT_LE(header.ts, after);
    EXPECT_EQ(header.port, "80");
    EXPECT_EQ(header.platform_name, "");
    EXPECT_EQ(header.uid, 0);
}

TEST(ReportHeader, KeysSetTheirFieldsFromText) {
    struct Case {
        int key;
        const char* text;
        std::string (*read)(const ReportHeaderInfo&);
        const char* expected;
    };
    auto uid = [](const ReportHeaderInfo& h) { return std::to_string(h.uid); };
    auto role = [](const ReportHeaderInfo& h) { return std::to_string(h.role); };
    auto ip = [](const ReportHeaderInfo& h) { return h.ip; };
    auto sid = [](const ReportHeaderInfo& h) { return std::to_string(h.sid); };
    auto classroom = [](const ReportHeaderInfo& h) { return std::to_string(h.classroom_id); };
    auto platform = [](const ReportHeaderInfo& h) { return std::to_string(h.platform) + " " + h.platform_name; };
    auto roomType = [](const ReportHeaderInfo& h) { return std::to_string(h.room_type); };
    auto texts = [](const ReportHeaderInfo& h) {
        return h.device_name + "|" + h.os + "|" + h.language + "|" + h.client_version + "|" + h.user_name + "|" +
               h.mac + "|" + h.device_id + "|" + h.sdk_version + "|" + h.whiteboard_version + "|" + h.host + "|" +
               h.port;
    };
    const Case cases[] = {
        {kHeaderUid, "9223372036854775807", uid, "9223372036854775807"},
        {kHeaderUid, "  -42abc", uid, "-42"},
        {kHeaderUid, "abc", uid, "0"},
        {kHeaderRole, "+3", role, "3"},
        {kHeaderIp, "3232235777", ip, "192.168.1.1"},
        {kHeaderIp, "4311744513", ip, "1.0.0.1"},  // 2^32 + 1.0.0.1: the low 32 bits count
        {kHeaderIp, "", ip, ""},
        {kHeaderIp, "x", ip, "0.0.0.0"},
        {kHeaderSid, "-5", sid, "-5"},
        {kHeaderClassroomId, "-1", classroom, "-1"},
        {kHeaderPlatform, "4", platform, "4 IPHONE"},
        {kHeaderPlatform, "1", platform, "1 WINDOWS"},
        {kHeaderPlatform, "9", platform, "9 PLATDEFAULT"},
        {kHeaderPlatform, "-1", platform, "-1 PLATDEFAULT"},
        {kHeaderRoomType, "3", roomType, "3"},
        {kHeaderDeviceName, " a b ", texts, " a b |||||||||data.test|80"},
        {kHeaderOs, "10.0", texts, "|10.0||||||||data.test|80"},
        {kHeaderLanguage, "en", texts, "||en|||||||data.test|80"},
        {kHeaderClientVersion, "1.2", texts, "|||1.2||||||data.test|80"},
        {kHeaderUserName, "u", texts, "||||u|||||data.test|80"},
        {kHeaderMac, "m", texts, "|||||m||||data.test|80"},
        {kHeaderDeviceId, "d", texts, "||||||d|||data.test|80"},
        {kHeaderSdkVersion, "s", texts, "|||||||s||data.test|80"},
        {kHeaderWhiteboardVersion, "w", texts, "||||||||w|data.test|80"},
        {kHeaderHost, "other.test", texts, "|||||||||other.test|80"},
        {kHeaderPort, "8080", texts, "|||||||||data.test|8080"},
        // Keys without a field change nothing.
        {8, "5", texts, "|||||||||data.test|80"},
        {12, "5", texts, "|||||||||data.test|80"},
        {0, "5", texts, "|||||||||data.test|80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + c.text);
        ReportHeaderInfo header("data.test");
        header.ts = 7;
        header.SetHeaderField(c.key, c.text);
        EXPECT_EQ(c.read(header), c.expected);
        EXPECT_EQ(header.ts, 7);
    }

    // Unused keys leave the numbers alone too.
    ReportHeaderInfo header = FullHeader();
    header.SetHeaderField(8, "1");
    header.SetHeaderField(12, "1");
    EXPECT_EQ(header.uid, 123456789012);
    EXPECT_EQ(header.sid, -5);
    EXPECT_EQ(header.classroom_id, -1);
}

TEST(ReportUrl, EndpointsHostsAndQuery) {
    struct Case {
        const char* host;
        const char* port;
        int64_t uid;
        ReportEndpoint endpoint;
        const char* url;
    };
    const Case cases[] = {
        {"data.test", "80", 42, ReportEndpoint::Collect, "http://data.test:80/api/data-collect"},
        {"http://data.test", "80", 42, ReportEndpoint::Collect, "http://data.test:80/api/data-collect"},
        {"data.test", "8080", 42, ReportEndpoint::Report, "http://data.test:8080/api/data-report"},
        {"data.test", "80", 42, ReportEndpoint::Action,
         "http://data.test:80/api/data-action?uid=42&category=100&codec=raw"},
        {"http://data.test", "80", -7, ReportEndpoint::Action,
         "http://data.test:80/api/data-action?uid=-7&category=100&codec=raw"},
        {"data.test", "80", INT64_MIN, ReportEndpoint::Action,
         "http://data.test:80/api/data-action?uid=-9223372036854775808&category=100&codec=raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        ReportHeaderInfo header(c.host, c.port);
        header.uid = c.uid;
        EXPECT_EQ(BuildReportUrl(header, c.endpoint), c.url);
    }
}

// The setup's install reports, byte for byte.
TEST(CollectBody, InstallReportsAsSent) {
    ReportHeaderInfo header = InstallHeader();
    const std::string start =
        "0A 3F 1A 07 77 69 6E 64 6F 77 73 22 0A 31 30 2E 30 2E 31 39 30 34 35 32 0A 31 2E 32 37 2E 30 2E 37 38 36 40 80 "
        "E2 CF AA 06 58 00 6A 11 30 30 2D 31 31 2D 32 32 2D 33 33 2D 34 34 2D 35 35 98 01 04 12 00";
    EXPECT_EQ(Hex(BuildCollectBody(header, emStartInstall, "")), start);
    EXPECT_EQ(BuildCollectBody(header, emStartInstall, "").size(), 67u);

    const std::string recordHeader = start.substr(0, start.size() - std::string(" 12 00").size());
    EXPECT_EQ(Hex(BuildCollectBody(header, emEndInstall, R"({"status":1, "desc":""})")), recordHeader + " 1A 02 08 01");
    EXPECT_EQ(Hex(BuildCollectBody(header, emEndInstall, R"({"status":0, "desc":"unzip file error"})")),
              recordHeader + " 1A 12 12 10 " + Hex("unzip file error"));
}

TEST(CollectBody, HeaderCarriesEveryValue) {
    data::Record record;
    ASSERT_TRUE(record.ParseFromString(BuildCollectBody(FullHeader(), emHandsUp, "")));
    const data::Header& h = record.header();
    EXPECT_EQ(h.uid(), 123456789012);
    EXPECT_EQ(h.role(), data::STUDENT);
    EXPECT_EQ(h.device_name(), "windows");
    EXPECT_EQ(h.os(), "10.0.19045");
    EXPECT_EQ(h.language(), "zh-CN");
    EXPECT_EQ(h.client_version(), "1.27.0.786");
    EXPECT_EQ(h.ip(), "192.168.1.1");
    EXPECT_EQ(h.ts(), 1700000000);
    EXPECT_EQ(h.sid(), -5);
    EXPECT_EQ(h.user_name(), "\xE6\x9D\x8E\xE9\x9B\xB7");
    EXPECT_EQ(h.location_case(), data::Header::kClassroomId);
    EXPECT_EQ(h.classroom_id(), -1);
    EXPECT_EQ(h.mac(), "00-11-22-33-44-55");
    EXPECT_EQ(h.device_id(), "dev-1");
    EXPECT_EQ(h.platform(), data::WINDOWS);
    EXPECT_EQ(h.sdk_version(), "3.2");
    EXPECT_EQ(h.whiteboard_version(), "4.5");
    EXPECT_EQ(h.roomtype(), data::DOUBLETEACHER);
    EXPECT_EQ(h.version(), 2);
    EXPECT_EQ(record.data_case(), data::Record::kHandsUp);
}

TEST(CollectBody, EventOfEachCommand) {
    struct Case {
        int cmd;
        const char* content;
        int member;            // Record data member on the wire; 0: empty body
        const char* contents;  // the event, as ShortDebugString
    };
    const Case cases[] = {
        // Events without fields ignore the content.
        {emStartInstall, R"({"status":1})", 2, ""},
        {emStartUninstall, "", 4, ""},
        {emStartUpgrade, "junk", 6, ""},
        {emEnterClassroom, "", 9, ""},
        {emExitClassroom, "", 10, ""},
        {emHandsUp, "", 17, ""},
        // Status and description; unreadable parts stay at their defaults.
        {emEndInstall, R"({"status":1, "desc":""})", 3, "success: true"},
        {emEndInstall, "", 3, ""},
        {emEndInstall, "{", 3, ""},
        {emEndUninstall, R"({"status":0, "desc":"unzip file error"})", 5, R"(description: "unzip file error")"},
        {emEndUpgrade, R"({"status":2, "desc":5})", 7, R"(success: true description: "5")"},
        {emEndUpgrade, R"({"status":1, "desc":{}})", 7, "success: true"},
        {emEndUpgrade, R"({"status":"x", "desc":"d"})", 7, ""},
        {emEndInstall, "[1]", 3, ""},
        // Chat message from UID and Message.
        {emChatMessage, R"({"UID":42,"Message":"hi"})", 14, R"(text: "hi" receiver: 42)"},
        {emChatMessage, R"({"UID":42,"Message":[]})", 14, "receiver: 42"},
        {emChatMessage, R"({"UID":"x","Message":"hi"})", 14, ""},
        // Converted contents; a converter error keeps what came before it.
        {emNavigationEvent, R"({"url":"u","load_time":5,"success":true})", 8, R"(url: "u" load_time: 5 success: true)"},
        {emDownload, R"({"object_type":"VIDEO","objectId":7,"bogus":1,"spend_time":3})", 11,
         "object_type: VIDEO objectId: 7"},
        {emDownload, "not json", 11, ""},
        {emCrash, R"({"description":"boom"})", 12, R"(description: "boom")"},
        {emDeviceOnOffOp, R"({"deviceType":"CAMERA","op":1})", 13, "deviceType: CAMERA op: OFF"},
        {emListenToOp, R"({"type":"NO","speaker":9})", 18, "type: NO speaker: 9"},
        {emOnWallOp, R"({"up_down":1,"on_wall_users":[{"user":{"uid":3}}]})", 19,
         "up_down: DOWN on_wall_users { user { uid: 3 } }"},
        {emWbAuthOp, R"({"authorization":"ALLOW","group":{"gid":3}})", 20, "authorization: ALLOW group { gid: 3 }"},
        {emSendStar, R"({"star_count":2,"uid":5})", 21, "star_count: 2 uid: 5"},
        {emDeviceMalfunction, R"({"type":1,"description":"cam"})", 26,
         R"(type: STREAM_CONNECTION_LOST description: "cam")"},
        {emDeviceCheckReport, R"({"cpu":"i5","camera_check_result":"NA"})", 25, R"(cpu: "i5" camera_check_result: NA)"},
        {emRtcNetworkMalfunction, R"({"type":"STREAM_CONNECTION_LOST"})", 26, "type: STREAM_CONNECTION_LOST"},
        {emRtcAudioQuality, R"({"uid":4294967297,"rtc_quality":2})", 27, "uid: 4294967297 rtc_quality: QUALITY_GOOD"},
        {emRtcStats, R"({"users":3,"lastmile_Delay":8,"cpu_app_usage":0.5})", 28,
         "users: 3 lastmile_Delay: 8 cpu_app_usage: 0.5"},
        {emRtcNetworkQuality, R"({"rtc_tx_quality":8})", 29, "rtc_tx_quality: QUALITY_DETECTING"},
        {emRtcLocalVideoStats, R"({"sentBitrate":1,"sentFrameRate":2})", 30, "sentBitrate: 1 sentFrameRate: 2"},
        {emRtcRemoteVideoStats, R"({"received_frameRate":25})", 31, "received_frameRate: 25"},
        // Commands without a builder, known or not, send nothing.
        {emSysMessage, R"({"text":"x"})", 0, ""},
        {emBanChatAuthOp, "", 0, ""},
        {emWhiteboardOp, "", 0, ""},
        {emReplay, "", 0, ""},
        {emRtcRemoteAudioTransportStats, "", 0, ""},
        {emRtcRemoteVideoTransportStats, "", 0, ""},
        {emSendLoginEvent, "", 0, ""},
        {emCourseList, "", 0, ""},
        {emMaterialNew, "", 0, ""},
        {34, "", 0, ""},
        {0, "", 0, ""},
        {-1, "", 0, ""},
    };
    const ReportHeaderInfo header = InstallHeader();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.cmd) + " " + c.content);
        std::string body = BuildReportBody(header, c.cmd, c.content);
        if (c.member == 0) {
            EXPECT_EQ(body, "");
            continue;
        }
        data::Record record;
        ASSERT_TRUE(record.ParseFromString(body));
        EXPECT_EQ(record.header().ts(), 1700000000);
        ASSERT_EQ(static_cast<int>(record.data_case()), c.member);
        const auto* member = data::Record::descriptor()->FindFieldByNumber(c.member);
        EXPECT_EQ(record.GetReflection()->GetMessage(record, member).ShortDebugString(), c.contents);
    }
}

TEST(CommonReportBody, EnvelopeOfTypeAndContent) {
    struct Case {
        const char* content;
        bool sent;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {R"({"type":7,"content":"abc"})", true, 7, "abc"},
        {R"({"type":-3})", true, -3, ""},
        {R"({"type":1.5,"content":7})", true, 1, "7"},
        {"not json", true, 0, ""},
        {"", true, 0, ""},
        {R"({"type":"x","content":"abc"})", false, 0, ""},
        {R"({"type":1,"content":{"a":1}})", false, 0, ""},
        {"[1]", false, 0, ""},
    };
    ScopedTestLog log(L"common-report-body");
    const ReportHeaderInfo header = FullHeader();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        std::string body = BuildReportBody(header, emSendCommonData, c.content);
        if (!c.sent) {
            EXPECT_EQ(body, "");
            continue;
        }
        comdata::ReportProtos report;
        ASSERT_TRUE(report.ParseFromString(body));
        EXPECT_EQ(report.version(), 2);
        EXPECT_EQ(report.body().type(), c.type);
        EXPECT_EQ(report.body().content(), c.text);
    }
    std::vector<std::string> messages = log.Messages();
    for (const Case& c : cases) {
        EXPECT_EQ(HasMessage(messages, std::string("Json parse error:") + c.content), !c.sent) << c.content;
    }
}

TEST(CommonReportBody, HeaderCarriesEveryValueButTheDeviceId) {
    comdata::ReportProtos report;
    ASSERT_TRUE(report.ParseFromString(BuildCommonReportBody(FullHeader(), R"({"type":1})")));
    const comdata::Header& h = report.header();
    EXPECT_EQ(h.uid(), 123456789012);
    EXPECT_EQ(h.device_name(), "windows");
    EXPECT_EQ(h.os(), "10.0.19045");
    EXPECT_EQ(h.language(), "zh-CN");
    EXPECT_EQ(h.client_version(), "1.27.0.786");
    EXPECT_EQ(h.ip(), "192.168.1.1");
    EXPECT_EQ(h.ts(), 1700000000);
    EXPECT_EQ(h.sid(), -5);
    EXPECT_EQ(h.user_name(), "\xE6\x9D\x8E\xE9\x9B\xB7");
    EXPECT_EQ(h.mac(), "00-11-22-33-44-55");
    EXPECT_EQ(h.role(), comdata::STUDENT);
    EXPECT_EQ(h.location_case(), comdata::Header::kClassroomId);
    EXPECT_EQ(h.classroom_id(), -1);
    EXPECT_EQ(h.device_id(), "");
    EXPECT_EQ(h.platform(), comdata::WINDOWS);
    EXPECT_EQ(h.sdk_version(), "3.2");
    EXPECT_EQ(h.whiteboard_version(), "4.5");
    EXPECT_EQ(h.roomtype(), comdata::DOUBLETEACHER);

    // A classroom id of 0 still goes out, inside the header.
    ReportHeaderInfo plain("data.test");
    ASSERT_TRUE(report.ParseFromString(BuildCommonReportBody(plain, "")));
    EXPECT_EQ(report.header().location_case(), comdata::Header::kClassroomId);
}

TEST(ActionBody, EventWithHeaderMembersAsOneElementArray) {
    ReportHeaderInfo header = FullHeader();
    header.uid = 42;
    EXPECT_EQ(BuildReportUrl(header, EndpointOfCommand(emSendActionData)),
              "http://data.test:8080/api/data-action?uid=42&category=100&codec=raw");
    EXPECT_EQ(BuildReportBody(header, emSendActionData, R"({"content":"{\"page\":3}"})"),
              "[{\"classRoomId\":18446744073709551615,\"clientVersion\":\"1.27.0.786\",\"deviceId\":\"dev-1\","
              "\"deviceName\":\"windows\",\"ip\":\"192.168.1.1\",\"language\":\"zh-CN\",\"mac\":\"00-11-22-33-44-55\","
              "\"os\":\"10.0.19045\",\"page\":3,\"platform\":\"WINDOWS\",\"role\":3,\"roomType\":2,"
              "\"sdkVersion\":\"3.2\",\"sid\":-5,\"ts\":1700000000,\"userName\":\"\\u674e\\u96f7\","
              "\"whiteBoardVersion\":\"4.5\"}]\n");
}

TEST(ActionBody, HeaderValuesWinAndStayEscaped) {
    ReportHeaderInfo header("data.test");
    header.ts = 1700000000;
    header.SetHeaderField(kHeaderUserName, R"(x","sid":1,"y":"\)");
    header.SetHeaderField(kHeaderSid, "4");
    std::string body = BuildActionBody(header, R"({"content":"{\"sid\":99,\"ts\":1,\"v\":0.1,\"list\":[1,\"a\"]}"})");

    EXPECT_NE(body.find(R"("userName":"x\",\"sid\":1,\"y\":\"\\")"), std::string::npos) << body;
    EXPECT_NE(body.find(R"("v":0.10000000000000001)"), std::string::npos) << body;
    Json::Value parsed;
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    ASSERT_TRUE(reader->parse(body.data(), body.data() + body.size(), &parsed, nullptr)) << body;
    ASSERT_TRUE(parsed.isArray());
    ASSERT_EQ(parsed.size(), 1u);
    const Json::Value& event = parsed[0];
    EXPECT_EQ(event["sid"].asInt(), 4);
    EXPECT_EQ(event["ts"].asInt64(), 1700000000);
    EXPECT_EQ(event["userName"].asString(), R"(x","sid":1,"y":"\)");
    EXPECT_EQ(event["list"][1].asString(), "a");
    EXPECT_FALSE(event.isMember("uid"));
    EXPECT_EQ(event.getMemberNames().size(), 16u + 2u);  // header members plus v and list
}

// Comments in the caller's JSON are read past and never sent: the server gets
// plain JSON, the same as for the content without them.
TEST(ActionBody, CommentsOfTheContentAreNotSent) {
    ReportHeaderInfo header = FullHeader();
    const std::string plain = BuildActionBody(header, R"({"content":"{\"page\":3,\"list\":[1]}"})");
    ASSERT_NE(plain, "");
    const std::string commented = BuildActionBody(
        header, R"(/* outer */ {"content":"{/* before */\"page\":3, // after\n\"list\":[1 /* in */]}"} // end)");
    EXPECT_EQ(commented, plain);
}

TEST(ActionBody, NothingToSendWithoutAnEventObject) {
    struct Case {
        const char* content;
        bool logged;
    };
    const Case cases[] = {
        {"{}", false},  // no "content": its empty text does not parse
        {R"({"content":"not json"})", false},
        {"not json", false},
        {"", false},
        {R"({"content":"[1]"})", true},
        {R"({"content":"5"})", true},
        {R"({"content":{"a":1}})", true},
        {"[1]", true},
    };
    ScopedTestLog log(L"action-body");
    const ReportHeaderInfo header("data.test");
    for (const Case& c : cases) EXPECT_EQ(BuildActionBody(header, c.content), "") << c.content;
    std::vector<std::string> messages = log.Messages();
    for (const Case& c : cases) {
        EXPECT_EQ(HasMessage(messages, std::string("Json parse error:") + c.content), c.logged) << c.content;
    }
}

// The wrappers build from the process-wide header values.
TEST(LogWrappers, UseTheProcessWideHeader) {
    ReportHeaderInfo& shared = ReportHeaderInfo::Instance();
    EXPECT_EQ(&shared, &ReportHeaderInfo::Instance());
    EXPECT_EQ(shared.host, ReportServerHost());
    EXPECT_EQ(shared.port, ReportServerPort());
    const ReportHeaderInfo saved = shared;

    std::unique_ptr<ILogWrapper> collect = CreateLogWrapper(EndpointOfCommand(emStartInstall));
    EXPECT_EQ(collect->BuildUrl(), "http://" + ReportServerHost() + ":" + ReportServerPort() + "/api/data-collect");

    shared.SetHeaderField(kHeaderHost, "http://example.test");
    shared.SetHeaderField(kHeaderPort, "8080");
    shared.SetHeaderField(kHeaderUid, "42");
    shared.SetHeaderField(kHeaderDeviceName, "windows");
    shared.ts = 1700000000;
    std::unique_ptr<ILogWrapper> report = CreateLogWrapper(EndpointOfCommand(emSendCommonData));
    std::unique_ptr<ILogWrapper> action = CreateLogWrapper(EndpointOfCommand(emSendActionData));
    EXPECT_EQ(collect->BuildUrl(), "http://example.test:8080/api/data-collect");
    EXPECT_EQ(report->BuildUrl(), "http://example.test:8080/api/data-report");
    EXPECT_EQ(action->BuildUrl(), "http://example.test:8080/api/data-action?uid=42&category=100&codec=raw");

    EXPECT_EQ(collect->BuildBody(emEndInstall, R"({"status":1})"),
              BuildCollectBody(shared, emEndInstall, R"({"status":1})"));
    EXPECT_EQ(collect->BuildBody(emSysMessage, "{}"), "");
    EXPECT_EQ(report->BuildBody(emSendCommonData, R"({"type":2})"), BuildCommonReportBody(shared, R"({"type":2})"));
    const char* event = R"({"content":"{\"a\":1}"})";
    EXPECT_EQ(action->BuildBody(emSendActionData, event), BuildActionBody(shared, event));
    EXPECT_NE(action->BuildBody(emSendActionData, event), "");

    shared = saved;
}

}  // namespace
