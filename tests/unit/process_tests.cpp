// Finding and ending the client's processes and telling its updater how a
// silent installation ended, on real processes: copies of the sample client
// programs started from scratch folders.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <cwctype>
#include <string>
#include <vector>

#include "foundation/processes.h"
#include "foundation/removal.h"
#include "process_guard.h"
#include "test_files.h"
#include "test_paths.h"
#include "test_log.h"
#include "test_processes.h"
#include "test_files.h"

namespace {

constexpr DWORD kStartTimeoutMs = 20000;
constexpr wchar_t kMainWindowClass[] = L"Kestrano_UIMainFrame";
constexpr wchar_t kLoginWindowClass[] = L"Kestrano_LoginWindow";
constexpr wchar_t kUpdaterTitle[] = L"Kestrano_Update_MainWindow";

// Whether the process shows up in a process snapshot, which is what the functions walk.
bool InSnapshot(DWORD processId) {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        if (entry.th32ProcessID == processId) return true;
    return false;
}

bool OwnsWindowOfClass(DWORD processId, const wchar_t* className) {
    return FindWindowOf(processId, [&](HWND window) { return WindowClass(window) == className; }) != nullptr;
}

// The process has already ended, with the exit code that the termination gives.
::testing::AssertionResult EndedByTermination(const StartedProcess& process) {
    DWORD exitCode = 99;
    if (!WaitForExit(process, 0, &exitCode)) return ::testing::AssertionFailure() << "still running";
    if (exitCode != 0) return ::testing::AssertionFailure() << "exit code " << exitCode;
    return ::testing::AssertionSuccess();
}

std::wstring Upper(std::wstring text) {
    for (wchar_t& c : text) c = towupper(c);
    return text;
}

bool StillRunning(const StartedProcess& process) {
    return process.process && !WaitForExit(process, 0);
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override {
        clients_ = SampleClientsDir();
        ASSERT_FALSE(clients_.empty()) << "KESTRANO_CLIENTS_DIR is not set";
        scratch_ = MakeScratchDir(L"processes");
    }
    void TearDown() override { RemoveFolderAt(scratch_, kRemoveFilesAndFolders); }

    std::wstring Sample(const std::wstring& exeName) const { return clients_ + L"\\" + exeName; }

    // A copy of a sample program in a folder of the scratch folder (made with
    // its parents), under a name of our choice.
    std::wstring CopySample(const std::wstring& sampleName, const std::wstring& folder, const std::wstring& copyName) {
        std::wstring dir = scratch_ + L"\\" + folder;
        for (size_t slash = folder.find(L'\\'); slash != std::wstring::npos; slash = folder.find(L'\\', slash + 1))
            CreateDirectoryW((scratch_ + L"\\" + folder.substr(0, slash)).c_str(), nullptr);
        CreateDirectoryW(dir.c_str(), nullptr);
        std::wstring copy = dir + L"\\" + copyName;
        EXPECT_TRUE(CopyFileW(Sample(sampleName).c_str(), copy.c_str(), FALSE)) << WideToUtf8(copy);
        return copy;
    }

    // Starts a program and waits until the process snapshot lists it.
    StartedProcess& StartListed(ProcessGuard& guard, const std::wstring& program, const std::wstring& arguments = {}) {
        StartedProcess& started = guard.Start(program, arguments);
        EXPECT_TRUE(started.process) << "could not start " << WideToUtf8(program);
        EXPECT_TRUE(WaitUntil([&] { return InSnapshot(started.processId); }, kStartTimeoutMs));
        return started;
    }

    std::wstring clients_;
    std::wstring scratch_;
};

TEST_F(ProcessTest, IsProcessRunningComparesTheWholeExecutableNameIgnoringCase) {
    // A name of its own, so that no other program in the prefix can answer for it.
    std::wstring companion = CopySample(L"Report.exe", L"companion", L"KstProbeCompanion.exe");
    ProcessGuard guard;
    StartedProcess& running = StartListed(guard, companion);
    ASSERT_FALSE(HasFailure());

    struct Case {
        std::wstring name;
        bool running;
    };
    const Case cases[] = {
        {L"KstProbeCompanion.exe", true},
        {L"kstprobecompanion.EXE", true},
        {L"KSTPROBECOMPANION.EXE", true},
        {L"KstProbeCompanion", false},
        {L"ProbeCompanion.exe", false},
        {L"KstProbeCompanion.exe.old", false},
        {companion, false},  // the snapshot names the file without its folder
        {L"KstNothingRunsUnderThisName.exe", false},
        {L"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsProcessRunning(c.name.c_str()), c.running) << WideToUtf8(c.name);

    EndProcess(running);
    // Under load Wine may list a process for a moment after it was ended.
    EXPECT_TRUE(WaitUntil([] { return !IsProcessRunning(L"KstProbeCompanion.exe"); }, kStartTimeoutMs))
        << "an ended process no longer counts";
}

// A process id taken from a snapshot is checked again once the process is
// open: the process must still carry the listed program name and must have
// started before the snapshot, since by then the id may belong to another
// program that started later.
TEST_F(ProcessTest, ProcessOpenedByIdMustStillBeTheOneListed) {
    std::wstring companion = CopySample(L"Report.exe", L"listed", L"KstProbeListed.exe");
    FILETIME beforeStart{}, now{};
    GetSystemTimeAsFileTime(&beforeStart);
    // The process starts on a later clock tick than the one noted.
    do GetSystemTimeAsFileTime(&now);
    while (CompareFileTime(&now, &beforeStart) <= 0);
    ProcessGuard guard;
    StartedProcess& running = StartListed(guard, companion);
    ASSERT_FALSE(HasFailure());
    FILETIME afterStart{};
    GetSystemTimeAsFileTime(&afterStart);

    struct Case {
        const char* what;
        const wchar_t* listedName;
        FILETIME listedAt;
        bool opened;
    } cases[] = {
        {"the listed process", L"KstProbeListed.exe", afterStart, true},
        {"the name in another case", L"kstprobelisted.EXE", afterStart, true},
        {"an id listed under another name", L"Kestrano.exe", afterStart, false},
        {"an id listed before this process started", L"KstProbeListed.exe", beforeStart, false},
    };
    for (const Case& c : cases) {
        UniqueHandle process = OpenListedProcess(running.processId, c.listedName, c.listedAt, SYNCHRONIZE);
        EXPECT_EQ(process.Valid(), c.opened) << c.what;
    }
    EXPECT_TRUE(StillRunning(running));
}

TEST_F(ProcessTest, KillProcessByNameEndsEveryProcessOfThatNameAndNoOther) {
    std::wstring clientOne = CopySample(L"Kestrano.exe", L"one", L"Kestrano.exe");
    std::wstring clientTwo = CopySample(L"Kestrano.exe", L"two", L"Kestrano.exe");
    std::wstring bystander = CopySample(L"Report.exe", L"bystander", L"KstProbeBystander.exe");
    ProcessGuard guard;
    StartedProcess& first = StartListed(guard, clientOne, L"/nowindow");
    StartedProcess& second = StartListed(guard, clientTwo, L"/nowindow");
    StartedProcess& third = StartListed(guard, clientTwo);
    StartedProcess& other = StartListed(guard, bystander);
    ASSERT_FALSE(HasFailure());

    KillProcessByName(L"kestrano.EXE", {});
    // The client's own name is ended wherever its program lies. The function waits for each process it ends: all are gone when it returns.
    EXPECT_TRUE(EndedByTermination(first));
    EXPECT_TRUE(EndedByTermination(second));
    EXPECT_TRUE(EndedByTermination(third));
    EXPECT_TRUE(StillRunning(other));
    EXPECT_FALSE(IsProcessRunning(L"Kestrano.exe"));
}

TEST_F(ProcessTest, KillMainClientEndsOnlyTheClientThatOwnsItsWindow) {
    struct Case {
        const wchar_t* switches;
        const wchar_t* windowClass;
        const wchar_t* exeName;
    };
    const Case cases[] = {
        {L"", kMainWindowClass, L"Kestrano.exe"},
        {L"/login", kLoginWindowClass, L"Kestrano.exe"},
        {L"", kMainWindowClass, L"KESTRANO.exe"},  // the name differs from the client's only in case
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(std::wstring(c.exeName) + L" " + c.switches));
        ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "another client window is open in this prefix";
        ASSERT_EQ(FindWindowW(kLoginWindowClass, nullptr), nullptr) << "another client window is open in this prefix";
        std::wstring suffix = std::to_wstring(index++);
        std::wstring windowless = CopySample(L"Kestrano.exe", L"windowless" + suffix, L"Kestrano.exe");
        std::wstring windowed = CopySample(L"Kestrano.exe", L"windowed" + suffix, c.exeName);
        ProcessGuard guard;
        StartedProcess& plain = StartListed(guard, windowless, L"/nowindow");
        StartedProcess& client = StartListed(guard, windowed, c.switches);
        ASSERT_FALSE(HasFailure());
        ASSERT_TRUE(WaitUntil([&] { return OwnsWindowOfClass(client.processId, c.windowClass); }, kStartTimeoutMs))
            << "the client's window did not appear";

        KillMainClient();
        EXPECT_TRUE(EndedByTermination(client));
        EXPECT_TRUE(StillRunning(plain)) << "a client that owns no window is left for the name list";

        KillProcessByName(L"Kestrano.exe", {});
        EXPECT_TRUE(EndedByTermination(plain));
    }
}

// Names like "Update.exe" are common: another product's program of that name
// is ended only when it lies inside an install folder of the client.
TEST_F(ProcessTest, KillProcessByNameEndsOtherNamesOnlyInsideTheInstallFolders) {
    struct Case {
        const char* what;
        std::vector<std::wstring> folders;
        bool endsInstalled;
    };
    const std::wstring install = scratch_ + L"\\install";
    const Case cases[] = {
        {"the install folder with its backslash", {install + L"\\"}, true},
        {"the install folder in other letter case, among others", {L"", scratch_ + L"\\nothing", Upper(install)}, true},
        {"other folders only", {scratch_ + L"\\nothing", scratch_ + L"\\inst"}, false},
        {"no install folder", {}, false},
        {"an empty folder", {L""}, false},
        {"a drive root is no install folder", {L"C:\\", scratch_.substr(0, 2)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessGuard guard;
        StartedProcess& installed = StartListed(guard, CopySample(L"Report.exe", L"install\\1.27.0.786", L"Update.exe"));
        StartedProcess& atRoot = StartListed(guard, CopySample(L"Report.exe", L"install", L"Update.exe"));
        // A sibling whose name merely begins like the install folder.
        StartedProcess& sibling = StartListed(guard, CopySample(L"Report.exe", L"install-other", L"Update.exe"));
        StartedProcess& elsewhere = StartListed(guard, CopySample(L"Report.exe", L"other\\Updater", L"UPDATE.exe"));
        ASSERT_FALSE(HasFailure());

        KillProcessByName(L"Update.exe", c.folders);
        if (c.endsInstalled) {
            EXPECT_TRUE(EndedByTermination(installed));
            EXPECT_TRUE(EndedByTermination(atRoot));
        } else {
            EXPECT_TRUE(StillRunning(installed));
            EXPECT_TRUE(StillRunning(atRoot));
        }
        EXPECT_TRUE(StillRunning(sibling));
        EXPECT_TRUE(StillRunning(elsewhere));
    }
}

TEST_F(ProcessTest, IsPathInsideFolderComparesWholeFoldersIgnoringCase) {
    struct Case {
        const wchar_t* path;
        const wchar_t* folder;
        bool inside;
    };
    const Case cases[] = {
        {L"C:\\Apps\\Kestrano\\Update.exe", L"C:\\Apps\\Kestrano\\", true},
        {L"C:\\Apps\\Kestrano\\1.27.0.786\\Report.exe", L"c:/apps/KESTRANO", true},
        {L"C:\\Apps\\Kestrano\\..\\Other\\Update.exe", L"C:\\Apps\\Kestrano", false},
        {L"C:\\Apps\\KestranoOld\\Update.exe", L"C:\\Apps\\Kestrano", false},
        {L"C:\\Apps\\Kestrano", L"C:\\Apps\\Kestrano\\", false},
        {L"C:\\Apps\\Kestrano\\Update.exe", L"", false},
        {L"", L"C:\\Apps\\Kestrano", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPathInsideFolder(c.path, c.folder), c.inside) << WideToUtf8(c.path) << " in " << WideToUtf8(c.folder);
}

TEST_F(ProcessTest, StopClientEndsTheClientAndItsCompanionsButNoProgramElsewhere) {
    ASSERT_EQ(FindWindowW(kMainWindowClass, nullptr), nullptr) << "another client window is open in this prefix";
    const std::wstring install = scratch_ + L"\\install";
    const std::wstring version = L"install\\1.27.0.786";
    ProcessGuard guard;
    std::vector<StartedProcess*> listed;
    listed.push_back(&StartListed(guard, CopySample(L"Launch.exe", L"install", L"Launch.exe"),
                                  L"/record=\"" + scratch_ + L"\\launch.txt\""));
    listed.push_back(&StartListed(guard, CopySample(L"Update.exe", version, L"Update.exe"),
                                  L"/result=\"" + scratch_ + L"\\update.txt\""));
    // The client itself is ended wherever it runs from.
    listed.push_back(&StartListed(guard, Sample(L"Kestrano.exe")));
    listed.push_back(&StartListed(guard, Sample(L"Kestrano.exe"), L"/nowindow"));
    for (const wchar_t* companion : {L"Report.exe", L"HallkitMedia.exe", L"PxScreenRec.exe", L"rdwk34.exe",
                                     L"HallkitScreenShare.exe", L"Hallkit_Vast.exe"})
        listed.push_back(&StartListed(guard, CopySample(L"Report.exe", version, companion)));
    std::vector<StartedProcess*> others;
    others.push_back(&StartListed(guard, CopySample(L"Report.exe", L"bystander", L"KstProbeBystander.exe")));
    // Another product's programs that share the companions' names.
    for (const wchar_t* name : {L"Update.exe", L"Launch.exe", L"Report.exe"})
        others.push_back(&StartListed(guard, CopySample(L"Report.exe", L"other-product", name)));
    ASSERT_FALSE(HasFailure());

    StopClient({L"", install + L"\\"});
    for (StartedProcess* process : listed) EXPECT_TRUE(EndedByTermination(*process)) << "process " << process->processId;
    for (StartedProcess* process : others) EXPECT_TRUE(StillRunning(*process)) << "process " << process->processId;
}

TEST_F(ProcessTest, NotifyUpdaterPostsTheResultToTheUpdaterWindow) {
    ASSERT_EQ(FindWindowW(nullptr, kUpdaterTitle), nullptr) << "another updater is open in this prefix";
    std::wstring resultFile = scratch_ + L"\\result.txt";
    ProcessGuard guard;
    guard.Start(Sample(L"Update.exe"), L"/result=\"" + resultFile + L"\"");
    ASSERT_TRUE(WaitUntil([&] { return ReadLines(resultFile).size() == 1; }, kStartTimeoutMs));
    ASSERT_EQ(ReadLines(resultFile), std::vector<std::string>{"ready"});

    UINT message = RegisterUpdaterResultMessage();
    ASSERT_NE(message, 0u);
    NotifyUpdater(message, true);
    ASSERT_TRUE(WaitUntil([&] { return ReadLines(resultFile).size() == 2; }, kStartTimeoutMs));
    NotifyUpdater(message, false);
    ASSERT_TRUE(WaitUntil([&] { return ReadLines(resultFile).size() == 3; }, kStartTimeoutMs));
    EXPECT_EQ(ReadLines(resultFile), (std::vector<std::string>{"ready", "result=1", "result=0"}));
}

// A window of this process whose class name is the updater's title: the
// updater is found by its title, so this window must receive nothing.
class DecoyWindow {
public:
    explicit DecoyWindow(UINT watched) {
        watched_ = watched;
        received_ = 0;
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kUpdaterTitle;
        RegisterClassW(&windowClass);
        window_ = CreateWindowExW(0, kUpdaterTitle, L"Not the updater", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                                  windowClass.hInstance, nullptr);
    }
    ~DecoyWindow() {
        if (window_) DestroyWindow(window_);
        UnregisterClassW(kUpdaterTitle, GetModuleHandleW(nullptr));
    }
    DecoyWindow(const DecoyWindow&) = delete;
    DecoyWindow& operator=(const DecoyWindow&) = delete;

    HWND Get() const { return window_; }
    // Handles what has been posted to this thread for a while; how many watched messages arrived.
    int Received(DWORD pumpMs) const {
        DWORD start = GetTickCount();
        do {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
            Sleep(20);
        } while (GetTickCount() - start < pumpMs);
        return received_;
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        if (msg == watched_ && watched_ != 0) ++received_;
        return DefWindowProcW(window, msg, wParam, lParam);
    }
    static inline UINT watched_ = 0;
    static inline int received_ = 0;
    HWND window_ = nullptr;
};

TEST_F(ProcessTest, NotifyUpdaterWithoutUpdaterWindowDoesNothing) {
    ASSERT_EQ(FindWindowW(nullptr, kUpdaterTitle), nullptr) << "another updater is open in this prefix";
    UINT message = RegisterUpdaterResultMessage();
    DecoyWindow decoy(message);
    ASSERT_NE(decoy.Get(), nullptr);

    NotifyUpdater(message, true);
    NotifyUpdater(message, false);
    EXPECT_EQ(decoy.Received(300), 0);
}

}  // namespace

// Whether Windows can name the started program's file yet: a process just
// listed may not have it (seen under Wine), and the client's programs other
// than "Kestrano.exe" are only known by where that file lies.
bool ImageKnown(const StartedProcess& started) {
    wchar_t image[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return QueryFullProcessImageNameW(started.process.Get(), 0, image, &size) && size > 0;
}

// What "/nokill" counts as a running client is what the installation would
// end: the termination list's programs inside the install folders, and
// "Kestrano.exe" wherever it runs from; another product's "Launch.exe" or
// "Update.exe" elsewhere is none.
TEST_F(ProcessTest, FindRunningClientProcessCountsWhatStopClientWouldEnd) {
    const std::wstring install = scratch_ + L"\\install";
    struct Case {
        const char* what;
        std::wstring sample, folder, name;
        bool found;
    };
    const Case cases[] = {
        {"another product's launcher", L"Launch.exe", L"Other Vendor", L"Launch.exe", false},
        {"another product's updater", L"Update.exe", L"Other Vendor", L"Update.exe", false},
        {"a program of another name in the install folder", L"Report.exe", L"install", L"KstProbeOther.exe", false},
        {"the launcher in the install folder", L"Launch.exe", L"install", L"Launch.exe", true},
        {"a companion in the version folder", L"Report.exe", L"install\\1.27.0.786", L"HallkitMedia.exe", true},
        {"the client anywhere", L"Kestrano.exe", L"Other Vendor", L"Kestrano.exe", true},
    };
    EXPECT_FALSE(FindRunningClientProcess({install + L"\\"})) << "a client program runs before the test";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessGuard guard;
        StartedProcess& started = StartListed(guard, CopySample(c.sample, c.folder, c.name));
        ASSERT_TRUE(WaitUntil([&] { return ImageKnown(started); }, kStartTimeoutMs));
        ASSERT_FALSE(HasFailure());
        const std::optional<RunningProcess> found = FindRunningClientProcess({L"", install + L"\\"});
        EXPECT_EQ(found.has_value(), c.found);
        if (found && c.found) {
            EXPECT_EQ(found->processId, started.processId);
            EXPECT_EQ(Upper(found->exeName), Upper(c.name));
        }
        EXPECT_TRUE(StillRunning(started)) << "finding is no ending";
    }
}

// Each process the termination ends is named in the log with its process id
// and session, for the administrator who reads why a client closed.
TEST_F(ProcessTest, EveryEndedProcessIsLoggedWithItsIdAndSession) {
    const std::wstring install = scratch_ + L"\\install";
    ProcessGuard guard;
    StartedProcess& launcher = StartListed(guard, CopySample(L"Launch.exe", L"install", L"Launch.exe"),
                                           L"/record=\"" + scratch_ + L"\\launch.txt\"");
    StartedProcess& other = StartListed(guard, CopySample(L"Launch.exe", L"Other Vendor", L"Launch.exe"),
                                        L"/record=\"" + scratch_ + L"\\other.txt\"");
    ASSERT_TRUE(WaitUntil([&] { return ImageKnown(launcher) && ImageKnown(other); }, kStartTimeoutMs));
    ASSERT_FALSE(HasFailure());
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(launcher.processId, &session));
    std::vector<std::string> messages;
    {
        ScopedTestLog log(L"ended-processes");
        KillProcessByName(L"Launch.exe", {install});
        messages = log.Messages();
    }
    EXPECT_TRUE(EndedByTermination(launcher));
    EXPECT_TRUE(StillRunning(other));
    EXPECT_TRUE(HasMessage(messages, "ended Launch.exe, process id " + std::to_string(launcher.processId) +
                                         ", session " + std::to_string(session)));
    EXPECT_FALSE(HasMessageStartingWith(messages, "ended Launch.exe, process id " + std::to_string(other.processId) + ","));
}
