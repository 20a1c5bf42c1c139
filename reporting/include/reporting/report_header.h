// The report header values: who and what is reporting (user, device, client
// version, time of the report) and where reports go (host and port). The
// endpoint wrappers copy them into every request they build.
#pragma once

#include <cstdint>
#include <string>

// Keys of SetHeaderField: the numbers of the Header fields of record.proto,
// plus two for the server address.
enum ReportHeaderKey {
    kHeaderUid = 1,
    kHeaderRole = 2,
    kHeaderDeviceName = 3,
    kHeaderOs = 4,
    kHeaderLanguage = 5,
    kHeaderClientVersion = 6,
    kHeaderIp = 7,
    kHeaderSid = 9,
    kHeaderUserName = 10,
    kHeaderClassroomId = 11,
    kHeaderMac = 13,
    kHeaderDeviceId = 14,
    kHeaderPlatform = 15,
    kHeaderSdkVersion = 16,
    kHeaderWhiteboardVersion = 17,
    kHeaderRoomType = 18,
    kHeaderHost = 100,
    kHeaderPort = 101,
};

// All texts are byte strings (UTF-8 where they come from wide text). No lock:
// values are set and reports built from one thread at a time.
class ReportHeaderInfo {
public:
    // ts starts at the current time; every other value at 0 or empty.
    explicit ReportHeaderInfo(std::string host, std::string port = "80");

    // The process-wide values, created on first use with the data server's
    // address from the report settings (ReportServerHost/ReportServerPort) and
    // never destroyed.
    static ReportHeaderInfo& Instance();

    // Sets the field that key selects from its text: numbers are read as
    // atol/strtoll read them, key 7 takes the IPv4 address as one decimal
    // number, key 15 also sets platform_name. Other keys change nothing; ts
    // has no key (the report manager sets it for each report).
    void SetHeaderField(int key, const std::string& value);

    int64_t uid = 0;
    int32_t role = 0;
    std::string device_name;
    std::string os;
    std::string language;
    std::string ip;  // dotted IPv4 text
    int32_t sid = 0;
    std::string user_name;
    std::string mac;
    std::string device_id;
    int64_t classroom_id = 0;
    std::string client_version;
    int64_t ts = 0;  // seconds since 1970-01-01 UTC
    int32_t platform = 0;
    std::string platform_name;
    std::string whiteboard_version;
    std::string sdk_version;
    int32_t room_type = 0;
    std::string host;
    std::string port;
};

// "PLATDEFAULT", "WINDOWS", "MAC", "IPAD", "IPHONE", "ANDROID" for 0 to 5;
// "PLATDEFAULT" for any other number.
const char* PlatformNameOf(int32_t platform);

// "a.b.c.d" from the low 32 bits of an IPv4 number, first octet in the most
// significant byte.
std::string DottedIpv4(int64_t number);
