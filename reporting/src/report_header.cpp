// The report header values and the texts that set them.
#include "reporting/report_header.h"

#include "reporting/report_settings.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <utility>

ReportHeaderInfo::ReportHeaderInfo(std::string host, std::string port)
    : ts(static_cast<int64_t>(std::time(nullptr))), host(std::move(host)), port(std::move(port)) {}

ReportHeaderInfo& ReportHeaderInfo::Instance() {
    // Never destroyed: reports may still be built while the process ends.
    static ReportHeaderInfo* const instance = new ReportHeaderInfo(ReportServerHost(), ReportServerPort());
    return *instance;
}

const char* PlatformNameOf(int32_t platform) {
    static const char* const kNames[] = {"PLATDEFAULT", "WINDOWS", "MAC", "IPAD", "IPHONE", "ANDROID"};
    if (platform < 0 || platform >= static_cast<int32_t>(sizeof(kNames) / sizeof(kNames[0]))) return kNames[0];
    return kNames[platform];
}

std::string DottedIpv4(int64_t number) {
    auto address = static_cast<uint32_t>(number);
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                  (address >> 8) & 0xFFu, address & 0xFFu);
    return text;
}

void ReportHeaderInfo::SetHeaderField(int key, const std::string& value) {
    const char* text = value.c_str();
    switch (key) {
    case kHeaderUid: uid = std::strtoll(text, nullptr, 10); break;
    case kHeaderRole: role = static_cast<int32_t>(std::atol(text)); break;
    case kHeaderDeviceName: device_name = value; break;
    case kHeaderOs: os = value; break;
    case kHeaderLanguage: language = value; break;
    case kHeaderClientVersion: client_version = value; break;
    case kHeaderIp: ip = value.empty() ? std::string() : DottedIpv4(std::strtoll(text, nullptr, 10)); break;
    case kHeaderSid: sid = static_cast<int32_t>(std::atol(text)); break;
    case kHeaderUserName: user_name = value; break;
    case kHeaderClassroomId: classroom_id = std::strtoll(text, nullptr, 10); break;
    case kHeaderMac: mac = value; break;
    case kHeaderDeviceId: device_id = value; break;
    case kHeaderPlatform:
        platform = static_cast<int32_t>(std::atol(text));
        platform_name = PlatformNameOf(platform);
        break;
    case kHeaderSdkVersion: sdk_version = value; break;
    case kHeaderWhiteboardVersion: whiteboard_version = value; break;
    case kHeaderRoomType: room_type = static_cast<int32_t>(std::atol(text)); break;
    case kHeaderHost: host = value; break;
    case kHeaderPort: port = value; break;
    default: break;
    }
}
