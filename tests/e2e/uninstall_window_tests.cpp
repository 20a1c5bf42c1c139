// The uninstaller as a user meets it: the client installed silently through
// its updater, then the uninstaller started the way Windows starts it from the
// uninstall entry's "UninstallString", Continue pressed with a real mouse
// click or real keys (input_server.py) or through a screen reader's call, and
// the machine checked afterwards: what is gone and what stays. Pages are told
// apart by what the screen shows; screenshots of every page go to the build
// tree's screenshots folder.
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/exit_codes.h"
#include "foundation/handles.h"
#include "foundation/log_clock.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "high_contrast_scheme.h"
#include "installed_state.h"
#include "log_reader.h"
#include "machine_state.h"
#include "real_input.h"
#include "screen_reader.h"
#include "setup_runner.h"
#include "shell_links.h"
#include "test_files.h"
#include "test_log.h"
#include "expected_dpi.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

constexpr wchar_t kAppPaths[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\";
constexpr DWORD kWindowTimeoutMs = 30000;

bool Chinese() { return IsChineseUI(); }

// Where the window's parts are, in the skin's 96-DPI window coordinates;
// the colour points show a picture's colour beside any text or mark on it.
constexpr POINT kContinue = {300, 324};
// Continue's picture beside its text (the Chinese text with its mnemonic reaches the centre).
constexpr POINT kContinueColour = {262, 324};
constexpr POINT kClose = {464, 15};
constexpr POINT kCancel = {180, 324};
constexpr POINT kFlyingMark = {396, 82};
constexpr POINT kSuccessBadge = {246, 80};
// A point no control covers: the background picture's (in high contrast the window colour's).
constexpr POINT kBlank = {20, 100};

std::string Describe(COLORREF c) {
    char text[32];
    snprintf(text, sizeof(text), "rgb(%d,%d,%d)", GetRValue(c), GetGValue(c), GetBValue(c));
    return text;
}

std::wstring ReadText(HKEY root, const std::wstring& key, const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof(value) - sizeof(wchar_t);
    if (GetRegistryValue(root, key.c_str(), name, nullptr, value, &size) != ERROR_SUCCESS) return std::wstring();
    return value;
}

void SetText(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& text) {
    ASSERT_EQ(SetRegistryValue(root, key.c_str(), name, REG_SZ, text.c_str(),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))),
              ERROR_SUCCESS);
}

// The autostart key the client may have written, in the 32-bit view (under
// "WOW6432Node" on 64-bit Windows).
std::wstring AutostartKey() {
    return L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano";
}

// The client as its updater installs it, and what a windowed installation
// and the client itself add: the URL protocol, the autostart key, the
// client's own key.
void InstallTheClient() {
    UpdaterRun run = RunSilentInstallThroughUpdater(L"updater");
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(ReadLines(run.recordFile), (std::vector<std::string>{"ready", "result=1", "exit=0"}));
    const std::wstring launcher = DefaultInstallFolder() + L"Launch.exe";
    SetText(HKEY_LOCAL_MACHINE, kUrlProtocolKey, nullptr, L"Enter Class Room Protocol");
    SetText(HKEY_LOCAL_MACHINE, kUrlProtocolKey, L"URL Protocol", L"");
    SetText(HKEY_LOCAL_MACHINE, std::wstring(kUrlProtocolKey) + L"\\shell\\open\\command", nullptr,
            L"\"" + launcher + L"\" /shellopen=\"%1\"");
    SetText(HKEY_LOCAL_MACHINE, AutostartKey(), L"Kestrano", launcher);
    SetText(HKEY_CURRENT_USER, L"Software\\Kestrano", L"user", L"1");
}

// The newest of the uninstaller's logs in the logs folder.
std::wstring UninstallLog() {
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((GetLogsDir(true) + L"KestranoUninstall_*.log").c_str(), &entry));
    if (!search.Valid()) return std::wstring();
    return GetLogsDir(true) + entry.cFileName;
}

// Now, as the log's lines show their time: "YYYY-MM-DD hh:mm:ss.mmm".
std::string LogTimeNow() {
    LogTime t = ToLogTime(CurrentUnixMilliseconds());
    char text[32];
    snprintf(text, sizeof(text), "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
             t.second, t.millisecond);
    return text;
}

