// The setup program and the uninstaller as a deployment tool runs them: "/S"
// without any window, the outcome read from the exit code, the removal started
// from the uninstall entry's "QuietUninstallString" through cmd, and the plain
// text copy of the log that "/log=" asks for.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>

#include <functional>
#include <iostream>
#include <regex>

#include "folder_links.h"
#include "foundation/exit_codes.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "foundation/whole_files.h"
#include "earlier_installation.h"
#include "installed_state.h"
#include "machine_state.h"
#include "registry_access.h"
#include "report_peer_records.h"
#include "setup_runner.h"
#include "shell_links.h"
#include "test_files.h"
#include "test_log.h"
#include "test_processes.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrano";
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

constexpr wchar_t kAppPathKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrano.exe";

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
        bool holdSetupMutex;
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
        UniqueHandle mutex(c.holdSetupMutex ? CreateMutexW(nullptr, TRUE, kInstanceLockName) : nullptr);
        DeploymentRun run = RunProgram(SetupProgram(), c.arguments);
        mutex.Reset();
        ASSERT_TRUE(run.ended);
        EXPECT_EQ(run.exitCode, static_cast<DWORD>(c.exitCode));
        EXPECT_FALSE(run.windowShown);
        EXPECT_TRUE(InstalledText(L"InstallPath").empty()) << "something was installed";
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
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
        UniqueHandle lock(CreateMutexW(nullptr, TRUE, kInstanceLockName));
        ASSERT_TRUE(lock);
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
        UniqueHandle lock(CreateMutexW(nullptr, TRUE, kInstanceLockName));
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
    UniqueHandle lock(CreateMutexW(nullptr, TRUE, kInstanceLockName));
    ASSERT_TRUE(lock);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.prepare) ASSERT_NO_FATAL_FAILURE(c.prepare());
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

// An installation on another drive than the temporary folder's is removed
// with 0 and nothing scheduled for deletion at a restart (which could take a
// later installation's file); a reinstallation right after keeps its uninst.exe.
TEST(Deployment, RemovalFromAnotherDrive) {
    const std::wstring base = L"Z:\\tmp\\kestrano-drive-" + std::to_wstring(GetCurrentProcessId());
    ASSERT_TRUE(CreateDirectoryW(base.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS);
    const std::wstring folder = base + L"\\Kestrano\\";
    const std::wstring folderSwitch = L"\"/D=" + base + L"\\Kestrano\"";
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    ASSERT_NE(towupper(temp[0]), L'Z') << "the temporary folder is on the install folder's drive";

    DeploymentRun install = RunProgram(SetupProgram(), L"/S " + folderSwitch);
    ASSERT_TRUE(install.ended);
    ASSERT_EQ(install.exitCode, static_cast<DWORD>(kExitSuccess));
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
    CrtRecurseRemoveDirectory(base.c_str(), kRemoveFilesAndFolders);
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
