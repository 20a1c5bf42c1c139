// The install manager: install folder rules, the silent installation's drive
// choice, the version keys, and the windowed installation run on its thread.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <map>
#include <set>
#include <thread>

#include "foundation/checked_folder.h"
#include "foundation/config.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/installed_files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/install_journal.h"
#include "foundation/product.h"
#include "foundation/protected_folders.h"
#include "foundation/registry_view.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"
#include "install/install_manager.h"
#include "install/install_folder.h"
#include "install/install_target.h"
#include "install/logs_clearing.h"
#include "install/installed_files_record.h"
#include "install/registration.h"
#include "payload/folders.h"
#include "folder_links.h"
#include "installed_state.h"
#include "machine_state.h"
#include "payload_check.h"
#include "progress_recorder.h"
#include "report_peer_records.h"
#include "shell_links.h"
#include "registry_access.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

std::wstring AppData() {
    std::wstring folder = GetRoamingAppDataDir();
    return folder.back() == L'\\' ? folder : folder + L"\\";
}

// Staged drives for the drive queries.
struct StagedDrive {
    UINT type;
    ULONGLONG freeMB;
    bool readable;
};
std::map<std::wstring, StagedDrive> g_drives;
bool g_driveListFails = false;

DWORD WINAPI StagedDriveStrings(DWORD size, LPWSTR buffer) {
    if (g_driveListFails) return 0;
    DWORD used = 0;
    for (const auto& drive : g_drives) {
        wcscpy(buffer + used, drive.first.c_str());
        used += static_cast<DWORD>(drive.first.size()) + 1;
    }
    buffer[used] = L'\0';
    return used;
}
UINT WINAPI StagedDriveType(LPCWSTR root) {
    auto found = g_drives.find(root);
    return found == g_drives.end() ? DRIVE_NO_ROOT_DIR : found->second.type;
}
BOOL WINAPI StagedFreeSpace(LPCWSTR root, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER totalFree) {
    auto found = g_drives.find(root);
    if (found == g_drives.end() || !found->second.readable) return FALSE;
    totalFree->QuadPart = (found->second.freeMB << 20) + 12345;
    available->QuadPart = 0;  // the caller's quota does not count
    total->QuadPart = totalFree->QuadPart * 2;
    return TRUE;
}

DriveQueries StagedDrives(std::map<std::wstring, StagedDrive> drives, bool listFails = false) {
    g_drives = std::move(drives);
    g_driveListFails = listFails;
    DriveQueries queries;
    queries.getLogicalDriveStrings = StagedDriveStrings;
    queries.getDriveType = StagedDriveType;
    queries.getDiskFreeSpaceEx = StagedFreeSpace;
    return queries;
}

class Receiver : public IInstallNotify {
public:
    void OnInstallStart() override { ++starts; }
    void OnInstallFinish(bool success) override {
        ++finishes;
        succeeded = success;
    }
    int starts = 0, finishes = 0;
    bool succeeded = false;
};

}  // namespace

TEST(InstallPath, CompletedWithBackslashAndProductFolder) {
    struct Case {
        const wchar_t* chosen;
        const wchar_t* stored;
    } cases[] = {
        {L"C:\\Program Files (x86)", L"C:\\Program Files (x86)\\Kestrano\\"},
        {L"C:\\Program Files (x86)\\Kestrano\\", L"C:\\Program Files (x86)\\Kestrano\\"},
        {L"D:\\Apps", L"D:\\Apps\\Kestrano\\"},
        {L"D:\\Kestrano", L"D:\\Kestrano\\"},
        // Only a last folder named "Kestrano", in any case, is the product folder already.
        {L"D:\\Kestrano\\Old", L"D:\\Kestrano\\Old\\Kestrano\\"},
        {L"D:\\KestranoFiles", L"D:\\KestranoFiles\\Kestrano\\"},
        {L"D:\\kestrano", L"D:\\kestrano\\"},
        {L"D:\\Apps\\KESTRANO\\", L"D:\\Apps\\KESTRANO\\"},
    };
    for (const Case& c : cases) {
        CKVInstallMgr manager;
        manager.SetInstallPath(c.chosen);
        EXPECT_EQ(manager.GetInstallPath(), c.stored) << WideToUtf8(c.chosen);
    }
}

TEST(InstallPath, RecordedFolderOrTheDefault) {
    std::wstring recorded = MakeScratchDir(L"recorded") + L"\\";
    struct Case {
        const wchar_t* value;  // null: no value
        std::wstring expected;
    } cases[] = {
        {nullptr, AppData() + L"Kestrano\\"},
        {recorded.c_str(), recorded},
        {L"C:\\no\\such\\folder\\", AppData() + L"Kestrano\\"},
    };
    for (const Case& c : cases) {
        DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
        if (c.value)
            SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", REG_SZ, c.value,
                        static_cast<DWORD>((wcslen(c.value) + 1) * sizeof(wchar_t)));
        CKVInstallMgr manager;
        EXPECT_EQ(manager.GetInstallPath(), c.expected) << (c.value ? WideToUtf8(c.value) : "no value");
    }
    DeleteRegistryTree(HKEY_LOCAL_MACHINE, kUninstallKey);
}

