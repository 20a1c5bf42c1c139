// The setup program and the uninstaller as a deployment tool runs them: "/S"
// without any window, the outcome read from the exit code, the removal started
// from the uninstall entry's "QuietUninstallString" through cmd, and the plain
// text copy of the log that "/log=" asks for.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include "foundation/exit_codes.h"
#include "foundation/handles.h"
#include "foundation/product.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "earlier_installation.h"
#include "installed_state.h"
#include "machine_state.h"
#include "setup_runner.h"
#include "shell_links.h"
#include "test_files.h"
#include "test_log.h"
#include "test_processes.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrano";
constexpr DWORD kRunLimitMs = 180000;

struct DeploymentRun {
    bool ended = false;
    DWORD exitCode = 0xFFFFFFFF;
    bool windowShown = false;  // a visible window of the process appeared while it ran
};

// Starts a command line and waits for its end, looking for visible windows of
// the process meanwhile.
DeploymentRun RunProgram(const std::wstring& program, const std::wstring& arguments) {
    DeploymentRun run;
    StartedProcess started = StartProgram(program, arguments);
    if (!started.process) return run;
    DWORD start = GetTickCount();
    while (GetTickCount() - start < kRunLimitMs) {
        if (FindWindowOf(started.processId, [](HWND window) { return IsWindowVisible(window) != FALSE; }))
            run.windowShown = true;
        if (WaitForExit(started, 50, &run.exitCode)) {
            run.ended = true;
            break;
        }
    }
    EndProcess(started);
    return run;
}

std::wstring InstalledText(const wchar_t* name) {
    std::optional<RegistryValue> value = ReadRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, name);
    return value ? value->text : std::wstring();
}

void SetInstalledVersion(const wchar_t* version) {
    SHSetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", REG_SZ, version,
                static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
}

// A log's messages line by line: a record of several lines (the header)
// gives each of them, and no line keeps its line break.
// The silent installation a deployment tool starts, and the folder it installed into.
void InstallForDeployment(std::wstring& folder) {
    DeploymentRun install = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(install.ended);
    ASSERT_EQ(install.exitCode, static_cast<DWORD>(kExitSuccess));
    folder = InstalledText(L"InstallPath");
    ASSERT_FALSE(folder.empty());
}

// A command line run through cmd, as a deployment tool runs the entry's "QuietUninstallString".
DeploymentRun RunThroughCmd(const std::wstring& command) {
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    return RunProgram(std::wstring(system) + L"\\cmd.exe", L"/c \"" + command + L"\"");
}

std::vector<std::string> MessageLines(const std::vector<std::string>& messages) {
    std::vector<std::string> lines;
    for (const std::string& message : messages) {
        size_t start = 0;
        for (;;) {
            size_t end = message.find("\r\n", start);
            std::string line = message.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!line.empty() || end == std::string::npos) lines.push_back(line);
            if (end == std::string::npos) break;
            start = end + 2;
            if (start == message.size()) break;
        }
    }
    return lines;
}

// The messages of a plain text copy of a log (UTF-8 lines).
std::vector<std::string> PlainCopyMessages(const std::wstring& path) {
    std::vector<std::string> messages;
    for (const std::string& line : ReadLines(path)) messages.push_back(LogMessageOf(line + "\r\n"));
    return MessageLines(messages);
}

}  // namespace

// "/S /D=<folder with a blank>" installs into "<folder>\Kestrano\" as the
// window does, registered for deployment tools, with no window at all; the
// "/log=" copy holds the same lines as the run's log.
TEST(Deployment, SilentInstallIntoAFolderWithBlanks) {
    const std::wstring copy = L"C:\\deploy-log.txt";
    DeploymentRun run = RunProgram(SetupProgram(), L"/S /log=" + copy + L" /D=C:\\Deploy Folder");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(run.windowShown);

    MachineState expected;
    expected.installFolder = L"C:\\Deploy Folder\\Kestrano\\";
    ExpectRegistration(expected, expected.installFolder, InstallKind::Windowed, IsChineseUI());
    expected.payloadInstalled = true;
    expected.setupLog = {"deployment installation (/S)", "Begin install thread installpath=C:\\Deploy Folder\\",
                         "~~~Unzip7zip, res = 1", "deployment installation succeeded, exit code 0"};
    ExpectMachineState(expected);

    std::vector<std::string> copied = PlainCopyMessages(copy);
    std::vector<std::string> logged = MessageLines(LogMessages(NewestSetupLog()));
    ASSERT_FALSE(copied.empty());
    EXPECT_EQ(copied, logged);
}

