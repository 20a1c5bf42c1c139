// The setup program and the uninstaller as a deployment tool runs them: "/S"
// without any window, the outcome read from the exit code, the removal started
// from the uninstall entry's "QuietUninstallString" through cmd, and the plain
// text copy of the log that "/log=" asks for.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <functional>
#include <iostream>
#include <optional>
#include <regex>

#include "folder_links.h"
#include "foundation/exit_codes.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "foundation/whole_files.h"
#include "earlier_installation.h"
#include "held_instance_lock.h"
#include "installed_state.h"
#include "machine_state.h"
#include "registry_access.h"
#include "report_peer_records.h"
#include "setup_runner.h"
#include "shell_links.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"
#include "test_processes.h"
#include "folder_links.h"

namespace {

constexpr DWORD kRunLimitMs = 180000;

struct DeploymentRun {
    DWORD processId = 0;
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
    run.processId = started.processId;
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
    SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", REG_SZ, version,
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

// The message of a line of a plain text copy: after its ISO 8601 time with
// the machine's offset and the thread; the line itself when it has no time.
std::string PlainCopyMessageOf(const std::string& line) {
    static const std::regex prefixed(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d \[\d+\] ([\s\S]*)$)");
    std::smatch match;
    if (std::regex_match(line, match, prefixed)) return match[1].str();
    return line;
}

// The messages of a plain text copy of a log (UTF-8 lines).
std::vector<std::string> PlainCopyMessages(const std::wstring& path) {
    std::vector<std::string> messages;
    for (const std::string& line : ReadLines(path)) messages.push_back(PlainCopyMessageOf(line));
    return MessageLines(messages);
}

// Each line of a plain text copy that carries a time carries it in ISO 8601 with an offset.
size_t IsoTimedLines(const std::wstring& path) {
    static const std::regex iso(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d \[\d+\] .*)");
    size_t count = 0;
    for (const std::string& line : ReadLines(path))
        if (std::regex_match(line, iso)) ++count;
    return count;
}

// A UTF-8 line as the log keeps it: through the ANSI code page and back.
std::string ThroughAnsiCodePage(const std::string& line) {
    const std::wstring wide = Utf8ToWide(line);
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &ansi[0], bytes, nullptr, nullptr);
    int chars = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), nullptr, 0);
    std::wstring back(static_cast<size_t>(chars > 0 ? chars : 0), L'\0');
    if (chars > 0) MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), static_cast<int>(ansi.size()), &back[0], chars);
    return WideToUtf8(back);
}

// The bytes of the files below a folder (with its trailing backslash).
ULONGLONG BytesBelow(const std::wstring& folder) {
    ULONGLONG total = 0;
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((folder + L"*").c_str(), &entry));
    if (!search.Valid()) return 0;
    do {
        if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            total += BytesBelow(folder + entry.cFileName + L"\\");
        else
            total += (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
    } while (FindNextFileW(search.Get(), &entry));
    return total;
}

bool HasLineContaining(const std::vector<std::string>& messages, const std::string& part) {
    for (const std::string& message : messages)
        if (message.find(part) != std::string::npos) return true;
    return false;
}


}  // namespace

// "/S /D=<folder with a blank>" installs into that folder itself, registered
// for deployment tools, with no window at all; the "/log=" copy holds the same
// lines as the run's log, with ISO 8601 times.
TEST(Deployment, SilentInstallIntoAFolderWithBlanks) {
    const std::wstring copy = L"C:\\deploy-log.txt";
    DeploymentRun run = RunProgram(SetupProgram(), L"/S /log=" + copy + L" /D=C:\\Deploy Folder");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(run.windowShown);

    MachineState expected;
    expected.installFolder = L"C:\\Deploy Folder\\";
    ExpectRegistration(expected, expected.installFolder, InstallKind::Windowed, IsChineseUI());
    expected.payloadInstalled = true;
    expected.setupLog = {"deployment installation (/S)", "Begin install thread installpath=C:\\Deploy Folder\\",
                         "~~~Unzip7zip, res = 1", "deployment installation succeeded, exit code 0"};
    ExpectMachineState(expected);

    std::vector<std::string> copied = PlainCopyMessages(copy);
    std::vector<std::string> logged = MessageLines(LogMessages(NewestSetupLog()));
    ASSERT_FALSE(copied.empty());
    // The log keeps its lines in the ANSI code page, the copy every character.
    EXPECT_TRUE(HasMessage(copied, "IsUserAnAdmin =1\xEF\xBC\x8C IsSystemUACEnable=1")) << "the copy lost the wide text";
    std::vector<std::string> copiedThroughAnsi;
    for (const std::string& line : copied) copiedThroughAnsi.push_back(ThroughAnsiCodePage(line));
    EXPECT_EQ(copiedThroughAnsi, logged);
    EXPECT_GT(IsoTimedLines(copy), 3u);
}

// Each refusal has its own exit code and changes nothing.
TEST(Deployment, RefusalsHaveTheirOwnExitCodes) {
    const struct {
        const char* what;
        std::wstring arguments;
        const wchar_t* installedVersion;
        bool holdLock;
        int exitCode;
    } cases[] = {
        {"another copy runs", L"/S", nullptr, true, kExitAlreadyRunning},
        {"newer version installed", L"/S", L"9.0.0.1", false, kExitNewerVersionInstalled},
        {"folder on no drive", L"/S /D=Q:\\Classes", nullptr, false, kExitFolderRefused},
        {"relative folder", L"/S /D=Classes", nullptr, false, kExitFolderRefused},
        {"unknown switch", L"/S /quiet", nullptr, false, kExitBadCommandLine},
        {"unknown switch without /S", L"/quiet", nullptr, false, kExitBadCommandLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.installedVersion) SetInstalledVersion(c.installedVersion);
        std::optional<HeldInstanceLock> lock;
        if (c.holdLock) lock.emplace();
        DeploymentRun run = RunProgram(SetupProgram(), c.arguments);
        lock.reset();
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode));
        EXPECT_FALSE(run.windowShown);
        EXPECT_TRUE(InstalledText(L"InstallPath").empty()) << "something was installed";
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
}