TEST(SilentPath, DriveWithMostSpace) {
    constexpr UINT F = DRIVE_FIXED;
    struct Case {
        const char* what;
        std::map<std::wstring, StagedDrive> drives;
        bool listFails;
        bool found;
        std::wstring root;
    } cases[] = {
        {"tie goes to the later drive", {{L"C:\\", {F, 100, true}}, {L"D:\\", {F, 100, true}}}, false, true, L"D:\\"},
        {"most space wins", {{L"C:\\", {F, 900, true}}, {L"D:\\", {F, 100, true}}}, false, true, L"C:\\"},
        {"49 MiB is too little", {{L"C:\\", {F, 49, true}}}, false, false, L""},
        {"50 MiB is enough", {{L"C:\\", {F, 50, true}}}, false, true, L"C:\\"},
        {"only fixed drives count",
         {{L"A:\\", {DRIVE_REMOVABLE, 5000, true}}, {L"C:\\", {F, 60, true}}, {L"E:\\", {DRIVE_CDROM, 9000, true}}},
         false, true, L"C:\\"},
        {"an unreadable fixed drive fails the search", {{L"C:\\", {F, 900, true}}, {L"D:\\", {F, 0, false}}}, false, false, L""},
        {"no drive list", {{L"C:\\", {F, 900, true}}}, true, false, L""},
        {"no fixed drive", {{L"E:\\", {DRIVE_REMOTE, 900, true}}}, false, false, L""},
    };
    for (const Case& c : cases) {
        CKVInstallMgr manager;
        manager.SetDriveQueriesForTesting(StagedDrives(c.drives, c.listFails));
        std::wstring root;
        EXPECT_EQ(manager.FindDriveWithMostSpace(root), c.found) << c.what;
        EXPECT_EQ(root, c.root) << c.what;
    }
}

TEST(SilentPath, ExistingFolderKeptWhileItsDriveHasRoom) {
    constexpr UINT F = DRIVE_FIXED;
    struct Case {
        const char* what;
        std::map<std::wstring, StagedDrive> drives;
        bool prepared;
        std::wstring folder;
    } cases[] = {
        {"50 MiB free keeps the folder", {{L"C:\\", {F, 50, true}}, {L"D:\\", {F, 900, true}}}, true, L"C:\\Apps\\Kestrano\\"},
        {"49 MiB free moves to the roomiest drive", {{L"C:\\", {F, 49, true}}, {L"D:\\", {F, 900, true}}}, true,
         L"D:\\Kestrano\\"},
        {"unreadable drive fails", {{L"C:\\", {F, 0, false}}, {L"D:\\", {F, 900, true}}}, false, L"C:\\Apps\\Kestrano\\"},
        {"no drive with room fails", {{L"C:\\", {F, 10, true}}, {L"D:\\", {F, 30, true}}}, false, L"C:\\Apps\\Kestrano\\"},
    };
    for (const Case& c : cases) {
        CKVInstallMgr manager;
        manager.SetInstallPath(L"  C:\\Apps");
        manager.SetInstallPath(L"C:\\Apps");
        manager.SetDriveQueriesForTesting(StagedDrives(c.drives));
        EXPECT_EQ(manager.PrepareSilentPath(), c.prepared) << c.what;
        EXPECT_EQ(manager.GetInstallPath(), c.folder) << c.what;
    }
}

// The silent road's folder before anything is written into it: a missing
// one (the drive with the most space's "Kestrano") is made by handle; one that
// is there and that others can change (someone made it first) is refused.
TEST(SilentPath, FolderIsMadeOrCheckedBeforeUse) {
    const std::wstring scratch = MakeScratchDir(L"silent-folder");
    CKVInstallMgr made;
    made.SetExactInstallPath(scratch + L"\\Apps\\Kestrano");
    EXPECT_TRUE(made.MakeSilentInstallFolder());
    EXPECT_TRUE(FolderExists(scratch + L"\\Apps\\Kestrano"));
    EXPECT_TRUE(made.MakeSilentInstallFolder()) << "made by this program: taken";

    const std::wstring planted = scratch + L"\\Planted";
    ASSERT_TRUE(CreateDirectoryW(planted.c_str(), nullptr));
    LetEveryoneChange(planted);
    CheckedFolder seen = CheckedFolder::Open(planted);
    ASSERT_TRUE(seen);
    if (!FolderIsWritableByOthers(seen.Handle())) GTEST_SKIP() << "Wine does not show the folder as writable by others";
    seen.Close();
    CKVInstallMgr refused;
    refused.SetExactInstallPath(planted);
    EXPECT_FALSE(refused.MakeSilentInstallFolder());
}

TEST(SilentPath, RealDiskFreeSpace) {
    CKVInstallMgr manager;
    ULONGLONG freeMB = 0;
    EXPECT_TRUE(manager.GetDiskFreeMB(L"C:\\windows\\system32", freeMB));
    EXPECT_GT(freeMB, 0u);
    EXPECT_FALSE(manager.GetDiskFreeMB(L"Q:\\nothing", freeMB));
}

class VersionKeysTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = GetConfigIniPath();
        DeleteFileW(ini_.c_str());
        base_ = MakeScratchDir(L"versions");
        manager_.SetInstallPath(base_);
        CreateDirectoryW(manager_.GetInstallPath().c_str(), nullptr);
    }
    void TearDown() override { DeleteFileW(ini_.c_str()); }
    std::wstring Key(const wchar_t* key) { return ReadIniString(L"UPDATE", key, ini_.c_str()); }

    std::wstring ini_, base_;
    CKVInstallMgr manager_;
};

