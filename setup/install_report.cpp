#include "install_report.h"

#include <time.h>

#include <string>

#include "foundation/product.h"
#include "reporting/device_info.h"
#include "reporting/report_commands.h"
#include "reporting/report_header.h"
#include "reporting/report_manager.h"

namespace {

std::string ToUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &result[0], size, nullptr, nullptr);
    return result;
}

constexpr char kSuccessContent[] = "{\"status\":1, \"desc\":\"\"}";
constexpr char kFailureContent[] = "{\"status\":0, \"desc\":\"unzip file error\"}";

}  // namespace

void ReportInstallEvent(int stage, bool success) {
    IQorLog* reports = GetQorLog(true);
    if (!reports) return;

    DeviceHelper::CGetDeviceInfo device;
    std::string mac;
    device.GetMacAddress(mac);
    reports->SetHeaderField(kHeaderDeviceName, "windows");
    reports->SetHeaderField(kHeaderOs, ToUtf8(device.GetOSVersionText()));
    reports->SetHeaderField(kHeaderMac, mac);
    reports->SetHeaderField(kHeaderClientVersion, ToUtf8(kVersionText));

    const int64_t now = _time64(nullptr);  // 64-bit also where time_t is 32-bit
    if (stage == 0) {
        reports->SendLog(now, emStartInstall, std::string(), false);
    } else if (stage == 8) {
        reports->SendLog(now, emEndInstall, success ? kSuccessContent : kFailureContent, true);
    }
}