// The time of the log line whose message is given; empty when there is none.
std::string LogTimeOf(const std::wstring& log, const std::string& message) {
    for (const std::string& line : ReadLogLines(log)) {
        if (LogMessageOf(line) == message && line.size() > 24) return line.substr(1, 23);
    }
    return std::string();
}

// The program file of a running process; empty when it cannot be read.
std::wstring ProgramOf(DWORD processId) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return std::wstring();
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!QueryFullProcessImageNameW(process.Get(), 0, path, &size)) return std::wstring();
    return path;
}

// The uninstaller window of a process other than the one given, once shown.
DWORD OtherUninstallerWindowProcess(DWORD startedId, DWORD timeoutMs) {
    DWORD owner = 0;
    WaitUntil(
        [&] {
            for (HWND window = FindWindowExW(nullptr, nullptr, L"UIKVUnInstallMainFrame", nullptr); window;
                 window = FindWindowExW(nullptr, window, L"UIKVUnInstallMainFrame", nullptr)) {
                GetWindowThreadProcessId(window, &owner);
                if (owner != startedId && IsWindowVisible(window)) return true;
            }
            owner = 0;
            return false;
        },
        timeoutMs);
    return owner;
}

// The first message box of any process whose text is the given one, or null.
HWND MessageBoxWithText(const std::wstring& text) {
    for (HWND box = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); box;
         box = FindWindowExW(nullptr, box, L"#32770", nullptr)) {
        if (MessageBoxText(box) == text) return box;
    }
    return nullptr;
}

// The uninstaller started from the uninstall entry, as Windows starts it:
// "UninstallString" is the whole command line (with arguments added, where a
// deployment tool would add them). The program copies itself out of the
// install folder and the copy shows the window; the program started waits
// for it.
class Uninstaller {
public:
    void Start(const std::wstring& arguments = L"") {
        commandLine_ = ReadText(HKEY_LOCAL_MACHINE, kUninstallKey, L"UninstallString");
        ASSERT_EQ(commandLine_, L"\"" + DefaultInstallFolder() + L"uninst.exe\"");
        if (!arguments.empty()) commandLine_ += L" " + arguments;
        if (HighContrastRun()) {
            ASSERT_TRUE(SetHighContrastScheme());
        }
        std::wstring mutableLine = commandLine_;
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION info{};
        ASSERT_TRUE(CreateProcessW(nullptr, &mutableLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                   &info))
            << GetLastError();
        CloseHandle(info.hThread);
        process_.process.Reset(info.hProcess);
        process_.processId = info.dwProcessId;
        copyId_ = OtherUninstallerWindowProcess(process_.processId, kWindowTimeoutMs);
        ASSERT_NE(copyId_, 0u) << "no uninstaller window of a private copy";
        copyProgram_ = ProgramOf(copyId_);
        ASSERT_TRUE(screen_.Find(copyId_, L"UIKVUnInstallMainFrame", kWindowTimeoutMs)) << "no uninstaller window";
        // In high contrast the window shows the scheme's window colour where the skin's pictures were.
        if (HighContrastRun()) {
            ASSERT_TRUE(screen_.WaitForPixel(kBlank, IsSchemeWindow, 60000)) << "not in high contrast";
        }
    }
    // The copy that shows the window and does the work.
    DWORD CopyId() const { return copyId_; }
    const std::wstring& CopyProgram() const { return copyProgram_; }
    ~Uninstaller() { EndProcess(process_); }

    HWND Window() const { return screen_.Window(); }
    POINT At(POINT skin) const { return screen_.At(skin); }
    void Click(POINT skin) { ASSERT_TRUE(screen_.Click(skin)) << RealInput::Error(); }
    // Keys by their X names, one after the other, then a moment for the window.
    void Press(const wchar_t* keys) {
        ASSERT_TRUE(RealInput::Keys(keys)) << RealInput::Error();
        Sleep(300);
    }
    void Shot(const wchar_t* page) {
        std::wstring name = std::wstring(L"uninstall_") + page + (HighContrastRun() ? L"_hc" : L"") +
                            (Chinese() ? L"_zh_" : L"_en_") + std::to_wstring(ExpectedDpi());
        EXPECT_TRUE(screen_.Shot(name)) << RealInput::Error();
    }
    SIZE Size() const { return screen_.Size(); }
    bool WaitForPixel(POINT skin, bool (*looksRight)(COLORREF), DWORD timeoutMs) {
        return screen_.WaitForPixel(skin, looksRight, timeoutMs);
    }
    bool Ends(DWORD timeoutMs, DWORD* exitCode) { return WaitForExit(process_, timeoutMs, exitCode); }

private:
    std::wstring commandLine_;
    StartedProcess process_;
    DWORD copyId_ = 0;
    std::wstring copyProgram_;
    OnScreenWindow screen_;
};

