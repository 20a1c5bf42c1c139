// The uninstall manager on a machine of its own: each removal step's effect
// and log line, the data it keeps, files it cannot delete, the install folder
// named on the command line, and the client's programs ended first.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/client_contract.h"
#include "foundation/config.h"
#include "foundation/handles.h"
#include "foundation/install_journal.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry_view.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"
#include "installed_state.h"
#include "machine_state.h"
#include "process_guard.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"
#include "test_processes.h"
#include "uninstall_manager.h"
#include "uninstall_thread.h"

namespace {

constexpr wchar_t kAppPaths[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano";
constexpr wchar_t kWowRunKey[] = L"Software\\Wow6432Node\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano";
constexpr wchar_t kVersionFolder[] = L"1.27.0.786";

void SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(SetRegistryValue(root, key.c_str(), name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * 2)),
              ERROR_SUCCESS)
        << WideToUtf8(key);
}

// A key of HKEY_LOCAL_MACHINE in a registry view: 0 for the calling program's
// own, KEY_WOW64_32KEY or KEY_WOW64_64KEY for the 32-bit or 64-bit view.
struct ViewedKey {
    REGSAM view;
    const wchar_t* key;
};

void CreateViewedKey(const ViewedKey& key) {
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, key.key, 0, nullptr, 0, KEY_WRITE | key.view, nullptr, &created, nullptr),
              ERROR_SUCCESS)
        << WideToUtf8(key.key);
    RegCloseKey(created);
}

bool ViewedKeyExists(const ViewedKey& key) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key.key, 0, KEY_READ | key.view, &opened) != ERROR_SUCCESS) return false;
    RegCloseKey(opened);
    return true;
}

// The autostart key the uninstaller deletes and one it must leave. On 64-bit
// Windows the 32-bit programs' key goes (the Wow6432Node one, which a 32-bit
// program also sees without that name) and the 64-bit programs' key stays; on
// 32-bit Windows the plain key goes and a key under a Wow6432Node name stays.
std::pair<ViewedKey, ViewedKey> AutostartKeysGoneAndKept() {
    if (Is64BitWindows()) return {{KEY_WOW64_32KEY, kRunKey}, {KEY_WOW64_64KEY, kRunKey}};
    return {{0, kRunKey}, {0, kWowRunKey}};
}

// Records the end notice and the thread it came on.
class EndRecorder : public IUnInstallNotify {
public:
    void OnUnInstallEnd(const UninstallEnd& end) override {
        results.push_back(end.result);
        kept.push_back(end.kept);
        threads.push_back(GetCurrentThreadId());
    }
    std::vector<int> results;
    std::vector<std::vector<std::wstring>> kept;
    std::vector<DWORD> threads;
};

// The expected messages appear in the log in this order (other lines may come between).
::testing::AssertionResult InOrder(const std::vector<std::string>& messages, const std::vector<std::string>& expected) {
    size_t next = 0;
    for (const std::string& message : messages)
        if (next < expected.size() && message == expected[next]) ++next;
    if (next == expected.size()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "missing or out of order: \"" << expected[next] << "\"; the log:";
    for (const std::string& message : messages) failure << "\n  " << message;
    return failure;
}

}  // namespace

class UninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = MakeScratchDir(L"uninstall");
        install_ = base_ + L"\\Kestrano\\";
        StageInstallFolder(install_);
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
        SetText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", install_);
    }
    void TearDown() override { CLogBase::Instance().Close(); }

    // An installed client: launcher and uninstaller at the root, the version
    // folder with the main program and a read-only data file.
    static void StageInstallFolder(const std::wstring& folder) {
        std::wstring version = folder + kVersionFolder;
        CreateFolderChainWithUsersAccess(version + L"\\res");
        WriteText(folder + L"Launch.exe", "launcher");
        WriteText(folder + L"uninst.exe", "uninstaller");
        WriteText(version + L"\\Kestrano.exe", "client");
        std::wstring readOnly = version + L"\\res\\readonly.dat";
        WriteText(readOnly, "read-only");
        SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    }

    // Runs Uninstall on the uninstall thread, as the window does, and waits for it.
    void RunUninstall(CKVUnInstallMgr& manager) {
        manager.SetNotify(&recorder_);
        CUninstallThread thread;
        ASSERT_FALSE(thread.WasStarted());
        ASSERT_TRUE(thread.Start(manager));
        EXPECT_FALSE(thread.Start(manager)) << "one uninstall thread per owner";
        thread.Wait();
        EXPECT_FALSE(thread.IsRunning());
    }

    void ExpectEndedOnceOnTheUninstallThread(int result = kUninstallDone) {
        EXPECT_EQ(recorder_.results, std::vector<int>({result}));
        ASSERT_EQ(recorder_.threads.size(), 1u);
        EXPECT_NE(recorder_.threads[0], GetCurrentThreadId());
    }

    std::wstring base_, install_;
    EndRecorder recorder_;
};