// Each refusal has its own exit code and changes nothing.
TEST(Deployment, RefusalsHaveTheirOwnExitCodes) {
    const struct {
        const char* what;
        std::wstring arguments;
        const wchar_t* installedVersion;
        bool holdSetupMutex;
        int exitCode;
    } cases[] = {
        {"another copy runs", L"/S", nullptr, true, kExitAlreadyRunning},
        {"newer version installed", L"/S", L"9.0.0.1", false, kExitNewerVersionInstalled},
        {"folder on no drive", L"/S /D=Q:\\Classes", nullptr, false, kExitFolderRefused},
        {"relative folder", L"/S /D=Classes", nullptr, false, kExitFolderRefused},
        {"unknown switch", L"/S /quiet", nullptr, false, kExitBadCommandLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.installedVersion) SetInstalledVersion(c.installedVersion);
        UniqueHandle mutex(c.holdSetupMutex ? CreateMutexW(nullptr, TRUE, kSetupMutexName) : nullptr);
        DeploymentRun run = RunProgram(SetupProgram(), c.arguments);
        mutex.Reset();
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode));
        EXPECT_FALSE(run.windowShown);
        EXPECT_TRUE(InstalledText(L"InstallPath").empty()) << "something was installed";
        SHDeleteKeyW(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
}

// An earlier version is upgraded in place, and the entry's
// "QuietUninstallString", run through cmd as a deployment tool does, returns
// only once the client is removed.
TEST(Deployment, UpgradeThenQuietRemoval) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    SetInstalledVersion(L"1.26.0.700");

    DeploymentRun upgrade = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(upgrade.ended);
    EXPECT_EQ(upgrade.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_EQ(InstalledText(L"DisplayVersion"), kVersionText);
    EXPECT_EQ(InstalledText(L"InstallPath"), folder);

    const std::wstring quiet = InstalledText(L"QuietUninstallString");
    ASSERT_EQ(quiet, L"\"" + folder + L"uninst.exe\" /S");
    DeploymentRun removal = RunThroughCmd(quiet);
    ASSERT_TRUE(removal.ended);
    EXPECT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(removal.windowShown);
    // When cmd has returned, the removal is over.
    EXPECT_FALSE(FileExists(folder + L"Launch.exe"));
    EXPECT_FALSE(FolderExists(folder + kVersionText));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// The installation records what it unpacked; the removal takes exactly that,
// so a user's own file in the install folder stays with its folder.
TEST(Deployment, QuietRemovalKeepsAUsersFileInTheInstallFolder) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    ASSERT_TRUE(FileExists(folder + L"installed-files.txt"));
    CreateDirectoryW((folder + L"Photos").c_str(), nullptr);
    ASSERT_TRUE(WriteText(folder + L"Photos\\class.jpg", "a user's photo"));

    const std::wstring quiet = InstalledText(L"QuietUninstallString");
    DeploymentRun removal = RunThroughCmd(quiet);
    ASSERT_TRUE(removal.ended);
    EXPECT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));

    MachineState after;
    after.present = {folder + L"Photos\\class.jpg"};
    after.absent = {folder + L"Launch.exe", folder + L"uninst.exe", folder + kVersionText,
                    folder + L"installed-files.txt"};
    after.absentKeys = {{HKEY_LOCAL_MACHINE, kUninstallKey}};
    ExpectMachineState(after);
}

// On the "/S" road, as on the others, a user's own file in the install folder
// (no name of the client's, not in installed-files.txt) stays there through
// an upgrade. A journal beside the folder that cannot be read stops the next
// upgrade with the failure code, and nothing is deleted.
TEST(Deployment, UpgradeKeepsTheUsersFileAndRefusesAnUnreadableJournal) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    ASSERT_TRUE(WriteText(folder + L"notes.txt", "mine"));
    SetInstalledVersion(L"1.26.0.700");
    DeploymentRun upgrade = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(upgrade.ended);
    EXPECT_EQ(upgrade.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_EQ(ReadLines(folder + L"notes.txt"), std::vector<std::string>({"mine"}));

    SetInstalledVersion(L"1.26.0.700");
    ASSERT_TRUE(WriteText(JournalBeside(folder), "Kestrano setup journal 1\nfolder=C:\\Elsewhere\\\nstage=unpacking\n"));
    DeploymentRun refused = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.exitCode, static_cast<DWORD>(kExitFailed));
    EXPECT_TRUE(FileExists(folder + L"Launch.exe"));
    EXPECT_TRUE(FolderExists(folder + kVersionText));
    EXPECT_EQ(ReadLines(folder + L"notes.txt"), std::vector<std::string>({"mine"}));
    EXPECT_TRUE(FileExists(JournalBeside(folder)));
    EXPECT_EQ(InstalledText(L"DisplayVersion"), L"1.26.0.700");
}