// How the user says Continue on the first page.
enum class Confirm {
    Click,
    // Tab goes from Continue (which has the focus) to the close button, to
    // Cancel and round to Continue again, each checked from outside as a
    // screen reader sees it; Enter presses Continue.
    Keys,
};

// The object that has the focus, as a screen reader reads it: its role and name.
std::wstring FocusedName(ScreenReader& reader) {
    auto focus = reader.Focused();
    return focus && focus->Has(STATE_SYSTEM_FOCUSED) ? focus->name : L"(nothing)";
}

// The first page, Continue, the farewell panel, the success page. The
// window's first page is the question or, with a client program running,
// the warning.
void ConfirmAndWatch(Uninstaller& uninstaller, const wchar_t* firstPage, Confirm confirm = Confirm::Click) {
    EXPECT_EQ(WindowTitle(uninstaller.Window()), L"Kestrano_Unistall_MainWindow");
    EXPECT_EQ(uninstaller.Size().cx, Scaled(480));
    EXPECT_EQ(uninstaller.Size().cy, Scaled(360));
    // In high contrast the buttons have the system's button face, and the
    // farewell panel's picture (decoration) is not drawn.
    const bool highContrast = HighContrastRun();
    ASSERT_TRUE(uninstaller.WaitForPixel(kContinueColour, highContrast ? IsSchemeButtonFace : Bluish, 60000))
        << "no Continue button";
    EXPECT_FALSE(Bluish(ScreenPixel(uninstaller.At(kFlyingMark))));
    uninstaller.Shot(firstPage);

    if (confirm == Confirm::Click) {
        uninstaller.Click(kContinue);
    } else {
        const bool chinese = Chinese();
        const std::wstring goOn = chinese ? L"继续" : L"Continue";
        ScreenReader reader;
        ASSERT_TRUE(reader.Attach(uninstaller.Window())) << "the window gives no accessible object";
        // The question: the window is named by it, Continue has the focus and
        // is read with the question.
        ASSERT_TRUE(reader.WaitFor([&] { return FocusedName(reader) == goOn; }, 60000))
            << "focus on " << WideToUtf8(FocusedName(reader));
        EXPECT_EQ(reader.Window().role, ROLE_SYSTEM_DIALOG);
        EXPECT_EQ(reader.Window().name, chinese ? L"岚雀外教卸载程序" : L"Kestrano Uninstallation");
        EXPECT_EQ(reader.Focused()->description,
                  chinese ? L"相伴这么久，真的要说再见了吗?" : L"Do you really want to uninstall?");
        EXPECT_EQ(reader.Focused()->shortcut, L"Alt+C");
        const struct {
            const wchar_t* shot;
            std::wstring focused;
        } steps[] = {{L"keys_close", chinese ? L"关闭" : L"Close"},
                     {L"keys_cancel", chinese ? L"取消" : L"Cancel"},
                     {L"keys_continue", goOn}};
        for (const auto& step : steps) {
            ASSERT_NO_FATAL_FAILURE(uninstaller.Press(L"Tab"));
            ASSERT_TRUE(reader.WaitFor([&] { return FocusedName(reader) == step.focused; }, 60000))
                << "after Tab: focus on " << WideToUtf8(FocusedName(reader)) << ", not " << WideToUtf8(step.focused);
            uninstaller.Shot(step.shot);
        }
        ASSERT_NO_FATAL_FAILURE(uninstaller.Press(L"Return"));
    }
    if (highContrast) {
        ASSERT_TRUE(uninstaller.WaitForPixel(kContinueColour, IsSchemeWindow, 60000)) << "no farewell panel";
    } else {
        ASSERT_TRUE(uninstaller.WaitForPixel(kFlyingMark, Bluish, 60000)) << "no farewell panel";
    }
    Sleep(900);  // the bar has grown to its 64%
    // The panel stays for 3 s; a machine slow enough may already show the success page.
    if (highContrast ? !Greenish(ScreenPixel(uninstaller.At(kSuccessBadge)))
                     : Bluish(ScreenPixel(uninstaller.At(kFlyingMark)))) {
        uninstaller.Shot(L"progress");
    } else {
        std::printf("note: no screenshot of the farewell panel, it had already gone\n");
    }
    if (!uninstaller.WaitForPixel(kSuccessBadge, Greenish, 60000)) {
        uninstaller.Shot(L"no_success");
        FAIL() << "no success page: the badge's place shows " << Describe(ScreenPixel(uninstaller.At(kSuccessBadge)))
               << ", the window is " << (IsWindowVisible(uninstaller.Window()) ? "shown" : "hidden");
    }
    Sleep(200);
    uninstaller.Shot(L"success");
}

