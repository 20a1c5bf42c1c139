#include "setup_start.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/single_instance.h"
#include "foundation/system_info.h"
#include "install/deployment_install.h"
#include "install/earlier_installation.h"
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

SetupRoad ChooseSetupRoad(bool admin, bool uacEnabled, bool silent, bool deploy) {
    // With UAC on, the manifest has Windows elevate the program; only a
    // standard account on a system with UAC off runs it without rights.
    bool rights = admin || uacEnabled;
    if (silent) return rights ? SetupRoad::InstallSilently : SetupRoad::RefuseSilently;
    if (deploy) return rights ? SetupRoad::InstallForDeployment : SetupRoad::RefuseDeployment;
    return rights ? SetupRoad::ShowWindow : SetupRoad::RefuseWithMessage;
}

const wchar_t* AdminRequiredText(bool chinese) {
    return chinese ? L"请使用管理员权限安装!" : L"Go to the administrator account to install!";
}

const wchar_t* AdminRequiredCaption(bool chinese) {
    return chinese ? L"提示" : L"tip";
}

int TakeSetupRoad(SetupRoad road, HINSTANCE instance, const ProgramSwitches& switches) {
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
            FinishInterruptedInstallations();
            CKVInstallMgr manager;
            manager.SilentInstall();
            break;
        }
        case SetupRoad::RefuseDeployment:
            WriteLog(3, L"administrator rights are needed; nothing done");
            return kExitNotAdministrator;
        case SetupRoad::InstallForDeployment:
            FinishInterruptedInstallations();
            return RunDeploymentInstall(switches);
        case SetupRoad::ShowWindow:
            FinishInterruptedInstallations();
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
    ProgramSwitches switches = ParseProgramSwitches(commandLine);
    bool updater = HasSilentSwitch(commandLine);
    // The updater's switch wins over "/S": its contract stays as it is.
    bool deploy = switches.silent && !updater;
    SilentMode = updater || deploy;
    if (!AcquireSetupInstance(instance)) return deploy ? kExitAlreadyRunning : kExitSuccess;

    if (!switches.logCopy.empty()) CLogBase::Instance().SetPlainCopy(switches.logCopy);
    InitLog(false, SetupLogPath().c_str(), 10);
    WriteLog(3, L"*************************Begin Setup**************");
    bool admin = IsUserAnAdmin() != FALSE;
    bool uac = IsSystemUACEnable();
    WriteLog(3, L"IsUserAnAdmin =%d， IsSystemUACEnable=%d", admin ? 1 : 0, uac ? 1 : 0);

    int exitCode = kExitSuccess;
    if (deploy && !switches.unknown.empty()) {
        WriteLog(3, L"unknown switch %s; nothing done", switches.unknown.front().c_str());
        exitCode = kExitBadCommandLine;
    } else {
        exitCode = TakeSetupRoad(ChooseSetupRoad(admin, uac, updater, deploy), instance, switches);
    }
    if (updater) exitCode = kExitSuccess;

    ReleaseSetupInstance();
    return exitCode;
}