TEST_F(VersionKeysTest, WindowedKeysAreTheOwnVersionAndAnEmptyOld) {
    manager_.WriteVersionKeys();
    EXPECT_EQ(ReadBytes(ini_).empty(), false);
    wchar_t sections[256] = {};
    GetPrivateProfileSectionNamesW(sections, 256, ini_.c_str());
    EXPECT_EQ(std::wstring(sections), L"UPDATE");
    EXPECT_EQ(Key(L"KestranoNew"), L"1.27.0.786");
    EXPECT_EQ(Key(L"KestranoOld"), L"");
}

TEST_F(VersionKeysTest, RotationWithoutConfigFile) {
    manager_.RotateVersionKeys();
    EXPECT_EQ(Key(L"KestranoNew"), L"1.27.0.786");
    EXPECT_EQ(Key(L"KestranoOld"), L"");
}

TEST_F(VersionKeysTest, RotationRemovesTheOldVersionFolder) {
    std::wstring install = manager_.GetInstallPath();
    CreateDirectoryW((install + L"1.25.0.1").c_str(), nullptr);
    WriteText(install + L"1.25.0.1\\Kestrano.exe", "old");
    CreateDirectoryW((install + L"1.26.0.700").c_str(), nullptr);
    WriteIniValue(L"UPDATE", L"KestranoNew", L"1.26.0.700", ini_.c_str());
    WriteIniValue(L"UPDATE", L"KestranoOld", L"1.25.0.1", ini_.c_str());

    manager_.RotateVersionKeys();

    EXPECT_FALSE(FolderExists(install + L"1.25.0.1"));
    EXPECT_TRUE(FolderExists(install + L"1.26.0.700"));
    EXPECT_EQ(Key(L"KestranoOld"), L"1.26.0.700");
    EXPECT_EQ(Key(L"KestranoNew"), L"1.27.0.786");
}

// config.ini is the user's to write; only a plain folder name below the
// install folder may be removed.
TEST_F(VersionKeysTest, RotationRemovesNothingOutsideTheInstallFolder) {
    std::wstring install = manager_.GetInstallPath();
    std::wstring victim = base_ + L"\\victim";
    CreateDirectoryW(victim.c_str(), nullptr);
    WriteText(victim + L"\\keep.txt", "keep");
    WriteText(install + L"keep.txt", "keep");
    const std::wstring values[] = {L"..\\victim", victim, L"../victim", L".", L"..", L"C:victim"};
    for (const std::wstring& value : values) {
        WriteIniValue(L"UPDATE", L"KestranoOld", value.c_str(), ini_.c_str());
        manager_.RotateVersionKeys();
        EXPECT_TRUE(FileExists(victim + L"\\keep.txt")) << WideToUtf8(value);
        EXPECT_TRUE(FileExists(install + L"keep.txt")) << WideToUtf8(value);
    }
}