// What an uninstallation leaves: no install folder at all (the uninstaller
// worked from a private copy and moved its original out), nothing registered
// that names the removed launcher (the App Paths entries, the URL protocol),
// and (not checked here: Wine keeps no firewall entries) the firewall
// entries; everything else of the client is gone.
MachineState Uninstalled() {
    const std::wstring install = DefaultInstallFolder();
    MachineState state;
    state.present = {GetLogsDir(false)};
    const bool chinese = Chinese();
    state.absent = {install, install + L"uninst.exe", install + L"Launch.exe", install + L"1.27.0.786", StartMenuFolder(), GetConfigIniPath(),
                    CommonDesktop() + (chinese ? L"\\岚雀外教.lnk" : L"\\Kestrano.lnk")};
    state.absentKeys = {{HKEY_LOCAL_MACHINE, kUninstallKey},
                        {HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"Kestrano.exe"},
                        {HKEY_LOCAL_MACHINE, kUrlProtocolKey},
                        {HKEY_LOCAL_MACHINE, std::wstring(kAppPaths) + L"Launch.exe"},
                        {HKEY_LOCAL_MACHINE, AutostartKey()},
                        {HKEY_LOCAL_MACHINE, L"Software\\Kestrano"},
                        {HKEY_CURRENT_USER, L"Software\\Kestrano"}};
    return state;
}

void ExpectUninstalled() {
    ExpectMachineState(Uninstalled());
    EXPECT_FALSE(FolderExists(DefaultInstallFolder()));
    // The setup's logs went with the per-user data; the uninstaller's own log stays.
    EXPECT_EQ(NewestSetupLog(), L"");
    const std::wstring log = UninstallLog();
    ASSERT_FALSE(log.empty()) << "no uninstaller log";
    std::vector<std::string> messages = LogMessages(log);
    std::wstring install = DefaultInstallFolder();
    const std::vector<std::string> steps = {"regedit path=" + WideToUtf8(install),
                                            "KillMainProcess",
                                            "Kill Process end",
                                            "DeleteAppDataFile end",
                                            "DelConfigFile end",
                                            "DelShortcut end",
                                            "CrtRecurseRemoveDirectory end",
                                            "DelRegValue end",
                                            "DelRegValueOld end"};
    size_t next = 0;
    for (const std::string& message : messages) {
        if (next < steps.size() && message == steps[next]) ++next;
    }
    EXPECT_EQ(next, steps.size()) << "log lacks, in order: " << (next < steps.size() ? steps[next] : "");
}

}  // namespace

// The ordinary removal: the question, Continue, the farewell panel, the
// success page, and the window closes by itself.
TEST(UninstallWindow, UserRemovesTheClient) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    Uninstaller uninstaller;
    ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
    ASSERT_NO_FATAL_FAILURE(ConfirmAndWatch(uninstaller, L"confirm"));
    DWORD exitCode = 1;
    ASSERT_TRUE(uninstaller.Ends(30000, &exitCode)) << "the window did not close by itself";
    EXPECT_EQ(exitCode, 0u);
    ExpectUninstalled();
}