// The name under which the lock was once a plain mutex in "Global\" can be
// made first by anyone, also a standard user: held, whether others may open
// it or not, it keeps neither an installation nor a removal from running.
TEST(Deployment, TheFormerGlobalLockNameHeldStopsNothing) {
    const struct {
        const char* what;
        bool openable;
    } cases[] = {
        {"a mutex anyone may open", true},
        {"a mutex nobody may open", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UniqueHandle squatter = HoldFormerGlobalLockName(c.openable);
        ASSERT_TRUE(squatter) << "the name could not be made first";

        std::wstring folder;
        ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
        SetInstalledVersion(L"1.26.0.700");
        DeploymentRun upgrade = RunProgram(SetupProgram(), L"/S");
        ASSERT_TRUE(upgrade.ended);
        EXPECT_EQ(upgrade.exitCode, static_cast<DWORD>(kExitSuccess));
        EXPECT_EQ(InstalledText(L"DisplayVersion"), kVersionText);

        DeploymentRun removal = RunThroughCmd(InstalledText(L"QuietUninstallString"));
        ASSERT_TRUE(removal.ended);
        EXPECT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));
        EXPECT_FALSE(FileExists(folder + L"Launch.exe"));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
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

// The 64-bit test build writes exactly where the shipped 32-bit program does:
// on 64-bit Windows the entry, the application path and the install folder are
// the 32-bit ones ("WOW6432Node", "Program Files (x86)"), found there by a
// detection rule that reads the registry's own 64-bit view; "InstallLocation"
// names the folder and goes with the entry.
TEST(Deployment, InstalledStateIsInThe32BitView) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    EXPECT_EQ(InstalledText(L"InstallLocation"), folder);
    // "EstimatedSize": what was unpacked, in KB rounded up.
    std::optional<RegistryValue> size = ReadRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize");
    ASSERT_TRUE(size);
    EXPECT_EQ(size->type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(size->number, static_cast<DWORD>((BytesBelow(folder) + 1023) / 1024));
    wchar_t programFilesX86[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, programFilesX86, CSIDL_PROGRAM_FILESX86, FALSE);
    EXPECT_EQ(folder, std::wstring(programFilesX86) + L"\\Kestrano\\");
    if (Is64BitWindows()) {
        EXPECT_NE(folder.find(L"\\Program Files (x86)\\Kestrano\\"), std::wstring::npos) << WideToUtf8(folder);
        const wchar_t* const wowKeys[] = {
            L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrano",
            L"SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrano.exe",
        };
        for (const wchar_t* key : wowKeys) {
            HKEY opened = nullptr;
            EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, KEY_READ | KEY_WOW64_64KEY, &opened), ERROR_SUCCESS)
                << WideToUtf8(key);
            if (opened) RegCloseKey(opened);
        }
        HKEY native = nullptr;
        EXPECT_NE(RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_READ | KEY_WOW64_64KEY, &native), ERROR_SUCCESS)
            << "the entry is in the 64-bit view";
        if (native) RegCloseKey(native);
    }

    DeploymentRun removal = RunThroughCmd(InstalledText(L"QuietUninstallString"));
    ASSERT_TRUE(removal.ended);
    EXPECT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(InstalledText(L"InstallLocation").empty());
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// Command lines as tools and administrators write them reach the road they
// mean, each seen by the code only that road gives, and none maps a window.
// A newer version on record ends every "/S" road with 1638 before anything
// is installed; a recorded folder other than "/D=" ends it with 183.
TEST(Deployment, CommandLinesAsToolsWriteThem) {
    const std::wstring copy = L"C:\\switch-log.txt";
    const struct {
        const char* what;
        std::wstring arguments;
        const wchar_t* installedVersion;
        int exitCode;
        const char* logged;  // a line of the "/log=" copy, when one is asked for
    } cases[] = {
        {"Inno Setup's switch", L"/VERYSILENT", nullptr, kExitBadCommandLine, nullptr},
        {"msiexec's switch", L"/quiet", nullptr, kExitBadCommandLine, nullptr},
        {"a dash switch of no one", L"-x", nullptr, kExitBadCommandLine, nullptr},
        {"-S is /S", L"-S", L"9.0.0.1", kExitNewerVersionInstalled, nullptr},
        {"accepted switches", L"/NORESTART /SUPPRESSMSGBOXES /S", L"9.0.0.1", kExitNewerVersionInstalled, nullptr},
        {"NSIS's /NCRC", L"/NCRC /S", L"9.0.0.1", kExitNewerVersionInstalled, nullptr},
        {"/S after an unquoted folder", L"/D=D:\\Apps /S", L"1.0.0.1", kExitInstalledElsewhere, nullptr},
        {"quoted folder, later switches read",
         L"/D=\"C:\\Program Files\\Other\" /log=" + copy + L" /S", L"1.0.0.1", kExitInstalledElsewhere,
         "the client is installed in C:\\Kestrano Recorded\\, not in /D=C:\\Program Files\\Other; nothing done "
         "(/force installs into C:\\Kestrano Recorded\\)"},
        {"the whole word quoted", L"\"/D=C:\\Deploy Folder\" /S /log=" + copy, L"1.0.0.1", kExitInstalledElsewhere,
         "the client is installed in C:\\Kestrano Recorded\\, not in /D=C:\\Deploy Folder; nothing done "
         "(/force installs into C:\\Kestrano Recorded\\)"},
        {"usage without a window", L"/S /?", nullptr, kExitSuccess, nullptr},
    };
    const std::wstring recorded = L"C:\\Kestrano Recorded\\";
    ASSERT_TRUE(CreateDirectoryW(recorded.c_str(), nullptr));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(copy.c_str());
        if (c.installedVersion) {
            SetInstalledVersion(c.installedVersion);
            SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", REG_SZ, recorded.c_str(),
                             static_cast<DWORD>((recorded.size() + 1) * sizeof(wchar_t)));
        }
        DeploymentRun run = RunProgram(SetupProgram(), c.arguments);
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode));
        EXPECT_FALSE(run.windowShown);
        if (c.logged) {
            EXPECT_TRUE(HasMessage(PlainCopyMessages(copy), c.logged)) << "not in the /log= copy";
        }
        for (const std::wstring& other : {recorded, std::wstring(L"C:\\Program Files\\Other\\"),
                                          std::wstring(L"C:\\Deploy Folder\\")})
            EXPECT_FALSE(FileExists(other + L"Launch.exe")) << "something was installed in " << WideToUtf8(other);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
}

// "/?" on the window's road shows the usage in a message box, in the user's
// language, and ends with 0.
TEST(Deployment, UsageInAMessageBox) {
    StartedProcess setup = StartProgram(SetupProgram(), L"/?");
    ASSERT_TRUE(setup.process);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            box = FindMessageBoxOf(setup.processId);
            return box && !MessageBoxText(box).empty();
        },
        60000));
    const wchar_t* folderSwitch = IsChineseUI() ? L"/D=<文件夹>" : L"/D=<folder>";
    EXPECT_NE(MessageBoxText(box).find(folderSwitch), std::wstring::npos) << WideToUtf8(MessageBoxText(box));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD exitCode = 99;
    ASSERT_TRUE(WaitForExit(setup, 60000, &exitCode));
    EXPECT_EQ(exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(FindWindowW(L"UIKVInstallMainFrame", nullptr)) << "the installer window opened";
}