// "KestranoOld" steers a removal by the elevated setup program from a file the
// user writes: only the name of an earlier version folder is taken, never the
// version being installed, a user's folder, a blank or a dotted name; and a
// config.ini that another program holds open (so it cannot be replaced first)
// changes nothing.
TEST_F(VersionKeysTest, OldVersionKeyNamesOnlyAnEarlierVersionFolder) {
    const std::wstring install = manager_.GetInstallPath();
    const std::wstring kept[] = {L"1.27.0.786\\Kestrano.exe", L"Photos\\mine.jpg", L"keep.txt", L"1.26\\x.txt"};
    struct Case {
        const wchar_t* value;
        bool holdConfigOpen;
    } cases[] = {
        {L"..", false}, {L"...", false}, {L" ", false}, {L"", false}, {L"1.27.0.786", false},
        {L"Photos", false}, {L"1.26", false}, {L"1.26.0.700.", false}, {L"1.26.0.700\\..", false},
        {L"...", true}, {L"1.27.0.786", true}, {L"Photos", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.value) + (c.holdConfigOpen ? " (config.ini held open)" : ""));
        for (const std::wstring& file : kept) {
            const std::wstring path = install + file;
            CreateDirectoryW(path.substr(0, path.rfind(L'\\')).c_str(), nullptr);
            ASSERT_TRUE(WriteText(path, "keep"));
        }
        WriteIniValue(L"UPDATE", L"KestranoNew", L"1.26.0.700", ini_.c_str());
        WriteIniValue(L"UPDATE", L"KestranoOld", c.value, ini_.c_str());
        UniqueHandle held;
        if (c.holdConfigOpen) {
            held.Reset(CreateFileW(ini_.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                   OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(held);
        }
        manager_.RotateVersionKeys();
        held.Reset();
        for (const std::wstring& file : kept) EXPECT_TRUE(FileExists(install + file)) << WideToUtf8(file);
    }
    EXPECT_TRUE(IsOldVersionFolderName(L"1.26.0.700"));
    EXPECT_TRUE(IsOldVersionFolderName(L"1.25.0.1"));
    EXPECT_FALSE(IsOldVersionFolderName(L"1.27.0.786"));
    EXPECT_FALSE(IsOldVersionFolderName(L"1.2.3.4.5"));
    EXPECT_FALSE(IsOldVersionFolderName(L"1.2.3.123456"));
}

namespace {

// The collect requests that arrived after the first `before` ones, once
// there are `count` of them: the start report is queued for the report
// worker, so it may still be on its way when the installation returns.
std::vector<PeerRequest> NewReports(size_t before, size_t count) {
    WaitUntil([&] { return ReadPeerRequests().size() >= before + count; }, 60000);
    std::vector<PeerRequest> requests = ReadPeerRequests();
    requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(std::min(before, requests.size())));
    return requests;
}

std::string HeaderTs(const PeerRequest& request) {
    std::optional<std::string> ts = PeerHeaderValue(request, "xts");
    return ts ? *ts : std::string();
}

// One installation's start and end reports, as the peer saw them. The
// synchronous end report of a fast installation may overtake the queued start
// report on the wire, so they are told apart by their content; the start
// report carries the earlier timestamp.
void ExpectInstallReports(std::vector<PeerRequest> requests, const std::string& endEvent) {
    ASSERT_EQ(requests.size(), 2u);
    if (requests[0].decoded && requests[0].decoded->find("start_install {") == std::string::npos)
        std::swap(requests[0], requests[1]);
    const char* events[] = {"start_install {", endEvent.c_str()};
    for (size_t i = 0; i < 2; ++i) {
        const PeerRequest& request = requests[i];
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, "/api/data-collect");
        EXPECT_EQ(PeerHeaderValue(request, "Content-Type"), std::optional<std::string>(" text/plain"));
        EXPECT_EQ(PeerHeaderValue(request, "Content-Length"), std::optional<std::string>(std::to_string(request.body.size())));
        EXPECT_EQ(request.signatureOk, std::optional<bool>(true));
        EXPECT_FALSE(request.keySeen);
        ASSERT_TRUE(request.decoded) << "protoc could not read the body";
        const std::string& decoded = *request.decoded;
        EXPECT_NE(decoded.find("device_name: \"windows\""), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("client_version: \"1.27.0.786\""), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("ts: " + HeaderTs(request) + "\n"), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("version: 2"), std::string::npos) << decoded;
        EXPECT_NE(decoded.find("mac: \""), std::string::npos) << decoded;
        EXPECT_NE(decoded.find(events[i]), std::string::npos) << decoded;
    }
    EXPECT_LE(std::stoll(HeaderTs(requests[0])), std::stoll(HeaderTs(requests[1])));
}

}  // namespace

// The windowed installation, run on its own thread as the installer window runs it.
class InstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        base_ = MakeScratchDir(L"install");
        manager_.SetInstallPath(base_ + L"\\Apps");
        install_ = manager_.GetInstallPath();
        reportsBefore_ = ReportPeerRunning() ? ReadPeerRequests().size() : 0;
    }
    void TearDown() override {
        // Each installation reports twice; the next test starts after both arrived.
        if (ReportPeerRunning()) NewReports(reportsBefore_, 2 * installs_);
        CLogBase::Instance().Close();
    }

    // An earlier installation and the client's data.
    void StageEarlierInstallation() {
        CreateFolderChainWithUsersAccess(install_ + L"1.26.0.700");
        WriteText(install_ + L"1.26.0.700\\old.exe", "old");
        WriteText(install_ + L"stale.txt", "stale");
        WriteText(install_ + L"uninst.exe", "old uninstaller");
        const std::wstring folders[] = {GetCacheDir(false), GetUploadDir(false), GetUpdateDir(false), GetLogsDir(false)};
        for (const std::wstring& folder : folders) {
            CreateFolderChainWithUsersAccess(folder);
            WriteText(folder + L"\\data.txt", "data");
        }
        WriteIniValue(L"UPDATE", L"KestranoNew", L"1.26.0.700", GetConfigIniPath().c_str());
        WriteText(GetTestModeIniPath(), "[test]\r\n");
        CreateFolderChainWithUsersAccess(GetCommonDataDir(false) + L"\\html");
        WriteText(GetCommonDataDir(false) + L"\\html\\page.html", "page");
        // Its registration.
        const DWORD one = 1;
        SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"Stale", REG_DWORD, &one, sizeof(one));
        SHSetValueW(HKEY_CURRENT_USER, L"Software\\Kestrano", L"Stale", REG_DWORD, &one, sizeof(one));
        SetRegistryValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Kestrano", L"Stale", REG_DWORD, &one, sizeof(one));
        WriteText(CommonDesktop() + L"\\Kestrano.lnk", "old link");
        WriteText(UserDesktop() + L"\\Kestrano.lnk", "old link");
        CreateFolderChainWithUsersAccess(StartMenuFolder());
        WriteText(StartMenuFolder() + L"\\Old Kestrano.lnk", "old link");
    }

    std::vector<int> RunInstall(Receiver& receiver) {
        ProgressRecorder recorder;
        manager_.SetNotify(&receiver);
        std::thread installThread([this] { manager_.Install(); });
        installThread.join();
        ++installs_;
        return recorder.Drain();
    }

    size_t reportsBefore_ = 0;
    size_t installs_ = 0;
    std::wstring base_, install_;
    CKVInstallMgr manager_;
};