// With the client running: the warning, Continue ends the client; the user
// closes the success page while the removal still goes on, and the program
// finishes the removal before it ends.
TEST(UninstallWindow, RunningClientIsEndedAndTheRemovalOutlivesTheWindow) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    StartedProcess client;
    ASSERT_TRUE(
        StartWindowedProgram(DefaultInstallFolder() + L"1.27.0.786\\Kestrano.exe", kClientMainWindowClass, client));

    Uninstaller uninstaller;
    ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
    ASSERT_NO_FATAL_FAILURE(ConfirmAndWatch(uninstaller, L"running"));
    EXPECT_TRUE(WaitForExit(client, 60000)) << "the client still runs";

    // The success page comes after 3 s; the removal, which first waits for
    // the client's programs to end, may still go on when the window goes.
    uninstaller.Click(kClose);
    EXPECT_TRUE(WaitUntil([&] { return !IsWindowVisible(uninstaller.Window()); }, 60000)) << "the window stays";
    const std::string hiddenAt = LogTimeNow();
    const bool removalWentOn = RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey);
    DWORD exitCode = 1;
    ASSERT_TRUE(uninstaller.Ends(30000, &exitCode));
    EXPECT_EQ(exitCode, 0u);
    // Had the program ended with its window, the registry entries would still be there.
    ExpectUninstalled();
    if (removalWentOn) {
        EXPECT_GT(LogTimeOf(UninstallLog(), "DelRegValueOld end"), hiddenAt);
    } else {
        std::printf("note: the removal had already finished when the window was closed\n");
    }
}

// The removal with the keyboard alone: no mouse event at all.
TEST(UninstallWindow, KeyboardAloneRemovesTheClient) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    Uninstaller uninstaller;
    ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
    ASSERT_NO_FATAL_FAILURE(ConfirmAndWatch(uninstaller, L"keys_confirm", Confirm::Keys));
    DWORD exitCode = 1;
    ASSERT_TRUE(uninstaller.Ends(30000, &exitCode)) << "the window did not close by itself";
    EXPECT_EQ(exitCode, 0u);
    ExpectUninstalled();
}

// A screen reader alone, from a process of its own: it reads the question
// page in the user's language, presses Continue through its default action,
// hears the bar move and reads the success page; the window closes by itself
// and the client is gone.
TEST(UninstallWindow, ScreenReaderAloneRemovesTheClient) {
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    Uninstaller uninstaller;
    ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(uninstaller.Window())) << "the window gives no accessible object";
    const bool chinese = Chinese();
    const std::vector<std::pair<LONG, std::wstring>> expected = {
        {ROLE_SYSTEM_STATICTEXT, chinese ? L"相伴这么久，真的要说再见了吗?" : L"Do you really want to uninstall?"},
        {ROLE_SYSTEM_PUSHBUTTON, chinese ? L"取消" : L"Cancel"},
        {ROLE_SYSTEM_PUSHBUTTON, chinese ? L"继续" : L"Continue"},
        {ROLE_SYSTEM_STATICTEXT, chinese ? L"岚雀外教卸载程序" : L"Kestrano Uninstallation"},
        {ROLE_SYSTEM_PUSHBUTTON, chinese ? L"关闭" : L"Close"},
    };
    std::vector<ReadChild> page = reader.ChildrenOnceRead(expected, 60000);
    ASSERT_EQ(page.size(), expected.size()) << DescribeChildren(page);
    for (size_t i = 0; i < page.size(); ++i) {
        EXPECT_EQ(page[i].role, expected[i].first) << DescribeChildren(page);
        EXPECT_EQ(page[i].name, expected[i].second) << DescribeChildren(page);
    }
    const ReadChild& goOn = page[2];
    EXPECT_TRUE(goOn.Has(STATE_SYSTEM_DEFAULT | STATE_SYSTEM_FOCUSABLE));
    EXPECT_EQ(goOn.location.right - goOn.location.left, Scaled(100));

    ASSERT_EQ(reader.DoDefaultAction(goOn), S_OK);
    const std::wstring succeeded = chinese ? L"卸载成功" : L"Uninstallation succeeded!";
    ASSERT_TRUE(reader.WaitFor([&] { return reader.PageShown(succeeded); }, 60000))
        << "no success page: " << DescribeChildren(reader.Children());
    uninstaller.Shot(L"reader_success");
    EXPECT_GE(reader.ValueChanges().size(), 2u) << "the bar's moves were not announced";
    for (const ReadChild& bar : reader.ValueChanges()) {
        EXPECT_EQ(bar.role, ROLE_SYSTEM_PROGRESSBAR);
        EXPECT_EQ(bar.name, chinese ? L"卸载进度" : L"Uninstallation progress");
        EXPECT_TRUE(bar.value.size() >= 2 && bar.value.back() == L'%') << WideToUtf8(bar.value);
    }
    DWORD exitCode = 1;
    ASSERT_TRUE(uninstaller.Ends(30000, &exitCode)) << "the window did not close by itself";
    EXPECT_EQ(exitCode, 0u);
    ExpectUninstalled();
}