TEST_F(UninstallTest, EveryStepRemovesItsPartAndLogsIt) {
    // The client's per-user data, with testmode.ini, and the uninstaller's own
    // log open in the logs folder as the program's entry opens it.
    WriteIniValue(L"UPDATE", L"KestranoNew", kVersionFolder, GetConfigIniPath().c_str());
    WriteText(GetTestModeIniPath(), "[test]\r\n");
    CreateFolderChainWithUsersAccess(GetCacheDir(false));
    WriteText(GetCacheDir(true) + L"cached.dat", "cache");
    CreateFolderChainWithUsersAccess(GetLogsDir(false));
    WriteText(GetLogsDir(true) + L"Kestrano_1.log", "client log");
    std::wstring ownLog = GetLogsDir(true) + L"KestranoUninstall_1_2.log";
    InitLog(true, ownLog.c_str(), 10);
    // Machine-wide: the client folder goes, the data root of the setup program stays.
    CreateFolderChainWithUsersAccess(GetCommonClientDir() + L"\\html");
    WriteText(GetCommonClientDir() + L"\\html\\page.html", "page");
    CreateFolderChainWithUsersAccess(GetCommonDataDir(true) + L"html");
    WriteText(GetCommonDataDir(true) + L"html\\page.html", "page");
    // Both links in both languages on both desktops, the Start-menu folder, and a link of another program.
    for (const std::wstring& desktop : {CommonDesktop(), UserDesktop()})
        for (const wchar_t* link : {L"Kestrano.lnk", L"岚雀外教.lnk"}) WriteText(desktop + L"\\" + link, "link");
    WriteText(CommonDesktop() + L"\\Other.lnk", "link");
    CreateFolderChainWithUsersAccess(StartMenuFolder());
    WriteText(StartMenuFolder() + L"\\Uninstall Kestrano.lnk", "link");
    // The registration, the autostart keys of both bitnesses and the older product keys.
    const std::wstring launcher = install_ + L"Launch.exe";
    SetText(HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"Kestrano.exe", nullptr, launcher);
    SetText(HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"Launch.exe", nullptr, launcher);
    SetText(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString", L"\"" + install_ + L"uninst.exe\"");
    const auto [autostartGone, autostartKept] = AutostartKeysGoneAndKept();
    CreateViewedKey(autostartGone);
    CreateViewedKey(autostartKept);
    SetText(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Kestrano", L"old", L"1");
    SetText(HKEY_LOCAL_MACHINE, L"Software\\Kestrano", L"old", L"1");
    SetText(HKEY_CURRENT_USER, L"Software\\Kestrano", L"old", L"1");
    SetText(HKEY_LOCAL_MACHINE, kUrlProtocolKey, nullptr, L"Enter Class Room Protocol");
    // Beside the install folder: an earlier installation an update kept aside
    // while its client still ran, the journal that names it, and a folder of
    // the user's whose name starts the same way.
    const std::wstring kept = KeptFolderFor(install_);
    CreateFolderChainWithUsersAccess(kept + kVersionFolder);
    const std::wstring keptClient = kept + kVersionFolder + L"\\Kestrano.exe";
    WriteText(keptClient, "earlier client");
    SetFileAttributesW(keptClient.c_str(), FILE_ATTRIBUTE_READONLY);
    InstallJournal journal;
    journal.installFolder = install_;
    journal.stage = JournalStage::Unpacked;
    journal.keptNames = {kVersionFolder};
    ASSERT_TRUE(WriteInstallJournal(journal));
    const std::wstring usersFile = base_ + L"\\Kestrano.Photos\\class.jpg";
    CreateFolderChainWithUsersAccess(base_ + L"\\Kestrano.Photos");
    WriteText(usersFile, "photo");

    CKVUnInstallMgr manager;
    RunUninstall(manager);

    ExpectEndedOnceOnTheUninstallThread();
    MachineState after;
    // The install folder, read-only file and all, and what was kept aside beside it.
    after.absent = {base_ + L"\\Kestrano", kept, JournalPathFor(install_)};
    after.present.push_back(usersFile);
    // Per-user data: only testmode.ini and the open log stay, with the folders that hold them.
    after.present.push_back(GetTestModeIniPath());
    after.present.push_back(ownLog);
    after.absent.push_back(GetConfigIniPath());
    after.absent.push_back(GetCacheDir(false));
    after.absent.push_back(GetLogsDir(true) + L"Kestrano_1.log");
    after.absent.push_back(GetCommonClientDir());
    after.present.push_back(GetCommonDataDir(true) + L"html\\page.html");
    for (const std::wstring& desktop : {CommonDesktop(), UserDesktop()})
        for (const wchar_t* link : {L"Kestrano.lnk", L"岚雀外教.lnk"}) after.absent.push_back(desktop + L"\\" + link);
    after.present.push_back(CommonDesktop() + L"\\Other.lnk");
    after.absent.push_back(StartMenuFolder());
    // What named the removed launcher goes with it: App Paths "Kestrano.exe"
    // (the setup program's) and "Launch.exe" (earlier setups'), and the URL protocol.
    after.absentKeys.push_back({HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"Kestrano.exe"});
    after.absentKeys.push_back({HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"Launch.exe"});
    after.absentKeys.push_back({HKEY_LOCAL_MACHINE, kUninstallKey});
    // The autostart key for this Windows' bitness goes, the other one stays.
    EXPECT_FALSE(ViewedKeyExists(autostartGone));
    EXPECT_TRUE(ViewedKeyExists(autostartKept));
    after.absentKeys.push_back({HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Kestrano"});
    after.absentKeys.push_back({HKEY_LOCAL_MACHINE, L"Software\\Kestrano"});
    after.absentKeys.push_back({HKEY_CURRENT_USER, L"Software\\Kestrano"});
    after.absentKeys.push_back({HKEY_LOCAL_MACHINE, kUrlProtocolKey});
    ExpectMachineState(after);

    CLogBase::Instance().Close();
    std::vector<std::string> messages = LogMessages(ownLog);
    EXPECT_TRUE(InOrder(messages, {"regedit path=" + WideToUtf8(install_), "KillMainProcess", "Kill Process end",
                                   "DeleteAppDataFile end", "DelConfigFile end", "DelShortcut end",
                                   "removed the earlier installation kept aside in " + WideToUtf8(kept),
                                   "CrtRecurseRemoveDirectory end", "DelRegValue end", "DelRegValueOld end"}));
    EXPECT_FALSE(HasMessageStartingWith(messages, "command="));
    EXPECT_FALSE(HasMessage(messages, "CrtRecurseRemoveDirectory not Empty, try again"));
}

// The client's programs, started from the install folder, are ended before
// the removal starts: the folder goes with the programs' files.
TEST_F(UninstallTest, ClientProgramsEndBeforeTheirFilesAreRemoved) {
    const std::wstring clients = SampleClientsDir();
    ASSERT_FALSE(clients.empty()) << "KESTRANO_CLIENTS_DIR is not set";
    const std::wstring version = install_ + kVersionFolder + L"\\";
    const std::wstring programs[] = {install_ + L"Launch.exe", version + L"Kestrano.exe", version + L"Update.exe",
                                     version + L"Report.exe"};
    for (const std::wstring& program : programs) {
        std::wstring name = program.substr(program.find_last_of(L'\\') + 1);
        ASSERT_TRUE(CopyFileW((clients + L"\\" + name).c_str(), program.c_str(), FALSE)) << WideToUtf8(program);
    }
    ProcessGuard guard;
    std::vector<StartedProcess*> started;
    for (const std::wstring& program : programs) started.push_back(&guard.Start(program));
    // The client's main window is up, so the main client is ended by its window too.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return FindWindowOf(started[1]->processId,
                                [](HWND window) { return WindowClass(window) == L"Kestrano_UIMainFrame"; }) != nullptr;
        },
        60000));
    ScopedTestLog log(L"uninstall-processes");

    CKVUnInstallMgr manager;
    RunUninstall(manager);

    for (size_t i = 0; i < started.size(); ++i) {
        DWORD exitCode = 99;
        EXPECT_TRUE(WaitForExit(*started[i], 0, &exitCode)) << WideToUtf8(programs[i]) << " still runs";
        EXPECT_EQ(exitCode, 0u) << WideToUtf8(programs[i]);
    }
    EXPECT_FALSE(FolderExists(base_ + L"\\Kestrano"));
    std::vector<std::string> messages = log.Messages();
    EXPECT_TRUE(InOrder(messages, {"KillMainProcess", "Kill Process end", "DeleteAppDataFile end",
                                   "CrtRecurseRemoveDirectory end"}));
    EXPECT_FALSE(HasMessage(messages, "CrtRecurseRemoveDirectory not Empty, try again"));
}