// "/nokill" keeps a running class alive: the run ends with 1618, which the
// tools retry; "/S" alone ends the client and installs.
TEST(Deployment, NoKillKeepsARunningClient) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    StartedProcess client;
    ASSERT_TRUE(StartWindowedProgram(folder + kVersionText + L"\\Kestrano.exe", kClientMainWindowClass, client));

    DeploymentRun kept = RunProgram(SetupProgram(), L"/S /nokill");
    ASSERT_TRUE(kept.ended);
    EXPECT_EQ(kept.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
    EXPECT_FALSE(WaitForExit(client, 0)) << "the client ended";

    DeploymentRun ended = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(ended.ended);
    EXPECT_EQ(ended.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(WaitForExit(client, 60000)) << "/S did not end the client";
    EndProcess(client);
}

// A removal that cannot take every file of the client ends with 1603 and
// keeps the uninstall entry and its uninstaller, so that it can be run again;
// the private copy's exit codes reach the tool (1618 while the lock is held).
TEST(Deployment, FailedRemovalKeepsTheEntryForARetry) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    const std::wstring quiet = InstalledText(L"QuietUninstallString");
    {
        HeldInstanceLock lock;
        ASSERT_TRUE(lock.Held()) << WideToUtf8(lock.WhyRefused());
        DeploymentRun locked = RunThroughCmd(quiet);
        ASSERT_TRUE(locked.ended);
        EXPECT_EQ(locked.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
        EXPECT_TRUE(FileExists(folder + L"Launch.exe")) << "removed while another copy ran";
    }
    const std::wstring held = folder + kVersionText + L"\\Kestrano.exe";
    {
        UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        DeploymentRun failed = RunThroughCmd(quiet);
        ASSERT_TRUE(failed.ended);
        EXPECT_EQ(failed.exitCode, static_cast<DWORD>(kExitFailed));
    }
    EXPECT_EQ(InstalledText(L"QuietUninstallString"), quiet) << "the entry went with the client's files still there";
    EXPECT_TRUE(FileExists(folder + L"uninst.exe"));
    // The list of what was installed stays too, so that the retry still removes only the client's files.
    EXPECT_TRUE(FileExists(folder + L"installed-files.txt"));

    DeploymentRun retried = RunThroughCmd(quiet);
    ASSERT_TRUE(retried.ended);
    EXPECT_EQ(retried.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(FileExists(held));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
}

// The machine policy: no usage report is sent (the test's report server hears
// nothing) and no desktop link is made; the log says why.
TEST(Deployment, MachinePolicyTurnsOffReportsAndTheDesktopLink) {
    const DWORD on = 1;
    ASSERT_EQ(SetRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Kestrano", L"DisableUsageReports", REG_DWORD,
                               &on, sizeof(on)),
              ERROR_SUCCESS);
    ASSERT_EQ(SetRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Kestrano", L"NoDesktopShortcut", REG_DWORD,
                               &on, sizeof(on)),
              ERROR_SUCCESS);
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    const std::vector<std::string> logged = LogMessages(NewestSetupLog());
    EXPECT_TRUE(HasLineContaining(logged, "not sent: turned off by the machine policy (DisableUsageReports)"));
    EXPECT_TRUE(HasMessage(logged, "no desktop shortcut (machine policy NoDesktopShortcut)"));
    for (const wchar_t* link : {L"\\Kestrano.lnk", L"\\岚雀外教.lnk"}) {
        EXPECT_FALSE(FileExists(CommonDesktop() + link));
        EXPECT_FALSE(FileExists(UserDesktop() + link));
    }
    EXPECT_TRUE(FileExists(StartMenuFolder() + (IsChineseUI() ? L"\\岚雀外教.lnk" : L"\\Kestrano.lnk")));
    ASSERT_TRUE(ReportPeerRunning()) << "registered with the report peer";
    EXPECT_TRUE(ReadPeerRequests().empty()) << "a report reached the server";
}

// The switch does what the policy's value does.
TEST(Deployment, NoDesktopShortcutSwitch) {
    DeploymentRun run = RunProgram(SetupProgram(), L"/S /nodesktopshortcut");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()), "no desktop shortcut (/nodesktopshortcut)"));
    for (const wchar_t* link : {L"\\Kestrano.lnk", L"\\岚雀外教.lnk"}) EXPECT_FALSE(FileExists(CommonDesktop() + link));
}

// The uninstaller's "/log=" for administrators: a relative name is the folder
// the tool started it in, not the private copy's; the copy is UTF-8 made
// from the wide text (a Chinese folder name reads back as it is), its times
// in ISO 8601; a run refused because another copy runs is logged too, with
// its failure.
TEST(Deployment, UninstallLogForAdministrators) {
    const std::wstring folder = L"C:\\课堂 Apps\\";
    DeploymentRun install = RunProgram(SetupProgram(), L"/S \"/D=C:\\课堂 Apps\"");
    ASSERT_TRUE(install.ended);
    ASSERT_EQ(install.exitCode, static_cast<DWORD>(kExitSuccess));
    ASSERT_EQ(InstalledText(L"InstallPath"), folder);

    const std::wstring logFolder = L"C:\\admin logs";
    CreateDirectoryW(logFolder.c_str(), nullptr);
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(logFolder.c_str()));
    DeploymentRun refused;
    {
        HeldInstanceLock lock;
        ASSERT_TRUE(lock.Held()) << WideToUtf8(lock.WhyRefused());
        refused = RunProgram(folder + L"uninst.exe", L"/S /log=refused.txt");
    }
    DeploymentRun removal = RunProgram(folder + L"uninst.exe", L"/S /log=removal.txt");
    SetCurrentDirectoryW(previous);

    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
    EXPECT_TRUE(HasMessage(PlainCopyMessages(logFolder + L"\\refused.txt"), "another copy is running"));
    ASSERT_TRUE(removal.ended);
    EXPECT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));
    const std::wstring removalLog = logFolder + L"\\removal.txt";
    EXPECT_TRUE(HasLineContaining(PlainCopyMessages(removalLog), "regedit path=" + WideToUtf8(folder)))
        << "the Chinese folder name is not in the copy as UTF-8";
    EXPECT_GT(IsoTimedLines(removalLog), 3u);
    EXPECT_FALSE(FolderExists(folder + kVersionText));
}

// "/log=" as deployment tools give it: each run's copy replaces the last one,
// below the Windows folder too (Configuration Manager's "C:\Windows\CCM\Logs",
// made here since it is missing); missing folders are made; a read-only file
// planted at the name is replaced, never written into. A link at the copy's
// folder, or at a folder above it, is never followed: nothing is written
// where it leads, and the run's own log says why. (Each run ends at once with
// 1618, another copy holding the lock: its copy is written all the same.)
TEST(Deployment, LogCopyReplacesTheLastOneAndNeverFollowsALink) {
    struct Case {
        const char* what;
        std::wstring copy;
        std::function<void()> prepare;
        bool written;
        std::wstring refusedAt;  // the folder the run's log names as a link
    };
    const Case cases[] = {
        {"below the Windows folder", L"C:\\Windows\\CCM\\Logs\\kestrano-setup.log", nullptr, true, L""},
        {"two missing folders", L"C:\\kestrano deploy\\logs\\setup\\copy.log", nullptr, true, L""},
        {"a read-only file planted at its name", L"C:\\planted logs\\copy.log",
         [] {
             ASSERT_TRUE(CreateDirectoryW(L"C:\\planted logs", nullptr));
             ASSERT_TRUE(WriteText(L"C:\\planted logs\\copy.log", "planted by a pupil"));
             ASSERT_TRUE(SetFileAttributesW(L"C:\\planted logs\\copy.log", FILE_ATTRIBUTE_READONLY));
         },
         true, L""},
        {"a link at its folder", L"C:\\linked logs\\copy.log",
         [] {
             ASSERT_TRUE(CreateDirectoryW(L"C:\\link target", nullptr));
             ASSERT_TRUE(MakeFolderLink(L"C:\\linked logs", L"C:\\link target"));
         },
         false, L"C:\\linked logs"},
        {"a link above its folder", L"C:\\linked above\\logs\\copy.log",
         [] {
             ASSERT_TRUE(CreateDirectoryW(L"C:\\above target", nullptr));
             ASSERT_TRUE(MakeFolderLink(L"C:\\linked above", L"C:\\above target"));
         },
         false, L"C:\\linked above"},
    };
    HeldInstanceLock lock;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) {
            ASSERT_NO_FATAL_FAILURE(c.prepare());
        }
        std::vector<DWORD> runs;
        for (int round = 0; round < 2; ++round) {
            DeploymentRun run = RunProgram(SetupProgram(), L"\"/log=" + c.copy + L"\" /S");
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
            runs.push_back(run.processId);
            if (!c.written) {
                EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()),
                                       "the /log= copy " + WideToUtf8(c.copy) + " is not written: " +
                                           WideToUtf8(c.refusedAt) + " is a link"));
            }
        }
        const std::vector<std::string> copied = PlainCopyMessages(c.copy);
        if (c.written) {
            // The second run's copy, and nothing of the first run's or the planted text.
            EXPECT_TRUE(HasLineContaining(copied, "PID:[" + std::to_string(runs[1]) + "]"));
            EXPECT_FALSE(HasLineContaining(copied, "PID:[" + std::to_string(runs[0]) + "]"));
            EXPECT_TRUE(HasMessage(copied, "another copy is running"));
            EXPECT_FALSE(HasLineContaining(copied, "planted by a pupil"));
        } else {
            EXPECT_TRUE(copied.empty());
        }
        for (const wchar_t* target : {L"C:\\link target\\copy.log", L"C:\\above target\\logs"})
            EXPECT_EQ(GetFileAttributesW(target), INVALID_FILE_ATTRIBUTES) << "written through a link: " << WideToUtf8(target);
    }
}