// Started from the install folder, the uninstaller works from a private copy
// in a folder of its own beside the install folder (on its drive): the copy
// gets the command line with the install folder added, shows the window and
// holds the single-instance lock, so a second uninstaller started meanwhile
// shows the "already running" message and ends with 1618; the program started
// waits for its copy and ends with its exit code; afterwards neither the
// install folder nor the copy's file is left.
TEST(UninstallWindow, RemovalRunsInAPrivateCopyThatTheOriginalWaitsFor) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    Uninstaller uninstaller;
    ASSERT_NO_FATAL_FAILURE(uninstaller.Start(L"probe \"an argument\""));
    const std::wstring copy = uninstaller.CopyProgram();
    ASSERT_FALSE(copy.empty());
    const std::wstring install = DefaultInstallFolder();
    const std::wstring besideInstall = install.substr(0, install.find_last_of(L'\\', install.size() - 2) + 1);
    EXPECT_TRUE(IsPathInsideFolder(copy, besideInstall)) << WideToUtf8(copy);
    EXPECT_NE(copy.find(besideInstall + L"Kestrano-uninstall-"), std::wstring::npos) << WideToUtf8(copy);
    EXPECT_FALSE(IsPathInsideFolder(copy, DefaultInstallFolder())) << WideToUtf8(copy);

    // A second uninstaller, started the same way, is refused by the first one's copy.
    StartedProcess secondRun = StartProgram(DefaultInstallFolder() + L"uninst.exe", L"");
    ASSERT_TRUE(secondRun.process);
    const std::wstring running = Chinese() ? L"卸载程序已经在运行!" : L"The uninstall program is running!";
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (box = MessageBoxWithText(running)) != nullptr; }, 60000))
        << "no \"already running\" message";
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD secondExit = 1;
    EXPECT_TRUE(WaitForExit(secondRun, 60000, &secondExit));
    EXPECT_EQ(secondExit, static_cast<DWORD>(kExitAlreadyRunning));
    EXPECT_TRUE(IsWindowVisible(uninstaller.Window())) << "the first uninstaller was disturbed";

    ASSERT_NO_FATAL_FAILURE(ConfirmAndWatch(uninstaller, L"confirm"));
    DWORD exitCode = 1;
    ASSERT_TRUE(uninstaller.Ends(60000, &exitCode)) << "the program started did not end after its copy";
    EXPECT_EQ(exitCode, 0u);
    ExpectUninstalled();
    EXPECT_FALSE(FileExists(copy)) << "the copy's file stays";

    // The copy got the command line the program was started with, and the folder.
    std::string header;
    for (const std::string& message : LogMessages(UninstallLog()))
        if (message.find("CommandLine:[") != std::string::npos) header = message;
    EXPECT_NE(header.find("probe \"an argument\""), std::string::npos) << header;
    EXPECT_NE(header.find("/InstallFolder=" + WideToUtf8(DefaultInstallFolder().substr(0, DefaultInstallFolder().size() - 1))),
              std::string::npos)
        << header;
}