// A file that cannot be deleted at the first attempt leads to a second one
// three seconds later: a file released in between goes then; one that stays
// held remains with the folders on its path.
TEST_F(UninstallTest, SecondAttemptOnAFolderThatIsNotEmpty) {
    struct Case {
        const char* what;
        bool releasedDuringThePause;
    } cases[] = {{"released during the pause", true}, {"held throughout", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_ = EndRecorder();
        StageInstallFolder(install_);
        SetText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", install_);
        const std::wstring locked = install_ + kVersionFolder + L"\\locked.dat";
        UniqueHandle held(CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        ASSERT_TRUE(held);
        // Lets the file go once the first attempt has removed everything else.
        std::thread releaser;
        if (c.releasedDuringThePause) {
            releaser = std::thread([&] {
                WaitUntil([&] { return !FileExists(install_ + L"Launch.exe"); }, 60000);
                held.Reset();
            });
        }
        ScopedTestLog log(L"uninstall-second-attempt");

        CKVUnInstallMgr manager;
        RunUninstall(manager);
        if (releaser.joinable()) releaser.join();

        // A file held throughout keeps the version folder: the end says the
        // client is not all gone, and names the folder that stayed.
        ExpectEndedOnceOnTheUninstallThread(c.releasedDuringThePause ? kUninstallDone : kUninstallFilesLeft);
        ASSERT_EQ(recorder_.kept.size(), 1u);
        EXPECT_EQ(recorder_.kept[0], c.releasedDuringThePause ? std::vector<std::wstring>()
                                                             : std::vector<std::wstring>{kVersionFolder});
        std::vector<std::string> messages = log.Messages();
        EXPECT_TRUE(InOrder(messages, {"CrtRecurseRemoveDirectory end", "CrtRecurseRemoveDirectory not Empty, try again",
                                       "DelRegValue end"}));
        // The uninstall entry stays while the client's files do: the removal can be run again.
        EXPECT_EQ(ViewedKeyExists({KEY_WOW64_32KEY, kUninstallKey}), !c.releasedDuringThePause);
        if (c.releasedDuringThePause) {
            EXPECT_FALSE(FolderExists(base_ + L"\\Kestrano"));
        } else {
            EXPECT_TRUE(FileExists(locked));
            EXPECT_FALSE(FileExists(install_ + L"Launch.exe"));
            EXPECT_FALSE(FolderExists(install_ + kVersionFolder + L"\\res"));
        }
        held.Reset();
    }
}

// Without a recorded folder that exists, the folder comes from the command
// line: its first argument after the program's name (a quoted folder with
// blanks in it is one argument), or the whole line when it has one argument
// only. The client's files are removed from it only when it holds the
// uninstaller or the launcher.
TEST_F(UninstallTest, InstallFolderFromTheCommandLine) {
    struct Case {
        const char* what;
        std::optional<std::wstring> recorded;  // unset: no "InstallPath" value
        const wchar_t* program;                // the client program the folder holds, or none
        bool withProgramName;                  // "uninst.exe <folder>" or just "<folder>"
        bool removed;
        const wchar_t* name = L"Named";        // the folder's name below the scratch folder
    } cases[] = {
        {"a quoted folder with blanks", std::nullopt, L"uninst.exe", true, true, L"Named with blanks"},
        {"a folder with blanks, unquoted, is cut at its blank", std::nullopt, L"uninst.exe", true, false,
         L"Named with blanks"},
        {"no recorded folder, folder with the uninstaller", std::nullopt, L"uninst.exe", true, true},
        {"recorded folder missing, folder with the launcher", base_ + L"\\Gone\\", L"Launch.exe", true, true},
        {"a command line without a blank is the folder", std::nullopt, L"uninst.exe", false, true},
        {"folder without the client's programs", std::nullopt, nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder_ = EndRecorder();
        const std::wstring folder = base_ + L"\\" + c.name;
        CreateDirectoryW(folder.c_str(), nullptr);
        WriteText(folder + L"\\data.txt", "data");
        if (c.program) WriteText(folder + L"\\" + c.program, "program");
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
        if (c.recorded) SetText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", *c.recorded);
        ScopedTestLog log(L"uninstall-command-line");

        CKVUnInstallMgr manager;
        const bool quoted = c.removed && folder.find(L' ') != std::wstring::npos;
        const std::wstring argument = quoted ? L"\"" + folder + L"\"" : folder;
        manager.SetCommandLineForTesting(c.withProgramName ? L"\"C:\\Program Files\\uninst.exe\" " + argument : argument);
        RunUninstall(manager);

        // The client's program goes; the file that is not the client's stays, and so does its folder.
        if (c.program) {
            EXPECT_EQ(FileExists(folder + L"\\" + c.program), !c.removed);
        }
        EXPECT_TRUE(FileExists(folder + L"\\data.txt"));
        std::vector<std::string> messages = log.Messages();
        const std::wstring named = quoted || folder.find(L' ') == std::wstring::npos ? folder : folder.substr(0, folder.find(L' '));
        EXPECT_TRUE(InOrder(messages, {"regedit path=" + WideToUtf8(c.recorded.value_or(L"")),
                                       "command=" + WideToUtf8(named), "KillMainProcess",
                                       "CrtRecurseRemoveDirectory end"}));
        EXPECT_EQ(HasMessageStartingWith(messages, "command path holds neither uninst.exe nor Launch.exe"), !c.removed);
        ExpectEndedOnceOnTheUninstallThread();
        RemoveFolderAt(folder, kRemoveFilesAndFolders);
    }
}

// The folder a command line names is its first argument that is no switch,
// wherever the switches stand, so that "uninst.exe /S <folder>" removes that
// folder and never one named "/S"; a quoted folder that ends in a backslash
// (which escapes the closing quote) is the folder without the quote.
TEST(FolderArgument, FirstArgumentThatIsNoSwitch) {
    const struct {
        const wchar_t* line;
        const wchar_t* folder;
    } cases[] = {
        {L"\"C:\\Apps\\uninst.exe\" /S C:\\Apps\\Kestrano", L"C:\\Apps\\Kestrano"},
        {L"uninst.exe C:\\Apps\\Kestrano /S", L"C:\\Apps\\Kestrano"},
        {L"uninst.exe -S /log=C:\\removal.txt \"C:\\Program Files\\Kestrano\"", L"C:\\Program Files\\Kestrano"},
        {L"uninst.exe /S \"C:\\Program Files\\Kestrano\\\"", L"C:\\Program Files\\Kestrano"},
        {L"uninst.exe /S \"/log=C:\\a b.txt\" D:\\Kestrano E:\\Other", L"D:\\Kestrano"},
        {L"uninst.exe /S", L""},
        {L"\"C:\\Apps\\uninst.exe\" /S /NCRC", L""},
        // A line of one word only, as the entry's fallback has always taken it.
        {L"C:\\Apps\\Kestrano", L"C:\\Apps\\Kestrano"},
    };
    for (const auto& c : cases) EXPECT_EQ(WideToUtf8(FolderArgumentOf(c.line)), WideToUtf8(c.folder)) << WideToUtf8(c.line);
}

// A special folder that Windows cannot name (here the user's application-data
// and desktop folders set to relative paths, which the shell hands back with
// a failure) skips its step: nothing below the current folder that happens to
// have the same relative path is removed.
TEST_F(UninstallTest, SpecialFoldersThatCannotBeNamedSkipTheirSteps) {
    constexpr wchar_t kShellFolders[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    struct Saved {
        const wchar_t* name;
        std::vector<BYTE> value;
        DWORD type = REG_EXPAND_SZ;
    } saved[] = {{L"AppData", {}}, {L"Desktop", {}}};
    for (Saved& s : saved) {
        DWORD size = 0;
        if (SHGetValueW(HKEY_CURRENT_USER, kShellFolders, s.name, &s.type, nullptr, &size) == ERROR_SUCCESS) {
            s.value.resize(size);
            SHGetValueW(HKEY_CURRENT_USER, kShellFolders, s.name, &s.type, s.value.data(), &size);
        }
        SetText(HKEY_CURRENT_USER, kShellFolders, s.name, L"KestranoRelative");
    }
    wchar_t previous[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, previous);
    ASSERT_TRUE(SetCurrentDirectoryW(base_.c_str()));
    const std::wstring bait = base_ + L"\\KestranoRelative";
    CreateDirectoryW(bait.c_str(), nullptr);
    CreateDirectoryW((bait + L"\\KestranoData").c_str(), nullptr);
    ASSERT_TRUE(WriteText(bait + L"\\KestranoData\\keep.txt", "not the user's data"));
    ASSERT_TRUE(WriteText(bait + L"\\Kestrano.lnk", "not a desktop link"));

    EXPECT_EQ(GetUserDataDir(false), L"");
    EXPECT_EQ(GetTestModeIniPath(), L"");
    ScopedTestLog log(L"uninstall-unnamed-folders");
    CKVUnInstallMgr manager;
    RunUninstall(manager);
    std::vector<std::string> messages = log.Messages();

    SetCurrentDirectoryW(previous);
    for (const Saved& s : saved) {
        if (s.value.empty()) {
            SHDeleteValueW(HKEY_CURRENT_USER, kShellFolders, s.name);
        } else {
            SHSetValueW(HKEY_CURRENT_USER, kShellFolders, s.name, s.type, s.value.data(),
                        static_cast<DWORD>(s.value.size()));
        }
    }
    EXPECT_TRUE(FileExists(bait + L"\\KestranoData\\keep.txt"));
    EXPECT_TRUE(FileExists(bait + L"\\Kestrano.lnk"));
    EXPECT_TRUE(HasMessage(messages, "DeleteAppDataFile end"));
    EXPECT_TRUE(HasMessage(messages, "DelShortcut end"));
    EXPECT_FALSE(FolderExists(install_)) << "the other steps still ran";
    ExpectEndedOnceOnTheUninstallThread();
}