// A folder the user chose that holds no earlier installation of the client
// keeps what is in it: the payload is unpacked beside it.
TEST_F(InstallTest, FolderWithoutAnEarlierInstallationKeepsItsContent) {
    CreateFolderChainWithUsersAccess(install_ + L"Photos");
    ASSERT_TRUE(WriteText(install_ + L"Photos\\holiday.jpg", "mine"));
    ASSERT_TRUE(WriteText(install_ + L"notes.txt", "mine"));
    Receiver receiver;
    RunInstall(receiver);
    EXPECT_TRUE(receiver.succeeded);
    EXPECT_TRUE(FileExists(install_ + L"Photos\\holiday.jpg"));
    EXPECT_TRUE(FileExists(install_ + L"notes.txt"));
    EXPECT_TRUE(FileExists(install_ + L"Launch.exe"));
}

TEST_F(InstallTest, ProgressStepsAndCleanInstallation) {
    StageEarlierInstallation();
    // The setup program's own log, open in the logs folder while it installs.
    std::wstring ownLog = GetLogsDir(false) + L"\\KestranoSetup_1_2.log";
    InitLog(true, ownLog.c_str(), 10);

    Receiver receiver;
    std::vector<int> progress = RunInstall(receiver);

    EXPECT_EQ(receiver.starts, 1);
    EXPECT_EQ(receiver.finishes, 1);
    EXPECT_TRUE(receiver.succeeded);

    ASSERT_GE(progress.size(), 9u);
    EXPECT_EQ(std::vector<int>(progress.begin(), progress.begin() + 4), std::vector<int>({2, 5, 8, 10}));
    EXPECT_EQ(std::vector<int>(progress.end() - 5, progress.end()), std::vector<int>({92, 95, 96, 98, 100}));
    for (size_t i = 4; i + 5 < progress.size(); ++i) {
        EXPECT_GE(progress[i], 11);
        EXPECT_LE(progress[i], 89);
        if (i > 4) {
            EXPECT_LE(progress[i - 1], progress[i]);
        }
    }

    // The earlier installation is gone, the payload is there; a file of the
    // user's (no name of the client's) stays in the folder.
    EXPECT_EQ(ReadLines(install_ + L"stale.txt"), std::vector<std::string>({"stale"}));
    EXPECT_FALSE(FolderExists(install_ + L"1.26.0.700"));
    EXPECT_FALSE(FileExists(install_ + L"Active.7z"));
    EXPECT_EQ(PayloadDifferences(PayloadStageDir(), install_.substr(0, install_.size() - 1)), std::vector<std::string>());
    // So is the client's data, but for the setup's own open log and testmode.ini.
    EXPECT_FALSE(FolderExists(GetCacheDir(false)));
    EXPECT_FALSE(FolderExists(GetUploadDir(false)));
    EXPECT_FALSE(FolderExists(GetUpdateDir(false)));
    EXPECT_FALSE(FileExists(GetLogsDir(false) + L"\\data.txt"));
    EXPECT_TRUE(FileExists(ownLog));
    EXPECT_TRUE(FileExists(GetTestModeIniPath()));
    EXPECT_FALSE(FolderExists(GetCommonDataDir(false) + L"\\html"));
    EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoNew", GetConfigIniPath().c_str()), L"1.27.0.786");
    EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoOld", GetConfigIniPath().c_str()), L"");

    // Registered again, with the URL protocol; the earlier registration is gone.
    MachineState registered;
    ExpectRegistration(registered, install_, InstallKind::Windowed, false);
    registered.registry.push_back({HKEY_LOCAL_MACHINE, kUninstallKey, std::wstring(L"Stale"), std::nullopt, ""});
    registered.absentKeys = {{HKEY_CURRENT_USER, L"Software\\Kestrano"}};
    // The 32-bit view's key of an earlier installation goes only on 64-bit Windows.
    (Is64BitWindows() ? registered.absentKeys : registered.presentKeys)
        .push_back({HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Kestrano"});
    registered.absent = {StartMenuFolder() + L"\\Old Kestrano.lnk"};
    ExpectMachineState(registered);

    std::vector<std::string> messages = LogMessages(ownLog);  // read while still open
    for (const std::string& line : FirewallLogLines(install_)) EXPECT_TRUE(HasMessage(messages, line)) << line;
    for (int step = 0; step <= 8; ++step)
        EXPECT_TRUE(HasMessage(messages, "~~~InstallStep step id = " + std::to_string(step))) << step;
    EXPECT_TRUE(HasMessage(messages, "~~~GetInstallPath is " + WideToUtf8(install_)));
    EXPECT_TRUE(HasMessage(messages, "~~~Unzip7zip, res = 1"));
}


TEST_F(InstallTest, StartAndEndAreReportedToTheDataServer) {
    ASSERT_TRUE(ReportPeerRunning());
    ScopedTestLog log(L"install-reports");
    Receiver receiver;
    RunInstall(receiver);
    ASSERT_TRUE(receiver.succeeded);
    ExpectInstallReports(NewReports(reportsBefore_, 2), "end_install {\n  success: true\n}");
    std::vector<std::string> messages = log.Messages();
    EXPECT_TRUE(HasMessage(messages, "send log emCmd=2    type:emStartInstall"));
    EXPECT_TRUE(HasMessage(messages, "send log emCmd=3    type:emEndInstall"));
    EXPECT_TRUE(HasMessage(messages, "curl_recv:ok"));
}

TEST_F(InstallTest, FailedExtractionEndsBeforeTheLaterSteps) {
    // A file of the payload that another program holds open survives the
    // removal of the folder and cannot be written.
    CreateFolderChainWithUsersAccess(install_.substr(0, install_.size() - 1));
    UniqueHandle held(CreateFileW((install_ + L"Launch.exe").c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(held);
    // The earlier installation's config.ini: kept as it is, since nothing of
    // the earlier installation goes before the new one is unpacked.
    DeleteFileW(GetConfigIniPath().c_str());
    WriteIniValue(L"UPDATE", L"KestranoNew", L"1.26.0.700", GetConfigIniPath().c_str());
    ScopedTestLog log(L"install-failure");

    Receiver receiver;
    manager_.SetNotify(nullptr);  // a null receiver keeps the one set before
    std::vector<int> progress = RunInstall(receiver);

    EXPECT_EQ(receiver.finishes, 1);
    EXPECT_FALSE(receiver.succeeded);
    ASSERT_FALSE(progress.empty());
    for (int value : progress) EXPECT_LE(value, 89);
    EXPECT_FALSE(FileExists(install_ + L"Active.7z"));
    EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoNew", GetConfigIniPath().c_str()), L"1.26.0.700")
        << "the version keys are not written";
    std::vector<std::string> messages = log.Messages();
    EXPECT_TRUE(HasMessage(messages, "fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(install_ + L"Launch.exe")));
    EXPECT_TRUE(HasMessage(messages, "~~~Unzip7zip, res = 0"));
    EXPECT_FALSE(HasMessage(messages, "~~~InstallStep step id = 4"));
    ExpectInstallReports(NewReports(reportsBefore_, 2), "end_install {\n  description: \"unzip file error\"\n}");
}

namespace {

std::wstring RegText(const wchar_t* subKey, const wchar_t* name) {
    wchar_t text[MAX_PATH] = {};
    DWORD size = sizeof(text) - sizeof(wchar_t);
    GetRegistryValue(HKEY_LOCAL_MACHINE, subKey, name, nullptr, text, &size);
    return text;
}

}  // namespace

// A step of the registration that fails after the unpacking (the uninstall
// entry cannot be written) fails the installation: the earlier files, the
// earlier registration and the version keys are as they were, and no journal
// or kept folder is left.
TEST_F(InstallTest, FailedRegistrationPutsTheEarlierInstallationBack) {
    StageEarlierInstallation();
    const std::wstring earlierLauncher = install_ + L"Launch.exe";
    SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", REG_SZ, L"1.26.0.700", 22);
    SetRegistryValue(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr, REG_SZ, earlierLauncher.c_str(),
                     static_cast<DWORD>((earlierLauncher.size() + 1) * sizeof(wchar_t)));
    const bool urlProtocolBefore = RegistryKeyExists(HKEY_LOCAL_MACHINE, kUrlProtocolKey);
    // Reading and deleting stay allowed; values cannot be set.
    ASSERT_TRUE(SetMachineKeyAccess(kUninstallKey, L"D:(D;;0x0006;;;WD)(A;;KA;;;WD)"));
    if (CanSetMachineKeyValue(kUninstallKey)) {
        SetMachineKeyAccess(kUninstallKey, L"D:(A;;KA;;;WD)");
        GTEST_SKIP() << "this Windows does not hold the uninstall key unwritable through its access list";
    }
    Receiver receiver;
    RunInstall(receiver);
    SetMachineKeyAccess(kUninstallKey, L"D:(A;;KA;;;WD)");

    EXPECT_FALSE(receiver.succeeded);
    EXPECT_EQ(ReadLines(install_ + L"uninst.exe"), std::vector<std::string>({"old uninstaller"}));
    EXPECT_EQ(ReadLines(install_ + L"1.26.0.700\\old.exe"), std::vector<std::string>({"old"}));
    EXPECT_EQ(ReadLines(install_ + L"stale.txt"), std::vector<std::string>({"stale"}));
    EXPECT_FALSE(FolderExists(install_ + kVersionText));
    EXPECT_FALSE(FileExists(install_ + L"Launch.exe"));
    EXPECT_EQ(RegText(kUninstallKey, L"DisplayVersion"), L"1.26.0.700");
    EXPECT_EQ(RegText(kAppPathKey, nullptr), earlierLauncher);
    EXPECT_EQ(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUrlProtocolKey), urlProtocolBefore);
    EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoNew", GetConfigIniPath().c_str()), L"1.26.0.700");
    EXPECT_FALSE(FileExists(JournalPathFor(install_)));
    EXPECT_FALSE(FolderExists(KeptFolderFor(install_)));
}

TEST_F(InstallTest, RunsWithoutAReceiver) {
    CKVInstallMgr manager;
    manager.SetInstallPath(base_ + L"\\Other");
    ProgressRecorder recorder;
    std::thread installThread([&] { manager.Install(); });
    installThread.join();
    ++installs_;
    EXPECT_EQ(recorder.Drain().back(), 100);
    EXPECT_TRUE(FileExists(manager.GetInstallPath() + L"Launch.exe"));
}

// The record of an installation names the payload's entries, keeps what an
// earlier record names that is still there, and takes an earlier version
// folder whole when the installation before it kept no record.
TEST(InstalledFilesRecord, PayloadEarlierRecordAndEarlierVersionFolders) {
    const std::wstring archive = HostPathFromEnvironment("KESTRANO_FIXTURES_DIR") + L"\\nested.7z";
    struct Case {
        const char* what;
        std::vector<std::wstring> before;        // files in the folder before, relative
        const char* earlierRecord;               // the record already there, or none
        std::set<std::wstring> alsoListed;       // lines beyond the payload's own
    } cases[] = {
        {"a fresh folder", {}, nullptr, {}},
        {"an installation without a record",
         {L"1.26.0.700\\Kestrano.exe", L"1.26.0.700\\res\\a.dat", L"1.2.3\\Kestrano.exe", L"1.25.0.1\\notes.txt",
          L"Photos\\class.jpg"},
         nullptr,
         {L"1.26.0.700\\*"}},
        {"an installation with a record",
         {L"1.26.0.700\\Kestrano.exe", L"Photos\\class.jpg"},
         "1.26.0.700\\*\r\nremoved.dll\r\n..\\outside.txt\r\n",
         {L"1.26.0.700\\*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring folder = MakeScratchDir(L"record") + L"\\";
        for (const std::wstring& file : c.before) {
            const std::wstring path = folder + file;
            std::wstring parent = path.substr(0, path.rfind(L'\\'));
            CreateFolderPath(parent.c_str());
            ASSERT_TRUE(WriteText(path, "before"));
        }
        if (c.earlierRecord) {
            ASSERT_TRUE(WriteText(folder + kInstalledFilesListName, c.earlierRecord));
        }

        ScopedTestLog log(L"record-log");
        const bool recorded = RecordInstalledFiles(folder, ArchiveSource::File(archive.c_str()));
        std::string logText;
        for (const std::string& message : log.Messages()) logText += message + "\n";
        ASSERT_TRUE(recorded) << logText;

        std::vector<ListedPath> listed;
        ASSERT_TRUE(ReadInstalledFilesList(folder + kInstalledFilesListName, listed));
        std::set<std::wstring> lines;
        for (const ListedPath& entry : listed) lines.insert(ListLineOf(entry));
        std::set<std::wstring> expected = {L"1.27.0.786\\", L"1.27.0.786\\html\\", L"1.27.0.786\\html\\css\\",
                                           L"1.27.0.786\\res\\", L"1.27.0.786\\html\\css\\site.css",
                                           L"1.27.0.786\\html\\index.html", L"1.27.0.786\\res\\empty.dat",
                                           L"1.27.0.786\\res\\big.bin", L"1.27.0.786\\res\\readonly.dat",
                                           L"Launch.txt"};
        expected.insert(c.alsoListed.begin(), c.alsoListed.end());
        EXPECT_EQ(lines, expected) << logText;
    }
}

// The install folder and every folder on the way to it, on every road: a
// folder others may change anywhere on the way refuses it, and nothing is
// made there; a drive root holds it; the folders the removal refuses are no
// install folders.
TEST(InstallTarget, EveryFolderOnTheWayIsAdministratorsOnly) {
    const std::wstring scratch = MakeScratchDir(L"install-target");
    const std::wstring open = scratch + L"\\Open";
    ASSERT_TRUE(CreateDirectoryW(open.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((open + L"\\Apps").c_str(), nullptr));
    LetEveryoneChange(open);
    const bool openShows = FolderLetsOthersChangeTheWay(CheckedFolder::Open(open, READ_CONTROL));
    ASSERT_TRUE(CreateDirectoryW((scratch + L"\\target").c_str(), nullptr));
    ASSERT_TRUE(MakeFolderLink(scratch + L"\\link", scratch + L"\\target"));
    wchar_t windows[MAX_PATH] = {}, programFiles[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILESX86, FALSE);
    const std::wstring rootFolder = L"C:\\KestranoTarget" + std::to_wstring(GetCurrentProcessId());

    struct Case {
        const char* what;
        std::wstring folder;
        FolderCheck check;
        bool needsWineToShowAccess;
        std::wstring mustNotExist;
    } cases[] = {
        {"a new folder below the scratch folder", scratch + L"\\Apps\\Kestrano", FolderCheck::Accepted, false, L""},
        {"a new folder in a folder everyone may change", open + L"\\Kestrano", FolderCheck::NotAdminOnly, true,
         open + L"\\Kestrano"},
        {"two levels below it", open + L"\\Apps\\Kestrano", FolderCheck::NotAdminOnly, true,
         open + L"\\Apps\\Kestrano"},
        {"that folder itself", open, FolderCheck::NotAdminOnly, true, L""},
        {"through a link on the way", scratch + L"\\link\\Kestrano", FolderCheck::NotAdminOnly, false,
         scratch + L"\\target\\Kestrano"},
        {"a link itself", scratch + L"\\link", FolderCheck::NotAdminOnly, false, L""},
        {"a new folder at a drive's root", rootFolder + L"\\", FolderCheck::Accepted, false, L""},
        {"a drive root", L"C:\\", FolderCheck::Protected, false, L""},
        {"the Windows folder", windows, FolderCheck::Protected, false, L""},
        {"below the Windows folder", std::wstring(windows) + L"\\Kestrano", FolderCheck::Protected, false,
         std::wstring(windows) + L"\\Kestrano"},
        {"Program Files itself", programFiles, FolderCheck::Protected, false, L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsWineToShowAccess && !openShows) continue;
        InstallTarget target;
        EXPECT_EQ(target.Prepare(c.folder, false), c.check);
        EXPECT_EQ(target.Held(), c.check == FolderCheck::Accepted);
        if (!c.mustNotExist.empty()) {
            EXPECT_FALSE(FolderExists(c.mustNotExist));
        }
        if (target.Held()) {
            EXPECT_TRUE(IsSameFolder(target.Path(), c.folder));
            EXPECT_EQ(target.Path().back(), L'\\');
            EXPECT_TRUE(target.Parent());
        }
    }
    RemoveFolderAt(rootFolder);
    if (!openShows) GTEST_SKIP() << "Wine does not show the folder everyone may change as such";
}

// Another spelling of the same folder (case, a trailing "\.", a short name)
// is the same install folder: its real place is what the registration names.
TEST(InstallTarget, OneFolderWhateverItsSpelling) {
    const std::wstring scratch = MakeScratchDir(L"install-spelling");
    const std::wstring folder = scratch + L"\\Class Room Apps";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = {};
    const bool hasShort = GetShortPathNameW(folder.c_str(), shortName, MAX_PATH) && wcscmp(shortName, folder.c_str()) != 0;
    std::vector<std::wstring> spellings = {folder, folder + L"\\", folder + L"\\.", scratch + L"\\CLASS ROOM APPS"};
    if (hasShort) spellings.push_back(shortName);
    for (const std::wstring& spelling : spellings) {
        SCOPED_TRACE(WideToUtf8(spelling));
        InstallTarget target;
        ASSERT_EQ(target.Prepare(spelling, false), FolderCheck::Accepted);
        EXPECT_TRUE(SamePath(target.Path(), folder + L"\\")) << WideToUtf8(target.Path());
    }
}

// Clearing the logs folder keeps the programs' own newest logs (what an
// administrator reads after a deployment) and nothing else.
TEST(LogsClearing, KeepsTheProgramsOwnNewestLogs) {
    std::vector<LogsFolderEntry> entries;
    for (int run = 0; run < 14; ++run)
        entries.push_back({(run % 2 ? L"KestranoSetup_" : L"KestranoUninstall_") + std::to_wstring(run) + L"_1.log",
                           true, static_cast<unsigned long long>(100 + run)});
    entries.push_back({L"client.log", true, 999});
    entries.push_back({L"KestranoSetup_old.log", false, 998});  // a folder of that name
    entries.push_back({L"KestranoSetup_1_2.txt", true, 997});
    const std::vector<std::wstring> removed = LogsFolderEntriesToRemove(entries);
    const std::set<std::wstring> gone(removed.begin(), removed.end());
    EXPECT_EQ(gone.size(), 4u + 3u);
    for (const wchar_t* name : {L"client.log", L"KestranoSetup_old.log", L"KestranoSetup_1_2.txt"})
        EXPECT_EQ(gone.count(name), 1u) << WideToUtf8(name);
    for (int run = 0; run < 4; ++run)
        EXPECT_EQ(gone.count((run % 2 ? L"KestranoSetup_" : L"KestranoUninstall_") + std::to_wstring(run) + L"_1.log"),
                  1u)
            << run;
    EXPECT_TRUE(IsProgramLogName(L"kestranosetup_12_34.LOG"));
    EXPECT_FALSE(IsProgramLogName(L"KestranoSetup.log.exe"));
}

// The free space an installation needs is the payload's own size (with room
// for its clusters and folders), never less than 50 MiB: a drive with less is
// refused before anything is made, and the log names both figures.
TEST(InstallFolder, FreeSpaceNeededIsThePayloadsOwn) {
    CKVInstallMgr probe;
    const ULONGLONG needed = probe.NeededFreeBytes();
    EXPECT_GE(needed, 50ull << 20);
    const ULONGLONG neededMB = (needed + (1ull << 20) - 1) >> 20;
    const std::wstring scratch = MakeScratchDir(L"free-space");
    const struct {
        const char* what;
        ULONGLONG freeMB;
        FolderCheck check;
    } cases[] = {
        {"a megabyte short", neededMB - 1, FolderCheck::NoSpace},
        {"just enough", neededMB, FolderCheck::Accepted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CKVInstallMgr manager;
        manager.SetDriveQueriesForTesting(StagedDrives({{L"C:\\", {DRIVE_FIXED, c.freeMB, true}}}));
        ScopedTestLog log(L"free-space");
        const std::wstring folder = scratch + L"\\" + std::to_wstring(c.freeMB) + L"\\Kestrano";
        EXPECT_EQ(CheckInstallFolder(folder, manager), c.check);
        if (c.check == FolderCheck::NoSpace) {
            EXPECT_TRUE(HasMessageContaining(log.Messages(), std::to_string(needed) + " bytes needed"));
            EXPECT_FALSE(FolderExists(folder));
        }
    }
}