// An installation at the root of a second drive (a drive of its own, where
// many schools put their programs) is made there and removed with 0, with
// nothing scheduled for deletion at a restart (which could take a later
// installation's file); a reinstallation right after keeps its uninst.exe.
TEST(Deployment, RemovalFromAnotherDrive) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring driveFolder = std::wstring(temp) + L"kestrano-drive-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(driveFolder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(MapDriveLetter(L'D', driveFolder));
    const std::wstring base = L"D:";
    const std::wstring folder = base + L"\\Kestrano\\";
    const std::wstring folderSwitch = L"\"/D=" + base + L"\\Kestrano\"";
    ASSERT_NE(towupper(temp[0]), L'D') << "the temporary folder is on the install folder's drive";

    DeploymentRun install = RunProgram(SetupProgram(), L"/S " + folderSwitch);
    ASSERT_TRUE(install.ended);
    ASSERT_EQ(install.exitCode, static_cast<DWORD>(kExitSuccess)) << DumpedLog(NewestSetupLog());
    DeploymentRun removal = RunThroughCmd(InstalledText(L"QuietUninstallString"));
    ASSERT_TRUE(removal.ended);
    EXPECT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    EXPECT_FALSE(FolderExists(folder));

    DeploymentRun reinstall = RunProgram(SetupProgram(), L"/S " + folderSwitch);
    ASSERT_TRUE(reinstall.ended);
    ASSERT_EQ(reinstall.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(FileExists(folder + L"uninst.exe"));
    HKEY session = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0, KEY_READ,
                            &session),
              ERROR_SUCCESS);
    DWORD size = 0;
    LSTATUS pending = RegQueryValueExW(session, L"PendingFileRenameOperations", nullptr, nullptr, nullptr, &size);
    RegCloseKey(session);
    EXPECT_TRUE(pending != ERROR_SUCCESS || size <= 2 * sizeof(wchar_t)) << "something waits for a restart";

    DeploymentRun cleanup = RunThroughCmd(InstalledText(L"QuietUninstallString"));
    EXPECT_EQ(cleanup.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(FolderExists(folder));
    UnmapDriveLetter(L'D');
    RemoveFolderAt(driveFolder, kRemoveFilesAndFolders);
}

// On the "/S" road, as on the others, a user's own file in the install folder
// (no name of the client's, not in installed-files.txt) stays there through
// an upgrade. A journal beside the folder that only administrators could have
// written but that cannot be read stops the next upgrade with the failure
// code, and nothing is deleted. One that no run wrote for this folder (it
// names another folder) is removed, never acted on, and the upgrade goes on.
TEST(Deployment, UpgradeKeepsTheUsersFileAndRefusesAnUnreadableJournal) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    ASSERT_TRUE(WriteText(folder + L"notes.txt", "mine"));
    SetInstalledVersion(L"1.26.0.700");
    DeploymentRun upgrade = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(upgrade.ended);
    EXPECT_EQ(upgrade.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_EQ(ReadLines(folder + L"notes.txt"), std::vector<std::string>({"mine"}));

    // As the setup program writes a journal: with the administrators-only descriptor.
    auto writeJournal = [&](const std::string& text) {
        std::vector<BYTE> descriptor;
        ASSERT_TRUE(BuildAdminOnlyFileDescriptor(descriptor));
        ASSERT_TRUE(ReplaceWholeFile(JournalBeside(folder), text, descriptor.data()));
    };
    SetInstalledVersion(L"1.26.0.700");
    ASSERT_NO_FATAL_FAILURE(
        writeJournal("Kestrano setup journal 1\nfolder=" + WideToUtf8(folder) + "\nkept=Launch.exe\n"));
    DeploymentRun refused = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.exitCode, static_cast<DWORD>(kExitFailed));
    EXPECT_TRUE(FileExists(folder + L"Launch.exe"));
    EXPECT_TRUE(FolderExists(folder + kVersionText));
    EXPECT_EQ(ReadLines(folder + L"notes.txt"), std::vector<std::string>({"mine"}));
    EXPECT_TRUE(FileExists(JournalBeside(folder)));
    EXPECT_EQ(InstalledText(L"DisplayVersion"), L"1.26.0.700");

    ASSERT_TRUE(CreateDirectoryW(L"C:\\Elsewhere", nullptr));
    ASSERT_TRUE(WriteText(L"C:\\Elsewhere\\Launch.exe", "elsewhere"));
    ASSERT_NO_FATAL_FAILURE(
        writeJournal("Kestrano setup journal 1\nfolder=C:\\Elsewhere\\\nstage=putting-back\nkept=Launch.exe\n"));
    DeploymentRun upgraded = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(upgraded.ended);
    EXPECT_EQ(upgraded.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()),
                           "removed " + WideToUtf8(JournalBeside(folder)) +
                               ", which no installation of this folder wrote; nothing in it was acted on"));
    EXPECT_FALSE(FileExists(JournalBeside(folder)));
    EXPECT_EQ(InstalledText(L"DisplayVersion"), kVersionText);
    EXPECT_EQ(ReadLines(folder + L"notes.txt"), std::vector<std::string>({"mine"}));
    EXPECT_EQ(ReadLines(L"C:\\Elsewhere\\Launch.exe"), std::vector<std::string>({"elsewhere"}));
    EXPECT_TRUE(LauncherStarts(folder));
}

