// The silent installation as the client's updater starts it, on a fresh machine.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "foundation/config.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/system_info.h"
#include "held_instance_lock.h"
#include "installed_state.h"
#include "machine_state.h"
#include "shell_links.h"
#include "setup_runner.h"
#include "test_files.h"
#include "test_processes.h"

namespace {


// The log is in the machine's ANSI code page: the full-width comma of the
// rights line survives in a Chinese one; a Western one has Windows' closest
// fit, the plain comma.
std::string RightsLine() {
    return GetACP() == 936 ? "IsUserAnAdmin =1， IsSystemUACEnable=1" : "IsUserAnAdmin =1, IsSystemUACEnable=1";
}

constexpr wchar_t kOldWowKey[] = L"SOFTWARE\\Wow6432Node\\Kestrano";

// What an earlier installation may have left in the registry.
void StageOldRegistration() {
    const DWORD one = 1;
    SetRegistryValue(HKEY_LOCAL_MACHINE, kOldWowKey, L"old", REG_DWORD, &one, sizeof(one));
    SHSetValueW(HKEY_CURRENT_USER, L"Software\\Kestrano", L"old", REG_DWORD, &one, sizeof(one));
    SetRegistryValue(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano", L"old", REG_DWORD,
                &one, sizeof(one));
}

// An old shortcut on a desktop.
void PlaceShortcut(const std::wstring& folder, const wchar_t* name) {
    std::wstring path = folder + L"\\" + name;
    ASSERT_TRUE(WriteText(path, "old link"));
}

enum class OldRegistration { NotStaged, Staged };

// What every successful silent installation leaves behind. The key that an
// earlier installation left in the 32-bit registry view is removed on 64-bit
// Windows; on 32-bit Windows that name is an ordinary key, and one staged
// there stays.
MachineState SilentlyInstalled(const UpdaterRun& run, OldRegistration old = OldRegistration::NotStaged) {
    MachineState state;
    state.installFolder = DefaultInstallFolder();
    const bool chinese = IsChineseUI();
    ExpectRegistration(state, state.installFolder, InstallKind::Silent, chinese);
    state.absentKeys.push_back({HKEY_CURRENT_USER, L"Software\\Kestrano"});
    state.absentKeys.push_back({HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano"});
    if (Is64BitWindows())
        state.absentKeys.push_back({HKEY_LOCAL_MACHINE, kOldWowKey});
    else if (old == OldRegistration::Staged)
        state.presentKeys.push_back({HKEY_LOCAL_MACHINE, kOldWowKey});
    const std::wstring link = chinese ? L"岚雀外教.lnk" : L"Kestrano.lnk";
    const std::wstring install = state.installFolder;
    state.payloadInstalled = true;
    state.absent = {state.installFolder + L"Active.7z"};
    state.configIni = {{L"UPDATE", L"KestranoNew", L"1.27.0.786"}, {L"UPDATE", L"KestranoOld", L""}};
    state.setupLog = {WideToUtf8(kLogBeginBanner), "*************************Begin Setup**************",
                      RightsLine(), "~~~Unzip7zip, res = 1"};
    state.setupLog.push_back("CreateFileShortcut  /desktop res=1, runpath=" + WideToUtf8(install + L"Launch.exe") +
                             ", szDPPath==" + WideToUtf8(CommonDesktop()) + ", appName=" + WideToUtf8(link) +
                             ", startPath=" + WideToUtf8(install.substr(0, install.size() - 1)));
    for (const std::string& line : FirewallLogLines(install)) state.setupLog.push_back(line);
    state.setupLogWithout.push_back("FirewallAddRule name=Kestrano-Hallkit_Vast, path=" +
                                    WideToUtf8(install + L"1.27.0.786\\Hallkit_Vast.exe") + ", res=0x00000000");
    state.updaterRecord = std::vector<std::string>{"ready", "result=1", "exit=0"};
    state.updaterRecordFile = run.recordFile;
    return state;
}

bool InstallPathRecorded() {
    wchar_t value[MAX_PATH] = {};
    DWORD size = sizeof(value);
    return GetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", nullptr, value, &size) == ERROR_SUCCESS;
}

}  // namespace

TEST(SilentInstall, FreshMachine) {
    ASSERT_FALSE(InstallPathRecorded());
    ASSERT_FALSE(FolderExists(DefaultInstallFolder()));
    ASSERT_TRUE(IsChineseUI()) << "this scenario runs on a Chinese system";
    StageOldRegistration();
    PlaceShortcut(CommonDesktop(), L"Kestrano.lnk");
    PlaceShortcut(UserDesktop(), L"Kestrano.lnk");

    UpdaterRun run = RunSilentInstallThroughUpdater(L"updater");
    ASSERT_TRUE(run.finished);

    MachineState expected = SilentlyInstalled(run, OldRegistration::Staged);
    expected.setupLog.push_back("/S 静默安装");  // this machine's code page is Chinese
    expected.shortcuts.push_back({CommonDesktop() + L"\\Kestrano.lnk", false, L"", L"", L"", L""});
    expected.shortcuts.push_back({UserDesktop() + L"\\Kestrano.lnk", false, L"", L"", L"", L""});
    ExpectMachineState(expected);
}

TEST(SilentInstall, OverExistingInstallation) {
    ASSERT_TRUE(RunSilentInstallThroughUpdater(L"first").finished);
    std::wstring install = DefaultInstallFolder();
    // The user's copy drifted: a changed file, a lost file, a file of their
    // own, the previous version's folder, and config.ini of that version.
    ASSERT_TRUE(WriteText(install + L"1.27.0.786\\html\\css\\site.css", "changed"));
    ASSERT_TRUE(DeleteFileW((install + L"Launch.exe").c_str()));
    ASSERT_TRUE(WriteText(install + L"notes.txt", "mine"));
    ASSERT_TRUE(CreateDirectoryW((install + L"1.26.0.700").c_str(), nullptr));
    ASSERT_TRUE(WriteText(install + L"1.26.0.700\\Kestrano.exe", "old"));
    DeleteFileW(GetConfigIniPath().c_str());
    WriteIniValue(L"UPDATE", L"KestranoNew", L"1.26.0.700", GetConfigIniPath().c_str());
    WriteIniValue(L"UPDATE", L"KestranoOld", L"", GetConfigIniPath().c_str());

    // An English system keeps a Chinese-named link of an earlier installation.
    PlaceShortcut(CommonDesktop(), L"岚雀外教.lnk");
    StageOldRegistration();

    UpdaterRun run = RunSilentInstallThroughUpdater(L"second");
    ASSERT_TRUE(run.finished);

    // The per-user data removal deletes config.ini before the keys are
    // rotated, so "KestranoOld" comes out empty and no version folder goes.
    MachineState expected = SilentlyInstalled(run, OldRegistration::Staged);
    expected.present = {install + L"notes.txt", install + L"1.26.0.700\\Kestrano.exe", CommonDesktop() + L"\\岚雀外教.lnk"};
    ExpectMachineState(expected);
}

// The installation being updated holds files that are read-only (the payload
// ships one), hidden or system: the update rewrites them, and they carry the
// archive's attributes afterwards. Runs as an ordinary user, who, unlike
// root, cannot write a read-only file.
TEST(SilentInstall, UpdateRewritesReadOnlyHiddenAndSystemFiles) {
    UpdaterRun first = RunSilentInstallThroughUpdater(L"first");
    ASSERT_TRUE(first.finished);
    ASSERT_EQ(ReadLines(first.recordFile), (std::vector<std::string>{"ready", "result=1", "exit=0"}));
    const std::wstring install = DefaultInstallFolder();
    ASSERT_TRUE(GetFileAttributesW((install + L"1.27.0.786\\res\\readonly.dat").c_str()) & FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(SetFileAttributesW((install + L"Launch.exe").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(SetFileAttributesW((install + L"1.27.0.786\\html\\index.html").c_str(), FILE_ATTRIBUTE_SYSTEM));
    StageOldRegistration();

    UpdaterRun second = RunSilentInstallThroughUpdater(L"second");
    ASSERT_TRUE(second.finished);

    MachineState expected = SilentlyInstalled(second, OldRegistration::Staged);
    ExpectMachineState(expected);
    for (const wchar_t* file : {L"Launch.exe", L"1.27.0.786\\html\\index.html"}) {
        DWORD attributes = GetFileAttributesW((install + file).c_str());
        EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u) << WideToUtf8(file);
    }
}

// A copy started while another setup program runs ends at once, quietly: a
// message box would keep it from ending until someone closed it. Its log
// says why.
TEST(SilentInstall, SecondCopyWhileFirstRuns) {
    HeldInstanceLock firstCopy;
    ASSERT_TRUE(firstCopy.Held()) << WideToUtf8(firstCopy.WhyRefused());

    UpdaterRun run = RunSilentInstallThroughUpdater(L"second-copy");
    ASSERT_TRUE(run.finished);

    MachineState expected;
    expected.absent = {DefaultInstallFolder()};
    expected.setupLog = {"another copy is running"};
    expected.updaterRecord = std::vector<std::string>{"ready", "exit=0"};
    expected.updaterRecordFile = run.recordFile;
    ExpectMachineState(expected);
}

// A mutex of the name under which the lock was once a plain one in
// "Global\", made first by someone else and closed to everyone: the
// updater's installation runs all the same.
TEST(SilentInstall, FormerGlobalLockNameHeldStopsNoUpdate) {
    UniqueHandle squatter = HoldFormerGlobalLockName(false);
    ASSERT_TRUE(squatter);

    UpdaterRun run = RunSilentInstallThroughUpdater(L"beside-former-name");
    ASSERT_TRUE(run.finished);
    MachineState expected = SilentlyInstalled(run);
    expected.setupLogWithout.push_back("another copy is running");
    ExpectMachineState(expected);
}

// A client program that still runs does not stop the update: the file it
// runs from is renamed aside (Windows renames a running program but does not
// delete it), the new one takes its place, and the client keeps running. What
// is still in use stays aside until a later run of the setup program removes it.
TEST(SilentInstall, RunningClientDoesNotStopTheUpdate) {
    ASSERT_TRUE(RunSilentInstallThroughUpdater(L"first").finished);
    const std::wstring install = DefaultInstallFolder();
    std::wstring client = install + L"1.27.0.786\\Kestrano.exe";
    StartedProcess running;
    ASSERT_TRUE(StartWindowedProgram(client, kClientMainWindowClass, running));

    UpdaterRun run = RunSilentInstallThroughUpdater(L"second");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(WaitForSingleObject(running.process.Get(), 0), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the running client ended";
    MachineState updated = SilentlyInstalled(run);
    updated.setupLogWithout.push_back("fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(client));
    ExpectMachineState(updated);
    EndProcess(running);

    UpdaterRun next = RunSilentInstallThroughUpdater(L"third");
    ASSERT_TRUE(next.finished);
    ExpectMachineState(SilentlyInstalled(next));
    const std::wstring folder = install.substr(0, install.size() - 1);
    EXPECT_FALSE(PathFileExistsW((folder + L".KestranoSetup-kept").c_str()));
    EXPECT_FALSE(PathFileExistsW((folder + L".KestranoSetup-journal").c_str()));
}
