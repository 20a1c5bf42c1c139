#include "setup_start.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/com_security.h"
#include "foundation/desktop_session.h"
#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/machine_policy.h"
#include "foundation/paths.h"
#include "foundation/protected_folders.h"
#include "foundation/single_instance.h"
#include "foundation/system_info.h"
#include "foundation/uninstaller_copies.h"
#include "install/deployment_install.h"
#include "install/earlier_installation.h"
#include "install/install_folder.h"
#include "install/install_manager.h"
#include "window/installer_window.h"

namespace {
constexpr wchar_t kSilentSwitch[] = L"/Silentinstall";
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
// The uninstaller's private folders the last removal left beside the install
// folder this run may work on (the recorded one, the proposed one, "/D=").
void RemoveLeftUninstallerFolders(const ProgramSwitches& switches) {
    std::vector<std::wstring> folders;
    for (const std::wstring& folder : {RecordedInstallFolder(), ProposedInstallFolder(), TrimFolderText(switches.folder)}) {
        bool seen = folder.empty();
        for (const std::wstring& earlier : folders) seen = seen || IsSameFolder(earlier, folder);
        if (!seen) folders.push_back(folder);
    }
    for (const std::wstring& folder : folders) RemoveLeftUninstallerCopies(folder);
}
}  // namespace

bool HasSilentSwitch(const wchar_t* commandLine) {
    return commandLine && wcsstr(commandLine, kSilentSwitch) != nullptr;
}

bool IsSystemUACEnable() {
    // Windows' own setting, kept in its own (64-bit) view on 64-bit Windows; a
    // missing key or value counts as on.
    DWORD value = 1;
    DWORD size = sizeof(value);
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kPolicyKey, 0, KEY_QUERY_VALUE | KEY_WOW64_64KEY, &key) != ERROR_SUCCESS)
        return true;
    DWORD type = 0;
    LSTATUS status = RegQueryValueExW(key, L"EnableLUA", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(key);
    return status != ERROR_SUCCESS || type != REG_DWORD || value == 1;
}

SetupRoad ChooseSetupRoad(const SetupFacts& facts) {
    // With UAC on, the manifest has Windows elevate the program; only a
    // standard account on a system with UAC off runs it without rights.
    bool rights = facts.admin || facts.uacEnabled;
    if (facts.updater) {
        if (!rights) return SetupRoad::RefuseSilently;
        return facts.systemAccount && !facts.installedOnRecord ? SetupRoad::RefuseUpdaterAsSystem
                                                               : SetupRoad::InstallSilently;
    }
    if (facts.deploy) return rights ? SetupRoad::InstallForDeployment : SetupRoad::RefuseDeployment;
    if (!facts.canShowWindow) return SetupRoad::RefuseWithoutDesktop;
    return rights ? SetupRoad::ShowWindow : SetupRoad::RefuseWithMessage;
}

SetupRoad ChooseSetupRoad(bool admin, bool uacEnabled, bool silent, bool deploy) {
    SetupFacts facts;
    facts.admin = admin;
    facts.uacEnabled = uacEnabled;
    facts.updater = silent;
    facts.deploy = deploy;
    return ChooseSetupRoad(facts);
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
            return kExitFailed;
        }
        case SetupRoad::InstallSilently: {
            WriteLog(3, L"/S 静默安装");
            // A managed machine's administrator updates the client, not its
            // updater: nothing is touched, and the updater learns of a failure.
            if (ReadMachinePolicy().disableClientUpdates) {
                WriteLog(3, L"client updates are turned off by the machine policy (%s); nothing done, the updater "
                            L"is told the update failed",
                         kPolicyDisableClientUpdates);
                CKVInstallMgr manager;
                manager.NotifyUpdater(false);
                break;
            }
            FinishInterruptedInstallations();
            RemoveLeftUninstallerFolders(switches);
            CKVInstallMgr manager;
            manager.SilentInstall();
            break;
        }
        case SetupRoad::RefuseUpdaterAsSystem: {
            WriteLog(3, L"/Silentinstall as the system account with no installation on record: it would install "
                        L"into the system account's profile; nothing done");
            CKVInstallMgr manager;
            manager.NotifyUpdater(false);
            break;
        }
        case SetupRoad::RefuseDeployment:
            WriteLog(3, L"administrator rights are needed; nothing done");
            return kExitNotAdministrator;
        case SetupRoad::RefuseWithoutDesktop:
            WriteLog(3, L"no one can see a window here (%s); nothing done: /S installs without one, exit code %d",
                     DescribeNoDesktop(CurrentDesktopFacts()).c_str(), kExitBadCommandLine);
            return kExitBadCommandLine;
        case SetupRoad::InstallForDeployment:
            FinishInterruptedInstallations();
            RemoveLeftUninstallerFolders(switches);
            return RunDeploymentInstall(switches);
        case SetupRoad::ShowWindow:
            FinishInterruptedInstallations();
            RemoveLeftUninstallerFolders(switches);
            return RunInstallerWindow(instance);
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

    // The log is open before anything can end the run, so that every ending is in it.
    if (!switches.logCopy.empty()) CLogBase::Instance().SetPlainCopy(FullPathOfSwitchFile(switches.logCopy));
    InitLog(false, SetupLogPath().c_str(), 10);
    WriteLog(3, L"*************************Begin Setup**************");
    // Before the first window and COM call: who may call into this process,
    // and how it calls out.
    const ProcessComSecurity comSecurity;
    if (!comSecurity.Result().Succeeded()) {
        WriteLog(3, L"the process's COM security could not be set (%s: 0x%08lx); nothing done",
                 comSecurity.Result().failedCall, static_cast<unsigned long>(comSecurity.Result().error));
        return updater ? kExitSuccess : kExitFailed;
    }

    const DesktopFacts desktop = CurrentDesktopFacts();
    if (!updater) {
        // Every other text is ignored on the updater's road; elsewhere a switch
        // we do not know ends the run without a window.
        if (!switches.unknown.empty()) {
            WriteLog(3, L"unknown switch %s; nothing done", switches.unknown.front().c_str());
            return kExitBadCommandLine;
        }
        if (switches.usage) {
            WriteLog(3, L"usage asked for (/?)");
            if (!deploy && CanShowWindow(desktop)) MessageBoxW(nullptr, ProgramUsageText(false, IsChineseUI()), L"KestranoSetup", MB_OK);
            return kExitSuccess;
        }
    }

    if (!AcquireSetupInstance(instance)) return deploy ? kExitAlreadyRunning : updater ? kExitSuccess : kExitAlreadyRunning;

    SetupFacts facts;
    facts.admin = IsUserAnAdmin() != FALSE;
    facts.uacEnabled = IsSystemUACEnable();
    facts.updater = updater;
    facts.deploy = deploy;
    facts.canShowWindow = CanShowWindow(desktop);
    facts.systemAccount = desktop.systemAccount;
    // The updater's road installs into the recorded folder when it is there,
    // else into the running account's profile.
    const std::wstring recorded = RecordedInstallFolder();
    facts.installedOnRecord = !recorded.empty() && PathIsDirectoryW(recorded.c_str());
    WriteLog(3, L"IsUserAnAdmin =%d， IsSystemUACEnable=%d", facts.admin ? 1 : 0, facts.uacEnabled ? 1 : 0);

    int exitCode = TakeSetupRoad(ChooseSetupRoad(facts), instance, switches);
    if (updater) exitCode = kExitSuccess;

    ReleaseSetupInstance();
    return exitCode;
}