// "/S" that fails after the earlier installation was kept aside ends with
// 1603 whatever failed: a client file held open, a damaged payload, an
// uninstall entry that cannot be written. The log names the failure, with the
// Windows error where Windows gave one, and the earlier installation and its
// registration are back as they were.
TEST(Deployment, FailuresEndWith1603AndPutTheEarlierInstallationBack) {
    std::wstring damaged;
    ASSERT_TRUE(MakeDamagedSetupCopy(damaged));
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    ASSERT_TRUE(MakeEarlierContent(folder));
    const FolderSnapshot earlier = TakeFolderSnapshot(folder);
    // An earlier registration that differs from what this version writes.
    SetInstalledVersion(L"1.26.0.700");
    const std::wstring earlierLauncher = folder + L"1.26.0.700\\Launch.exe";
    SetRegistryValue(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr, REG_SZ, earlierLauncher.c_str(),
                     static_cast<DWORD>((earlierLauncher.size() + 1) * sizeof(wchar_t)));

    enum class Fault { HeldFile, DamagedPayload, UnwritableEntry };
    const std::wstring held = folder + kVersionText + L"\\html\\index.html";
    const struct {
        const char* what;
        Fault fault;
        std::string failureLine;  // the start of the log line that names the failure
    } cases[] = {
        {"a client file held open", Fault::HeldFile, "fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(held)},
        {"a damaged payload", Fault::DamagedPayload, "~~~Unzip7zip, res = 0"},
        {"an uninstall entry that cannot be written", Fault::UnwritableEntry,
         "the application path or the uninstall entry could not be written: error 5 ("},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        UniqueHandle file;
        if (c.fault == Fault::HeldFile) {
            file.Reset(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
            ASSERT_TRUE(file) << "cannot hold " << WideToUtf8(held);
        }
        if (c.fault == Fault::UnwritableEntry) {
            // Reading and deleting stay allowed; values cannot be set.
            ASSERT_TRUE(SetMachineKeyAccess(kUninstallKey, L"D:(D;;0x0006;;;WD)(A;;KA;;;WD)"));
            ASSERT_FALSE(CanSetMachineKeyValue(kUninstallKey)) << "the access list does not hold the key unwritable";
        }
        DeploymentRun run = RunProgram(c.fault == Fault::DamagedPayload ? damaged : SetupProgram(), L"/S");
        file.Reset();
        if (c.fault == Fault::UnwritableEntry) {
            ASSERT_TRUE(SetMachineKeyAccess(kUninstallKey, L"D:(A;;KA;;;WD)"));
        }

        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitFailed));
        EXPECT_FALSE(run.windowShown);
        const std::vector<std::string> messages = LogMessages(NewestSetupLog());
        EXPECT_TRUE(HasMessageStartingWith(messages, c.failureLine)) << c.failureLine;
        EXPECT_TRUE(HasMessage(messages, "restored the earlier installation in " + WideToUtf8(folder)));
        EXPECT_TRUE(HasMessage(messages, "deployment installation failed, exit code 1603"));
        EXPECT_EQ(SnapshotDifferences(earlier, folder), std::vector<std::string>{});
        EXPECT_EQ(InstalledText(L"DisplayVersion"), L"1.26.0.700");
        EXPECT_EQ(ReadRegistryText(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr).value_or(L""), earlierLauncher);
        EXPECT_FALSE(FileExists(JournalBeside(folder)));
        EXPECT_FALSE(FolderExists(KeptFolderBeside(folder)));
    }
    EXPECT_TRUE(LauncherStarts(folder)) << "the earlier installation's Launch.exe does not start";
}

// The setup program and the uninstaller started at the same moment, as two
// deployment assignments landing together: one lock lets one of them act at
// a time, the other ends with 1618 or runs after it, and the machine is left
// either installed and working or removed, never half of each, with no
// journal or kept-aside folder behind.
TEST(Deployment, SetupAndRemovalStartedAtOnceLeaveOneWholeState) {
    std::wstring folder;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (!RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) {
            ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
        }
        folder = InstalledText(L"InstallPath");
        SetInstalledVersion(L"1.26.0.700");
        wchar_t system[MAX_PATH] = {};
        GetSystemDirectoryW(system, MAX_PATH);
        const std::wstring removal = std::wstring(system) + L"\\cmd.exe";
        // Both runs keep a plain copy of their log, read when the state is wrong.
        const std::wstring setupCopy = L"C:\\at-once-setup-" + std::to_wstring(round) + L".txt";
        const std::wstring removalCopy = L"C:\\at-once-removal-" + std::to_wstring(round) + L".txt";
        const std::wstring removalArguments =
            L"/c \"" + InstalledText(L"QuietUninstallString") + L" /log=" + removalCopy + L"\"";
        const std::wstring setupArguments = L"/S /log=" + setupCopy;
        // Which one is started first changes from round to round.
        StartedProcess first, second;
        if (round % 2 == 0) {
            first = StartProgram(SetupProgram(), setupArguments);
            second = StartProgram(removal, removalArguments);
        } else {
            first = StartProgram(removal, removalArguments);
            second = StartProgram(SetupProgram(), setupArguments);
        }
        DWORD firstCode = 0xFFFFFFFF, secondCode = 0xFFFFFFFF;
        ASSERT_TRUE(WaitForExit(first, kRunLimitMs, &firstCode));
        ASSERT_TRUE(WaitForExit(second, kRunLimitMs, &secondCode));
        EndProcess(first);
        EndProcess(second);
        // cmd's 9009: "uninst.exe" was not there to start, kept aside for a
        // moment by the installation that replaces it.
        constexpr DWORD kCommandNotFound = 9009;
        for (DWORD code : {firstCode, secondCode})
            EXPECT_TRUE(code == static_cast<DWORD>(kExitSuccess) || code == static_cast<DWORD>(kExitAlreadyRunning) ||
                        code == kCommandNotFound)
                << "exit code " << code;

        const bool installed = RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey);
        std::cout << (round % 2 == 0 ? "setup first: " : "removal first: ") << firstCode << ", then " << secondCode
                  << "; left " << (installed ? "installed" : "removed") << std::endl;
        const bool whole = !FileExists(JournalBeside(folder)) && !FolderExists(KeptFolderBeside(folder));
        EXPECT_TRUE(whole) << "a journal or kept-aside folder is left";
        if (!whole || HasFailure()) {
            for (const std::wstring& copy : {setupCopy, removalCopy}) {
                std::cout << "--- " << WideToUtf8(copy) << "\n";
                for (const std::string& line : ReadLines(copy)) std::cout << line << "\n";
            }
        }
        if (installed) {
            EXPECT_TRUE(FileExists(folder + L"uninst.exe"));
            EXPECT_TRUE(LauncherStarts(folder)) << "installed on record, but Launch.exe does not start";
        } else {
            EXPECT_FALSE(FileExists(folder + L"Launch.exe")) << "removed from the record, files left";
            EXPECT_FALSE(FolderExists(folder + kVersionText));
        }
    }
}

namespace {

// A copy of a sample client program in a folder of its own, started and
// seen running: it has written its first line to its record file.
StartedProcess StartRecordedLauncher(const std::wstring& program, const std::wstring& record) {
    DeleteFileW(record.c_str());
    StartedProcess started = StartProgram(program, L"/record=" + record);
    EXPECT_TRUE(started.process) << WideToUtf8(program);
    EXPECT_TRUE(WaitUntil([&] { return !ReadLines(record).empty(); }, 60000)) << WideToUtf8(program) << " did not start";
    return started;
}

std::string SessionOf(DWORD processId) {
    DWORD session = 0;
    return ProcessIdToSessionId(processId, &session) ? std::to_string(session) : std::string("?");
}

// The uninstaller's private folders beside an install folder (with its trailing backslash).
std::vector<std::wstring> UninstallerFoldersBeside(const std::wstring& folder) {
    const std::wstring trimmed = folder.substr(0, folder.size() - 1);
    const std::wstring parent = trimmed.substr(0, trimmed.find_last_of(L'\\') + 1);
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((parent + L"Kestrano-uninstall-*").c_str(), &entry));
    if (!search.Valid()) return found;
    do {
        found.push_back(parent + entry.cFileName);
    } while (FindNextFileW(search.Get(), &entry));
    return found;
}

}  // namespace