// The pages as a screen-reader user meets them with the client running, driven
// by the keyboard alone and read from another process: the warning is an
// alert and the focus waits on Cancel (Continue ends the client); Alt+C
// continues; while the removal runs the window itself has the focus; the
// success page names the window and puts the focus on the close button.
TEST(UninstallWindow, EveryPageSaysWhatItIs) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    StartedProcess client;
    ASSERT_TRUE(
        StartWindowedProgram(DefaultInstallFolder() + L"1.27.0.786\\Kestrano.exe", kClientMainWindowClass, client));
    Uninstaller uninstaller;
    ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(uninstaller.Window())) << "the window gives no accessible object";
    const bool chinese = Chinese();
    const std::wstring warning =
        chinese ? std::wstring(L"检测到") + kChineseProductName + L"正在运行，点击[继续]将退出并卸载，点击[取消]将退出卸载！"
                : std::wstring(kProductName) + L" is running, click [Continue] to exit the main program for "
                                               L"uninstallation, and click [cancel]to exit uninstallation！";
    const std::wstring cancel = chinese ? L"取消" : L"Cancel";
    ASSERT_TRUE(reader.WaitFor([&] { return FocusedName(reader) == cancel; }, 60000))
        << "focus on " << WideToUtf8(FocusedName(reader));
    EXPECT_EQ(reader.Window().role, ROLE_SYSTEM_DIALOG);
    EXPECT_EQ(reader.Window().name, chinese ? L"岚雀外教卸载程序" : L"Kestrano Uninstallation");
    EXPECT_EQ(reader.Focused()->description, warning);
    EXPECT_TRUE(reader.Find(ROLE_SYSTEM_ALERT, warning).has_value()) << DescribeChildren(reader.Children());
    auto goOn = reader.Find(ROLE_SYSTEM_PUSHBUTTON, chinese ? L"继续" : L"Continue");
    ASSERT_TRUE(goOn.has_value()) << DescribeChildren(reader.Children());
    EXPECT_FALSE(goOn->Has(STATE_SYSTEM_DEFAULT)) << "Enter presses the focused Cancel";
    uninstaller.Shot(L"pages_running");

    ASSERT_TRUE(RealInput::Keys(L"alt+c")) << RealInput::Error();
    const std::wstring succeeded = chinese ? L"卸载成功" : L"Uninstallation succeeded!";
    ASSERT_TRUE(reader.WaitFor([&] { return reader.Window().name == succeeded; }, 60000))
        << "no success page: " << WideToUtf8(reader.Window().name);
    EXPECT_TRUE(WaitForExit(client, 60000)) << "the client still runs";
    EXPECT_TRUE(reader.WaitFor([&] { return FocusedName(reader) == (chinese ? L"关闭" : L"Close"); }, 60000))
        << "focus on " << WideToUtf8(FocusedName(reader));
    bool windowFocused = false;
    for (const ScreenReader::FocusEvent& event : reader.FocusEvents()) {
        if (event.role == ROLE_SYSTEM_DIALOG) windowFocused = true;
    }
    EXPECT_TRUE(windowFocused) << "no focus event for the window itself while removing";
    uninstaller.Shot(L"pages_success");
    DWORD exitCode = 1;
    ASSERT_TRUE(uninstaller.Ends(30000, &exitCode)) << "the window did not close by itself";
    EXPECT_EQ(exitCode, 0u);
    ExpectUninstalled();
}

// Whoever started "uninst.exe" learns how the window ended: 1602 when the user
// cancels (nothing is removed), 1603 when a client file held by another
// program keeps the removal from completing and the user closes the
// "incomplete" page (the uninstall entry stays for another try).
TEST(UninstallWindow, ExitCodeTellsACancelAndAnIncompleteRemoval) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    const std::wstring install = DefaultInstallFolder();
    {
        Uninstaller uninstaller;
        ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
        ASSERT_TRUE(uninstaller.WaitForPixel(kContinueColour, Bluish, 60000)) << "no Continue button";
        uninstaller.Click(kCancel);
        DWORD exitCode = 0;
        ASSERT_TRUE(uninstaller.Ends(30000, &exitCode)) << "Cancel did not end the uninstaller";
        EXPECT_EQ(exitCode, static_cast<DWORD>(kExitUserCancelled));
        EXPECT_TRUE(FileExists(install + L"Launch.exe"));
        EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey));
    }
    {
        const std::wstring held = install + L"1.27.0.786\\Kestrano.exe";
        UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file) << "cannot hold " << WideToUtf8(held);
        Uninstaller uninstaller;
        ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
        ScreenReader reader;
        ASSERT_TRUE(reader.Attach(uninstaller.Window())) << "the window gives no accessible object";
        ASSERT_TRUE(uninstaller.WaitForPixel(kContinueColour, Bluish, 60000)) << "no Continue button";
        uninstaller.Click(kContinue);
        const std::wstring incomplete = Chinese() ? L"卸载未完成！" : L"Uninstallation incomplete!";
        ASSERT_TRUE(reader.WaitFor([&] { return reader.Window().name == incomplete; }, 60000))
            << "no incomplete page: " << WideToUtf8(reader.Window().name);
        uninstaller.Shot(L"incomplete");
        uninstaller.Click(kClose);
        DWORD exitCode = 0;
        ASSERT_TRUE(uninstaller.Ends(30000, &exitCode)) << "closing the page did not end the uninstaller";
        EXPECT_EQ(exitCode, static_cast<DWORD>(kExitFailed));
        EXPECT_TRUE(FileExists(held));
        EXPECT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "nothing left to retry with";
    }
}

