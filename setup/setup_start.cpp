#include "setup_start.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/single_instance.h"
#include "foundation/system_info.h"
#include "install/install_manager.h"
#include "window/installer_window.h"

namespace {
constexpr wchar_t kSilentSwitch[] = L"/Silentinstall";
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
}  // namespace

bool HasSilentSwitch(const wchar_t* commandLine) {
    return commandLine && wcsstr(commandLine, kSilentSwitch) != nullptr;
}

bool IsSystemUACEnable() {
    DWORD value = 1;  // a missing key or value counts as on
    DWORD size = sizeof(value);
    SHGetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", nullptr, &value, &size);
    return value == 1;
}

SetupRoad ChooseSetupRoad(bool admin, bool uacEnabled, bool silent) {
    // With UAC on, the manifest has Windows elevate the program; only a
    // standard account on a system with UAC off runs it without rights.
    if (!admin && !uacEnabled) return silent ? SetupRoad::RefuseSilently : SetupRoad::RefuseWithMessage;
    return silent ? SetupRoad::InstallSilently : SetupRoad::ShowWindow;
}

const wchar_t* AdminRequiredText(bool chinese) {
    return chinese ? L"请使用管理员权限安装!" : L"Go to the administrator account to install!";
}

const wchar_t* AdminRequiredCaption(bool chinese) {
    return chinese ? L"提示" : L"tip";
}

int TakeSetupRoad(SetupRoad road, HINSTANCE instance) {
    switch (road) {
        case SetupRoad::RefuseSilently: {
            CKVInstallMgr manager;
            manager.NotifyUpdater(false);
            break;
        }
        case SetupRoad::RefuseWithMessage: {
            bool chinese = IsChineseUI();
            MessageBoxW(nullptr, AdminRequiredText(chinese), AdminRequiredCaption(chinese), MB_OK);
            break;
        }
        case SetupRoad::InstallSilently: {
            WriteLog(3, L"/S 静默安装");
            CKVInstallMgr manager;
            manager.SilentInstall();
            break;
        }
        case SetupRoad::ShowWindow:
            return RunInstallerWindow(instance) ? kExitSuccess : kExitFailed;
    }
    return kExitSuccess;
}

std::wstring SetupLogPath() {
    wchar_t name[MAX_PATH] = {};
    _snwprintf(name, MAX_PATH - 1, L"KestranoSetup_%d_%d.log", static_cast<int>(GetCurrentProcessId()),
               static_cast<int>(GetTickCount()));
    wchar_t path[MAX_PATH] = {};
    _snwprintf(path, MAX_PATH - 1, L"%s\\%s", GetLogsDir(false).c_str(), name);
    return path;
}

int RunSetupEntry(HINSTANCE instance, const wchar_t* commandLine) {
    SilentMode = HasSilentSwitch(commandLine);
    if (!AcquireSetupInstance(instance)) return 0;

    InitLog(false, SetupLogPath().c_str(), 10);
    WriteLog(3, L"*************************Begin Setup**************");
    bool admin = IsUserAnAdmin() != FALSE;
    bool uac = IsSystemUACEnable();
    WriteLog(3, L"IsUserAnAdmin =%d， IsSystemUACEnable=%d", admin ? 1 : 0, uac ? 1 : 0);

    int exitCode = TakeSetupRoad(ChooseSetupRoad(admin, uac, SilentMode), instance);

    ReleaseSetupInstance();
    return exitCode;
}