// "/nokill" counts only the client's own programs, those the installation
// would end: another vendor's "Launch.exe" elsewhere lets the run go on (and
// is left running), the client's launcher in its folder ends the run with
// 1618. "/S" then ends the client's launcher and the log names it with its
// process id and session.
TEST(Deployment, NoKillCountsOnlyTheClientsOwnProcesses) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    const std::wstring otherVendor = L"C:\\Other Vendor";
    ASSERT_TRUE(CreateDirectoryW(otherVendor.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CopyFileW((SampleClientsDir() + L"\\Launch.exe").c_str(), (otherVendor + L"\\Launch.exe").c_str(), FALSE));
    StartedProcess other = StartRecordedLauncher(otherVendor + L"\\Launch.exe", L"C:\\other-launch.txt");
    ASSERT_FALSE(HasFailure());

    DeploymentRun beside = RunProgram(SetupProgram(), L"/S /nokill");
    ASSERT_TRUE(beside.ended);
    EXPECT_EQ(beside.exitCode, static_cast<DWORD>(kExitSuccess)) << "another vendor's Launch.exe counted as the client";
    EXPECT_FALSE(WaitForExit(other, 0)) << "another vendor's Launch.exe was ended";

    StartedProcess client = StartRecordedLauncher(folder + L"Launch.exe", L"C:\\client-launch.txt");
    ASSERT_FALSE(HasFailure());
    DeploymentRun refused = RunProgram(SetupProgram(), L"/S /nokill");
    ASSERT_TRUE(refused.ended);
    EXPECT_EQ(refused.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
    EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()),
                           "the client is running (Launch.exe, process id " + std::to_string(client.processId) +
                               ") and /nokill was given; nothing done, exit code 1618"));
    EXPECT_FALSE(WaitForExit(client, 0)) << "/nokill ended the client";

    DeploymentRun ended = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(ended.ended);
    EXPECT_EQ(ended.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(WaitForExit(client, 60000)) << "/S did not end the client's launcher";
    const std::vector<std::string> logged = LogMessages(NewestSetupLog());
    EXPECT_TRUE(HasMessageStartingWith(logged, "ended Launch.exe, process id " + std::to_string(client.processId) +
                                                   ", session " + SessionOf(client.processId)));
    EXPECT_FALSE(HasMessageStartingWith(logged, "ended Launch.exe, process id " + std::to_string(other.processId) + ","));
    EXPECT_FALSE(WaitForExit(other, 0)) << "/S ended another vendor's Launch.exe";
    EndProcess(other);
    EndProcess(client);
}

// NSIS's "/NCRC" is taken, and the payload is checked all the same: a damaged
// one still fails with 1603 and installs nothing.
TEST(Deployment, NcrcStillChecksThePayload) {
    std::wstring damaged;
    ASSERT_TRUE(MakeDamagedSetupCopy(damaged));
    DeploymentRun run = RunProgram(damaged, L"/S /NCRC");
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitFailed));
    EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()), "~~~Unzip7zip, res = 0"));
    EXPECT_TRUE(InstalledText(L"InstallPath").empty()) << "something was registered";

    DeploymentRun whole = RunProgram(SetupProgram(), L"/NCRC /S");
    ASSERT_TRUE(whole.ended);
    EXPECT_EQ(whole.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(FileExists(InstalledText(L"InstallPath") + L"Launch.exe"));
}

// "uninst.exe /S <folder>" takes the folder as its first argument that is no
// switch: with the entry gone the folder named is removed; with the entry
// there the entry's folder is; a folder that holds no installation, or none
// at all, ends with 1605 and removes nothing of it.
TEST(Deployment, UninstallerTakesItsFolderArgument) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    const std::wstring named = folder.substr(0, folder.size() - 1);
    // An uninstaller outside any installation, for the runs with nothing installed.
    const std::wstring spare = L"C:\\spare-uninstaller";
    ASSERT_TRUE(CreateDirectoryW(spare.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(CopyFileW((folder + L"uninst.exe").c_str(), (spare + L"\\uninst.exe").c_str(), FALSE));

    for (bool withEntry : {false, true}) {
        SCOPED_TRACE(withEntry ? "with the entry" : "with the entry gone");
        if (!withEntry) {
            ASSERT_EQ(DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey), ERROR_SUCCESS);
        }
        DeploymentRun removal = RunProgram(folder + L"uninst.exe", L"/S \"" + named + L"\"");
        ASSERT_TRUE(removal.ended);
        EXPECT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));
        EXPECT_FALSE(FileExists(folder + L"Launch.exe"));
        EXPECT_FALSE(FolderExists(folder + kVersionText));
        EXPECT_FALSE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
        if (!withEntry) {
            ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
        }
    }

    const std::wstring notInstalled = L"C:\\Not Installed";
    ASSERT_TRUE(CreateDirectoryW(notInstalled.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    ASSERT_TRUE(WriteText(notInstalled + L"\\notes.txt", "mine"));
    for (const std::wstring& arguments : {L"/S \"" + notInstalled + L"\"", std::wstring(L"/S")}) {
        SCOPED_TRACE(WideToUtf8(arguments));
        DeploymentRun nothing = RunProgram(spare + L"\\uninst.exe", arguments);
        ASSERT_TRUE(nothing.ended);
        EXPECT_EQ(nothing.exitCode, static_cast<DWORD>(kExitNotInstalled));
        EXPECT_FALSE(nothing.windowShown);
        EXPECT_TRUE(FileExists(notInstalled + L"\\notes.txt"));
        EXPECT_TRUE(FileExists(spare + L"\\uninst.exe"));
    }
}

// A managed machine whose policy turns client updates off: the updater's run
// changes nothing (files, entry, version keys), the updater is told the update
// failed, and the log says why.
TEST(Deployment, DisableClientUpdatesLeavesTheInstallationAlone) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    // What an update would change: an earlier version on record, a changed
    // and a lost client file, and a value of the entry it does not write.
    SetInstalledVersion(L"1.26.0.700");
    const DWORD one = 1;
    ASSERT_EQ(SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"PlantedByTheTest", REG_DWORD, &one, sizeof(one)),
              ERROR_SUCCESS);
    ASSERT_TRUE(WriteText(folder + kVersionText + L"\\html\\css\\site.css", "changed"));
    ASSERT_TRUE(DeleteFileW((folder + L"Launch.exe").c_str()));
    const FolderSnapshot files = TakeFolderSnapshot(folder);
    const std::vector<uint8_t> versionKeys = ReadBytes(GetConfigIniPath());
    ASSERT_FALSE(versionKeys.empty()) << "no config.ini after the installation";
    ASSERT_EQ(SetRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Kestrano", L"DisableClientUpdates", REG_DWORD,
                               &one, sizeof(one)),
              ERROR_SUCCESS);

    UpdaterRun run = RunSilentInstallThroughUpdater(L"managed-updater");
    ASSERT_TRUE(run.finished);
    EXPECT_EQ(ReadLines(run.recordFile), (std::vector<std::string>{"ready", "result=0", "exit=0"}));
    EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()),
                           "client updates are turned off by the machine policy (DisableClientUpdates); nothing done, "
                           "the updater is told the update failed"));
    EXPECT_EQ(SnapshotDifferences(files, folder), std::vector<std::string>{});
    EXPECT_EQ(ReadBytes(GetConfigIniPath()), versionKeys);
    EXPECT_EQ(InstalledText(L"DisplayVersion"), L"1.26.0.700");
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"PlantedByTheTest").value_or(0), 1u);
}

