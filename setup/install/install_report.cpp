#include "install_report.h"

// libcurl's headers bring winsock2.h, which must come before windows.h.
#include "reporting/report_manager.h"

#include <time.h>

#include <string>

#include "foundation/log.h"
#include "foundation/machine_policy.h"
#include "foundation/product.h"
#include "foundation/single_instance.h"
#include "foundation/text.h"
#include "reporting/device_info.h"
#include "reporting/report_commands.h"
#include "reporting/report_header.h"

namespace {

constexpr char kSuccessContent[] = "{\"status\":1, \"desc\":\"\"}";
constexpr char kFailureContent[] = "{\"status\":0, \"desc\":\"unzip file error\"}";

}  // namespace

void ReportInstallEvent(int stage, bool success) {
    if (ReadMachinePolicy().disableUsageReports) {
        WriteLog(3, L"usage report of stage %d not sent: turned off by the machine policy (DisableUsageReports)", stage);
        return;
    }
    IQorLog* reports = GetQorLog(true);
    if (!reports) return;

    DeviceHelper::CGetDeviceInfo device;
    std::string mac;
    device.GetMacAddress(mac);
    reports->SetHeaderField(kHeaderDeviceName, "windows");
    reports->SetHeaderField(kHeaderOs, WideToUtf8(device.GetOSVersionText()));
    reports->SetHeaderField(kHeaderMac, mac);
    reports->SetHeaderField(kHeaderClientVersion, WideToUtf8(kVersionText));

    const int64_t now = _time64(nullptr);  // 64-bit also where time_t is 32-bit
    if (stage == 0) {
        reports->SendLog(now, emStartInstall, std::string(), false);
    } else if (stage == 8) {
        reports->SendLog(now, emEndInstall, success ? kSuccessContent : kFailureContent, true);
    }
}

void EndSetupWithoutEndReport(unsigned exitCode) {
    WriteLog(3, L"install thread still sending its end report; setup ends without it");
    CLogBase::Instance().Close();
    ReleaseSetupInstance();
    TerminateProcess(GetCurrentProcess(), exitCode);
    ExitProcess(exitCode);  // TerminateProcess on the own process does not return
}