// A client file held open without sharing keeps the removal from finishing:
// the last page says which file stayed and what finishes the removal, a
// screen reader reads that as the page's message and hears it as an alert,
// and once the file is let go a second removal, started from the uninstall
// entry that stayed, removes everything.
TEST(UninstallWindow, IncompletePageNamesTheHeldFileAndASecondRemovalFinishes) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_NO_FATAL_FAILURE(InstallTheClient());
    const bool chinese = Chinese(), highContrast = HighContrastRun();
    const std::wstring held = DefaultInstallFolder() + L"1.27.0.786\\Kestrano.exe";
    UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file) << "cannot hold " << WideToUtf8(held);
    {
        Uninstaller uninstaller;
        ASSERT_NO_FATAL_FAILURE(uninstaller.Start());
        ScreenReader reader;
        ASSERT_TRUE(reader.Attach(uninstaller.Window())) << "the window gives no accessible object";
        ASSERT_TRUE(uninstaller.WaitForPixel(kContinueColour, highContrast ? IsSchemeButtonFace : Bluish, 60000))
            << "no Continue button";
        uninstaller.Click(kContinue);
        const std::wstring incomplete = chinese ? L"卸载未完成！" : L"Uninstallation incomplete!";
        ASSERT_TRUE(reader.WaitFor([&] { return reader.Window().name == incomplete; }, 60000))
            << "no incomplete page: " << WideToUtf8(reader.Window().name);
        const std::wstring message =
            chinese ? L"\u201CKestrano.exe\u201D未能删除，可能正被其他程序使用。请关闭该程序后再次运行卸载，即可完成卸载。"
                    : L"\"Kestrano.exe\" could not be removed; a program may still be using it. Close that "
                      L"program and run the uninstallation again to finish.";
        // Read with the focused close button, and spoken at once as an alert.
        ASSERT_TRUE(reader.WaitFor([&] { return FocusedName(reader) == (chinese ? L"关闭" : L"Close"); }, 60000))
            << "focus on " << WideToUtf8(FocusedName(reader));
        EXPECT_EQ(reader.Focused()->description, message);
        EXPECT_TRUE(reader.WaitFor([&] {
            for (const std::wstring& alert : reader.Alerts())
                if (alert == message) return true;
            return false;
        }, 60000)) << "the message was not announced";
        auto shown = reader.Find(ROLE_SYSTEM_ALERT, message);
        ASSERT_TRUE(shown.has_value()) << DescribeChildren(reader.Children());
        // Drawn where the reader places it: lines of the text's colour (the
        // scheme's window text in high contrast, the skin's grey otherwise).
        int inked = 0;
        EXPECT_TRUE(WaitUntil([&] {
            inked = 0;
            for (COLORREF c : ScreenPixels(shown->location)) {
                const bool text = highContrast ? IsSchemeWindowText(c)
                                               : GetRValue(c) < 170 && GetGValue(c) < 170 && GetBValue(c) < 190;
                if (text) ++inked;
            }
            return inked >= Scaled(300);
        }, 60000)) << "the message is not drawn: " << inked << " pixels of its colour";
        uninstaller.Shot(L"incomplete_held");
        uninstaller.Click(kClose);
        DWORD exitCode = 0;
        ASSERT_TRUE(uninstaller.Ends(30000, &exitCode)) << "closing the page did not end the uninstaller";
        EXPECT_EQ(exitCode, static_cast<DWORD>(kExitFailed));
        EXPECT_TRUE(FileExists(held));
        ASSERT_TRUE(RegistryKeyExists(HKEY_LOCAL_MACHINE, kUninstallKey)) << "nothing left to run again";
    }
    // The program let go: the removal run again finishes.
    file.Reset();
    Uninstaller again;
    ASSERT_NO_FATAL_FAILURE(again.Start());
    ASSERT_NO_FATAL_FAILURE(ConfirmAndWatch(again, L"again_confirm"));
    DWORD exitCode = 1;
    ASSERT_TRUE(again.Ends(30000, &exitCode)) << "the window did not close by itself";
    EXPECT_EQ(exitCode, 0u);
    ExpectUninstalled();
}