// "/S /nodesktopshortcut" is recorded in the uninstall entry, and the
// updater's run after it leaves the desktop link out too; a later "/S"
// without the switch records its own choice, and the link is back.
TEST(Deployment, RecordedNoDesktopShortcutHoldsForTheUpdater) {
    const auto noDesktopLink = [] {
        for (const wchar_t* link : {L"\\Kestrano.lnk", L"\\岚雀外教.lnk"})
            if (FileExists(CommonDesktop() + link) || FileExists(UserDesktop() + link)) return false;
        return true;
    };
    DeploymentRun deployed = RunProgram(SetupProgram(), L"/S /nodesktopshortcut");
    ASSERT_TRUE(deployed.ended);
    ASSERT_EQ(deployed.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoDesktopShortcut").value_or(0), 1u);
    EXPECT_TRUE(noDesktopLink());

    UpdaterRun update = RunSilentInstallThroughUpdater(L"recorded-updater");
    ASSERT_TRUE(update.finished);
    EXPECT_EQ(ReadLines(update.recordFile), (std::vector<std::string>{"ready", "result=1", "exit=0"}));
    EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()), "no desktop shortcut (/nodesktopshortcut recorded by the deployment)"));
    EXPECT_TRUE(noDesktopLink()) << "the updater's run put the desktop link back";
    EXPECT_EQ(ReadRegistryDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoDesktopShortcut").value_or(0), 1u)
        << "the updater's registration dropped the recorded choice";
    EXPECT_TRUE(FileExists(StartMenuFolder() + (IsChineseUI() ? L"\\岚雀外教.lnk" : L"\\Kestrano.lnk")));

    DeploymentRun again = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(again.ended);
    ASSERT_EQ(again.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(ReadRegistryDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoDesktopShortcut").has_value());
    EXPECT_FALSE(noDesktopLink()) << "a /S without the switch made no desktop link";
}

// The folder the uninstaller's private copy leaves beside the install folder
// after the last removal is removed by the next run of either program; a
// folder of the same name a user made with other things in it stays.
TEST(Deployment, LeftUninstallerFolderIsRemovedByTheNextRun) {
    std::wstring folder;
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    DeploymentRun removal = RunThroughCmd(InstalledText(L"QuietUninstallString"));
    ASSERT_TRUE(removal.ended);
    ASSERT_EQ(removal.exitCode, static_cast<DWORD>(kExitSuccess));
    const std::vector<std::wstring> left = UninstallerFoldersBeside(folder);
    ASSERT_FALSE(left.empty()) << "the removal left no private folder beside the install folder";
    const std::wstring parent = left.front().substr(0, left.front().find_last_of(L'\\') + 1);
    const std::wstring users = parent + L"Kestrano-uninstall-0123abcd";
    ASSERT_TRUE(CreateDirectoryW(users.c_str(), nullptr));
    ASSERT_TRUE(WriteText(users + L"\\notes.txt", "mine"));

    // The setup program's next run.
    ASSERT_NO_FATAL_FAILURE(InstallForDeployment(folder));
    for (const std::wstring& leftFolder : left) EXPECT_FALSE(FolderExists(leftFolder)) << WideToUtf8(leftFolder);
    EXPECT_TRUE(FileExists(users + L"\\notes.txt"));

    // The uninstaller's next run: a folder an earlier removal left, with the moved original in it.
    const std::wstring planted = parent + L"Kestrano-uninstall-00c0ffee";
    ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
    ASSERT_TRUE(CopyFileW((folder + L"uninst.exe").c_str(), (planted + L"\\original-uninst.exe").c_str(), FALSE));
    DeploymentRun next = RunThroughCmd(InstalledText(L"QuietUninstallString"));
    ASSERT_TRUE(next.ended);
    EXPECT_EQ(next.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_FALSE(FolderExists(planted));
    EXPECT_TRUE(FileExists(users + L"\\notes.txt"));
}

namespace {

std::wstring ShellFolder(int csidl) {
    wchar_t path[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE);
    return path;
}

// A folder of files a link points at: what the programs must never touch.
struct Bait {
    std::wstring folder;
    std::vector<std::wstring> files;  // relative
    ::testing::AssertionResult Make(const std::wstring& where, const std::vector<std::wstring>& relative) {
        folder = where;
        files = relative;
        CreateDirectoryW(folder.c_str(), nullptr);
        for (const std::wstring& file : files) {
            const size_t slash = file.rfind(L'\\');
            if (slash != std::wstring::npos) CreateDirectoryW((folder + L"\\" + file.substr(0, slash)).c_str(), nullptr);
            if (!WriteText(folder + L"\\" + file, "not the client's")) return ::testing::AssertionFailure() << "bait";
        }
        return ::testing::AssertionSuccess();
    }
    std::vector<std::wstring> Missing() const {
        std::vector<std::wstring> missing;
        for (const std::wstring& file : files)
            if (!FileExists(folder + L"\\" + file)) missing.push_back(file);
        return missing;
    }
};

}  // namespace

// Links standing where the programs clear or remove the client's data and
// links: the all-users data folder, the Start-menu folder and the account's
// own data folder. Neither "/S", nor the client's updater, nor the quiet
// removal follows one: what they lead to stays whole, and the log says what
// was left alone.
TEST(Deployment, LinksAtTheDataFoldersAreNeverFollowed) {
    const std::wstring commonData = ShellFolder(CSIDL_COMMON_APPDATA) + L"\\KestranoData";
    const std::wstring userData = ShellFolder(CSIDL_APPDATA) + L"\\KestranoData";
    const std::wstring startMenu = StartMenuFolder();
    Bait common, user, menu;
    ASSERT_TRUE(common.Make(L"C:\\OtherProduct", {L"html\\index.html", L"settings.dat"}));
    ASSERT_TRUE(user.Make(L"C:\\OtherUserData", {L"Cache\\c.bin", L"update\\u.bin", L"upload\\x.bin", L"logs\\l.log",
                                                 L"config.ini"}));
    ASSERT_TRUE(menu.Make(L"C:\\OtherMenu", {L"Other.lnk"}));
    ASSERT_TRUE(MakeFolderLink(commonData, common.folder));
    ASSERT_TRUE(MakeFolderLink(startMenu, menu.folder));

    const std::wstring logFolder = L"C:\\deployment logs";
    CreateDirectoryW(logFolder.c_str(), nullptr);
    DeploymentRun install = RunProgram(SetupProgram(), L"/S \"/log=" + logFolder + L"\\install.txt\"");
    ASSERT_TRUE(install.ended);
    EXPECT_EQ(install.exitCode, static_cast<DWORD>(kExitSuccess));
    EXPECT_TRUE(HasLineContaining(PlainCopyMessages(logFolder + L"\\install.txt"), "is left alone: it or a folder above "
                                                                                  "it is a link"));
    EXPECT_EQ(common.Missing(), std::vector<std::wstring>());
    EXPECT_EQ(menu.Missing(), std::vector<std::wstring>());

    // The account's own data folder a link too, on the updater's road.
    RemoveFolderAt(userData);
    ASSERT_TRUE(MakeFolderLink(userData, user.folder));
    UpdaterRun updater = RunSilentInstallThroughUpdater(L"links-at-data-folders");
    EXPECT_TRUE(updater.finished);
    EXPECT_EQ(common.Missing(), std::vector<std::wstring>());
    EXPECT_EQ(user.Missing(), std::vector<std::wstring>());
    EXPECT_EQ(menu.Missing(), std::vector<std::wstring>());

    DeploymentRun removal = RunThroughCmd(InstalledText(L"QuietUninstallString"));
    EXPECT_TRUE(removal.ended);
    EXPECT_EQ(common.Missing(), std::vector<std::wstring>());
    EXPECT_EQ(user.Missing(), std::vector<std::wstring>());
    EXPECT_EQ(menu.Missing(), std::vector<std::wstring>());
    for (const std::wstring& link : {commonData, userData, startMenu}) RemoveFolderLink(link);
}

// An install folder is taken only when nobody but the administrators can
// change it or any folder on the way to it: "/S" refuses one inside a folder
// everyone may change, or behind a link, with 5 and nothing made; the
// client's updater refuses a recorded folder there the same way.
TEST(Deployment, InstallFolderOnAWayOthersMayChangeIsRefused) {
    const std::wstring open = L"C:\\Shared Apps";
    ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((open + L"\\Tools").c_str(), nullptr));
    ASSERT_TRUE(LetEveryoneChange(open));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Real Apps", nullptr));
    ASSERT_TRUE(MakeFolderLink(L"C:\\Linked Apps", L"C:\\Real Apps"));
    const struct {
        const char* what;
        std::wstring folder;
        std::wstring mustNotExist;
    } cases[] = {
        {"the folder everyone may change", open, L""},
        {"a new folder in it", open + L"\\Kestrano", open + L"\\Kestrano"},
        {"a new folder two levels below it", open + L"\\Tools\\Kestrano", open + L"\\Tools\\Kestrano"},
        {"a new folder behind a link", L"C:\\Linked Apps\\Kestrano", L"C:\\Real Apps\\Kestrano"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeploymentRun run = RunProgram(SetupProgram(), L"/S \"/D=" + c.folder + L"\"");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitFolderNotAdminOnly));
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(FolderExists(c.mustNotExist));
        }
        EXPECT_TRUE(InstalledText(L"InstallPath").empty()) << "something was installed";
    }

    // The updater's road: the folder on record lies in the folder everyone may change.
    const std::wstring recorded = open + L"\\Tools\\";
    SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", REG_SZ, recorded.c_str(),
                     static_cast<DWORD>((recorded.size() + 1) * sizeof(wchar_t)));
    UpdaterRun updater = RunSilentInstallThroughUpdater(L"recorded-folder-others-may-change");
    EXPECT_TRUE(updater.finished);
    EXPECT_EQ(ReadLines(updater.recordFile), (std::vector<std::string>{"ready", "result=0", "exit=0"}))
        << DumpedLog(NewestSetupLog());
    EXPECT_FALSE(FileExists(recorded + L"Launch.exe"));
    RemoveFolderLink(L"C:\\Linked Apps");
}

// What the removal would refuse to remove is no install folder: "/S" ends
// with 267 before anything is done.
TEST(Deployment, FoldersTheRemovalRefusesAreNoInstallFolders) {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::wstring cases[] = {
        ShellFolder(CSIDL_PROGRAM_FILESX86),
        L"C:\\",
        std::wstring(windows),
        std::wstring(windows) + L"\\Kestrano",
        ShellFolder(CSIDL_PROFILE),
        ShellFolder(CSIDL_COMMON_APPDATA),
    };
    for (const std::wstring& folder : cases) {
        SCOPED_TRACE(WideToUtf8(folder));
        DeploymentRun run = RunProgram(SetupProgram(), L"/S \"/D=" + folder + L"\"");
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitFolderRefused));
        EXPECT_FALSE(FileExists(folder + L"\\uninst.exe"));
        EXPECT_TRUE(InstalledText(L"InstallPath").empty()) << "something was installed";
    }
    EXPECT_FALSE(FolderExists(std::wstring(windows) + L"\\Kestrano"));
}

// The installed folder named in another spelling is the same installation:
// no 183.
TEST(Deployment, TheSameFolderInAnotherSpellingIsTheSameInstallation) {
    const std::wstring folder = L"C:\\Classroom Programs\\Kestrano";
    DeploymentRun install = RunProgram(SetupProgram(), L"/S \"/D=" + folder + L"\"");
    ASSERT_TRUE(install.ended);
    ASSERT_EQ(install.exitCode, static_cast<DWORD>(kExitSuccess));
    std::vector<std::wstring> spellings = {L"c:\\classroom programs\\KESTRANO", folder + L"\\.", folder + L"\\"};
    wchar_t shortName[MAX_PATH] = {};
    if (GetShortPathNameW(folder.c_str(), shortName, MAX_PATH) && folder != shortName) spellings.push_back(shortName);
    for (const std::wstring& spelling : spellings) {
        SCOPED_TRACE(WideToUtf8(spelling));
        DeploymentRun again = RunProgram(SetupProgram(), L"/S \"/D=" + spelling + L"\"");
        ASSERT_TRUE(again.ended);
        EXPECT_EQ(again.exitCode, static_cast<DWORD>(kExitSuccess));
        EXPECT_EQ(InstalledText(L"InstallPath"), folder + L"\\");
    }
}

// The client's updater installed into one account's own folder (no machine
// installation on record); a deployment then installs for the machine: into
// Program Files, with the one entry, and the account's copy goes.
TEST(Deployment, MachineInstallationTakesOverFromAnAccountsOwn) {
    UpdaterRun updater = RunSilentInstallThroughUpdater(L"accounts-own-installation");
    ASSERT_TRUE(updater.finished);
    const std::wstring perUser = InstalledText(L"InstallPath");
    ASSERT_FALSE(perUser.empty());
    ASSERT_TRUE(FileExists(perUser + L"Launch.exe"));
    ASSERT_TRUE(WriteText(perUser + L"my notes.txt", "mine"));

    DeploymentRun install = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(install.ended);
    EXPECT_EQ(install.exitCode, static_cast<DWORD>(kExitSuccess)) << DumpedLog(NewestSetupLog());
    const std::wstring machine = ShellFolder(CSIDL_PROGRAM_FILESX86) + L"\\Kestrano\\";
    EXPECT_EQ(InstalledText(L"InstallPath"), machine);
    EXPECT_TRUE(FileExists(machine + L"Launch.exe"));
    EXPECT_FALSE(FileExists(perUser + L"Launch.exe"));
    EXPECT_FALSE(FileExists(perUser + L"uninst.exe"));
    EXPECT_EQ(ReadLines(perUser + L"my notes.txt"), std::vector<std::string>({"mine"}));
    EXPECT_TRUE(HasMessageContaining(LogMessages(NewestSetupLog()), "retired the account's own installation"));
}

namespace {

// The names of the programs' own logs in the account's logs folder.
std::vector<std::wstring> ProgramLogs() {
    std::vector<std::wstring> names;
    for (const wchar_t* pattern : {L"\\KestranoSetup_*.log", L"\\KestranoUninstall_*.log"}) {
        WIN32_FIND_DATAW entry{};
        HANDLE search = FindFirstFileW((GetLogsDir(false) + pattern).c_str(), &entry);
        if (search == INVALID_HANDLE_VALUE) continue;
        do names.push_back(entry.cFileName);
        while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    return names;
}

}  // namespace

// A deployment clears the client's logs but keeps the programs' own logs of
// their last runs: the administrator reads the failed attempts after a
// successful one. The client's own log goes.
TEST(Deployment, InstallingKeepsTheProgramsOwnLogs) {
    DeploymentRun failed = RunProgram(SetupProgram(), L"/S /D=Q:\\Nowhere");
    ASSERT_TRUE(failed.ended);
    ASSERT_EQ(failed.exitCode, static_cast<DWORD>(kExitFolderRefused));
    const std::vector<std::wstring> before = ProgramLogs();
    ASSERT_EQ(before.size(), 1u);
    ASSERT_TRUE(WriteText(GetLogsDir(false) + L"\\client.log", "the client's own"));
    DeploymentRun first = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(first.ended);
    ASSERT_EQ(first.exitCode, static_cast<DWORD>(kExitSuccess));
    DeploymentRun second = RunProgram(SetupProgram(), L"/S");
    ASSERT_TRUE(second.ended);
    ASSERT_EQ(second.exitCode, static_cast<DWORD>(kExitSuccess));
    const std::vector<std::wstring> after = ProgramLogs();
    EXPECT_EQ(after.size(), 3u);
    EXPECT_NE(std::find(after.begin(), after.end(), before[0]), after.end()) << "the failed attempt's log is gone";
    EXPECT_FALSE(FileExists(GetLogsDir(false) + L"\\client.log"));
}
