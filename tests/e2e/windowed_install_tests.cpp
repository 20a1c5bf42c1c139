// The installer window as a user meets it: the real KestranoSetup.exe started
// without switches, driven only by real mouse clicks and keys at the controls'
// positions (input_server.py), or by the keyboard alone, or by a screen
// reader's calls alone, with what the user sees read off the screen.
// Screenshots of every page go to the build tree's screenshots folder.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <optional>

#include "dead_servers.h"
#include "earlier_client.h"
#include "foundation/exit_codes.h"
#include "foundation/handles.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "high_contrast_scheme.h"
#include "installed_state.h"
#include "machine_state.h"
#include "real_input.h"
#include "report_peer_records.h"
#include "screen_reader.h"
#include "setup_runner.h"
#include "test_files.h"
#include "test_log.h"
#include "expected_dpi.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

constexpr DWORD kWindowTimeoutMs = 30000;

bool Chinese() { return IsChineseUI(); }

// Where the installer's controls are, in the skin's 96-DPI window coordinates.
struct SkinPoints {
    POINT close = {464, 15};
    POINT start = {240, 259};
    POINT licenceOption;
    POINT licenceLink;
    POINT customOption;
    POINT licenceOk = {241, 260};
    POINT folderField = {215, 330};
    POINT browse = {365, 330};
    POINT infoContinue = {300, 301};
    POINT infoCancel = {180, 301};
    POINT retry = {240, 274};
    // Points that show the picture's colour, beside any text or mark on it.
    POINT startColour = {110, 259};
    POINT successBadge = {215, 140};
    POINT failureBadge = {215, 114};
    // A point no control covers on the first pages (the left picture's).
    POINT blank = {20, 100};
};

SkinPoints Points() {
    SkinPoints p;
    if (Chinese()) {
        p.licenceOption = {48, 327};
        p.licenceLink = {212, 327};
        p.customOption = {348, 327};
    } else {
        p.licenceOption = {28, 327};
        p.licenceLink = {130, 327};
        p.customOption = {318, 327};
    }
    return p;
}

std::wstring ShotName(const wchar_t* page) {
    return std::wstring(L"setup_") + page + (HighContrastRun() ? L"_hc" : L"") + (Chinese() ? L"_zh_" : L"_en_") +
           std::to_wstring(ExpectedDpi());
}

// The setup program, started as a user double-clicks it, and its window.
class WindowedSetup {
public:
    void Start() {
        if (HighContrastRun()) {
            ASSERT_TRUE(SetHighContrastScheme());
        }
        process_ = StartProgram(SetupProgram(), L"");
        ASSERT_TRUE(process_.process);
        ASSERT_TRUE(screen_.Find(process_.processId, L"UIKVInstallMainFrame", kWindowTimeoutMs)) << "no installer window";
        // In high contrast the window shows the scheme's window colour where the skin's pictures were.
        if (HighContrastRun()) {
            ASSERT_TRUE(screen_.WaitForPixel(Points().blank, IsSchemeWindow, 60000)) << "not in high contrast";
        }
    }
    ~WindowedSetup() { EndProcess(process_); }

    HWND Window() const { return screen_.Window(); }
    POINT At(POINT skin) const { return screen_.At(skin); }
    void Click(POINT skin) {
        ASSERT_TRUE(screen_.Click(skin)) << RealInput::Error();
        Sleep(250);
    }
    void Shot(const wchar_t* page) { EXPECT_TRUE(screen_.Shot(ShotName(page))) << RealInput::Error(); }
    SIZE Size() const { return screen_.Size(); }
    bool WaitForPixel(POINT skin, bool (*looksRight)(COLORREF), DWORD timeoutMs) {
        return screen_.WaitForPixel(skin, looksRight, timeoutMs);
    }
    void TypeFolder(const std::wstring& folder) {
        Click(Points().folderField);
        ReplaceFieldText(folder);
    }
    // Replaces the text of the field that has the keyboard focus.
    void ReplaceFieldText(const std::wstring& text) {
        ASSERT_TRUE(RealInput::Keys(L"End shift+Home Delete")) << RealInput::Error();
        ASSERT_TRUE(RealInput::Type(text)) << RealInput::Error();
    }
    // Keys by their X names, one after the other, then a moment for the window.
    void Press(const wchar_t* keys) {
        ASSERT_TRUE(RealInput::Keys(keys)) << RealInput::Error();
        Sleep(300);
    }
    bool Ends(DWORD timeoutMs, DWORD* exitCode) { return WaitForExit(process_, timeoutMs, exitCode); }
    // The program ends by itself, with exit code 0, within the time.
    ::testing::AssertionResult EndsCleanly(DWORD timeoutMs) { return EndsWith(kExitSuccess, timeoutMs); }
    // The program ends within the time with that exit code: 1602 when the
    // window was left before installing, 1603 after a failure.
    ::testing::AssertionResult EndsWith(int expected, DWORD timeoutMs) {
        DWORD exitCode = 1;
        if (!Ends(timeoutMs, &exitCode)) return ::testing::AssertionFailure() << "the setup program is still running";
        if (exitCode != static_cast<DWORD>(expected)) return ::testing::AssertionFailure() << "exit code " << exitCode;
        return ::testing::AssertionSuccess();
    }
    DWORD ProcessId() const { return process_.processId; }

private:
    StartedProcess process_;
    OnScreenWindow screen_;
};

std::wstring LaunchRecordFile() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"kestrano-launch.txt";
}

// After the success page: the program ends by itself, the client's launcher
// was started, the client is installed into the folder chosen in the window
// ("Kestrano" added to it unless it is there) and registered, and the
// usage-data server heard of the installation's start and end.
void ExpectInstalledAndClientStarted(WindowedSetup& setup, const std::wstring& chosenFolder) {
    EXPECT_TRUE(setup.EndsCleanly(60000));
    // The launcher makes its record and then writes it: wait for the line,
    // not for the file.
    EXPECT_TRUE(WaitUntil([] { return !ReadLines(LaunchRecordFile()).empty(); }, 60000));
    EXPECT_EQ(ReadLines(LaunchRecordFile()), std::vector<std::string>{"args="});

    MachineState expected;
    // The install manager ends the folder with a backslash (a folder from the
    // browser has none) and adds "Kestrano\\" unless it holds it.
    expected.installFolder = chosenFolder;
    if (expected.installFolder.back() != L'\\') expected.installFolder += L'\\';
    if (expected.installFolder.find(L"Kestrano\\") == std::wstring::npos) expected.installFolder += L"Kestrano\\";
    ExpectRegistration(expected, expected.installFolder, InstallKind::Windowed, Chinese());
    expected.payloadInstalled = true;
    expected.absent = {expected.installFolder + L"Active.7z"};
    expected.setupLog = {"Begin install thread installpath=" + WideToUtf8(chosenFolder), "~~~Unzip7zip, res = 1"};
    for (const std::string& line : FirewallLogLines(expected.installFolder)) expected.setupLog.push_back(line);
    ExpectMachineState(expected);

    if (ReportPeerRunning()) {
        int collects = 0;
        for (const PeerRequest& request : ReadPeerRequests()) {
            if (request.path != "/api/data-collect") continue;
            ++collects;
            EXPECT_EQ(request.signatureOk, std::optional<bool>(true));
            EXPECT_FALSE(request.keySeen);
        }
        EXPECT_EQ(collects, 2);
    }
    KillProcessByName(L"Launch.exe", {expected.installFolder});
}

// A point of the client's mark above the product's name, beside its white wing.
constexpr POINT kLogoMark = {214, 100};

// The product's name under its mark on the page shown, as a screen reader and
// the user's eyes meet it: a text of the window's tree named by the product,
// drawn where the reader places it (a word's breadth of pixels in the text's
// colour: the scheme's window text in high contrast, the skin's dark ink
// otherwise), with the mark drawn above it, in either scheme.
::testing::AssertionResult ShowsTheProductName(WindowedSetup& setup, ScreenReader& reader) {
    std::optional<ReadChild> name;
    if (!reader.WaitFor([&] { return (name = reader.Find(ROLE_SYSTEM_STATICTEXT, kProductName)).has_value(); }, 60000))
        return ::testing::AssertionFailure() << "no text \"" << WideToUtf8(kProductName)
                                             << "\" for a screen reader: " << DescribeChildren(reader.Children());
    const bool highContrast = HighContrastRun();
    auto inked = [&](COLORREF c) {
        if (highContrast) return IsSchemeWindowText(c);
        return GetRValue(c) < 110 && GetGValue(c) < 110 && GetBValue(c) < 110;
    };
    const RECT place = name->location;
    const int width = place.right - place.left;
    int count = 0, left = width, right = -1;
    auto drawn = [&] {
        count = 0, left = width, right = -1;
        const std::vector<COLORREF> pixels = ScreenPixels(place);
        for (size_t i = 0; i < pixels.size() && width > 0; ++i) {
            if (!inked(pixels[i])) continue;
            const int x = static_cast<int>(i % static_cast<size_t>(width));
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
        }
        return count >= Scaled(60) && right - left >= Scaled(60);
    };
    if (!WaitUntil(drawn, 60000))
        return ::testing::AssertionFailure() << "the name is not drawn in its place: " << count
                                             << " pixels of the text's colour, " << (right - left + 1) << " wide";
    if (!setup.WaitForPixel(kLogoMark, Bluish, 60000)) return ::testing::AssertionFailure() << "the mark is not drawn";
    return ::testing::AssertionSuccess();
}

}  // namespace

// The ordinary installation: licence read and accepted, the folder row opened,
// a folder typed, Install, progress, success; the client's launcher starts and
// the window goes away.
TEST(WindowedInstall, UserInstallsIntoAFolderOfTheirChoice) {
    ASSERT_TRUE(RealInput::Available());
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    EXPECT_EQ(setup.Size().cx, Scaled(480));
    EXPECT_EQ(setup.Size().cy, Scaled(360));
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(setup.Window())) << "the window gives no accessible object";
    EXPECT_TRUE(ShowsTheProductName(setup, reader)) << "start page";
    setup.Shot(L"start");

    setup.Click(p.licenceLink);
    setup.Shot(L"licence");
    setup.Click(p.licenceOk);

    setup.Click(p.customOption);
    EXPECT_TRUE(WaitUntil([&] { return setup.Size().cy == Scaled(360) + Scaled(58); }, 60000)) << setup.Size().cy;
    EXPECT_TRUE(ShowsTheProductName(setup, reader)) << "folder row";
    setup.Shot(L"folder_row");
    ASSERT_NO_FATAL_FAILURE(setup.TypeFolder(L"C:\\Apps"));
    setup.Shot(L"folder_typed");

    setup.Click(p.start);
    setup.Shot(L"progress");
    // Back to 360 pixels while it installs; success shows its green badge.
    EXPECT_TRUE(WaitUntil([&] { return setup.Size().cy == Scaled(360); }, 60000)) << setup.Size().cy;
    ASSERT_TRUE(setup.WaitForPixel(p.successBadge, Greenish, 60000)) << "no success page";
    setup.Shot(L"success");

    ExpectInstalledAndClientStarted(setup, L"C:\\Apps\\");
}

// The same installation with the keyboard alone, not one mouse event: the
// licence link reached with Tab and opened with Enter, the licence scrolled
// and accepted with Enter, the folder row opened with Space on the custom
// option (reached with Shift+Tab, which wraps past the first control), the
// folder typed into the field, which has the focus once the row opens, Enter
// on Install. Screenshots show the focus
// ring on each page.
TEST(WindowedInstall, KeyboardAloneInstalls) {
    ASSERT_TRUE(RealInput::Available());
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    setup.Shot(L"keys_start");

    // The focus starts on the licence option (Install is still disabled).
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Tab"));
    setup.Shot(L"keys_link");
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Return"));
    // The licence page; its text has the focus and scrolls.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Next End"));
    setup.Shot(L"keys_licence");
    // Enter is the licence page's OK: the licence is accepted and Install,
    // now enabled, has the focus.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Return"));
    ASSERT_TRUE(setup.WaitForPixel(p.startColour, Bluish, 60000)) << "the licence was not accepted";
    setup.Shot(L"keys_install");

    // Install, licence option, link, custom option, close: backwards from the first wraps to the last.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"shift+Tab shift+Tab"));
    setup.Shot(L"keys_custom_option");
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"space"));
    ASSERT_TRUE(WaitUntil([&] { return setup.Size().cy == Scaled(360) + Scaled(58); }, 60000))
        << "Space did not open the folder row: " << setup.Size().cy;
    // The folder row opened: its field has the keyboard focus.
    HWND field = FindWindowExW(setup.Window(), nullptr, L"Edit", nullptr);
    DWORD setupThread = GetWindowThreadProcessId(setup.Window(), nullptr);
    EXPECT_TRUE(WaitUntil([&] {
        GUITHREADINFO info = {sizeof(info)};
        return GetGUIThreadInfo(setupThread, &info) && info.hwndFocus == field;
    }, 60000)) << "the folder field did not get the focus";
    ASSERT_NO_FATAL_FAILURE(setup.ReplaceFieldText(L"C:\\Apps"));
    EXPECT_TRUE(WaitUntil([&] {
        wchar_t text[MAX_PATH] = {};
        SendMessageW(field, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text));
        return std::wstring(text) == L"C:\\Apps";
    }, 60000)) << "the folder typed did not reach the field";
    setup.Shot(L"keys_folder_typed");

    // Enter in the field presses the page's default button, Install.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Return"));
    ASSERT_TRUE(setup.WaitForPixel(p.successBadge, Greenish, 60000)) << "no success page";
    setup.Shot(L"keys_success");
    ExpectInstalledAndClientStarted(setup, L"C:\\Apps\\");
}

namespace {

// What a screen reader reads on the start page, in the user's language.
struct StartPageNames {
    const wchar_t* caption;
    const wchar_t* close;
    const wchar_t* install;
    const wchar_t* licenceOption;
    const wchar_t* licenceLink;
    const wchar_t* customOption;
    const wchar_t* progress;
    const wchar_t* succeeded;
};

StartPageNames NamesRead() {
    if (Chinese()) {
        return {L"岚雀外教安装程序", L"关闭", L"开始安装", L"我已阅读并接受《安装许可协议》", L"《安装许可协议》",
                L"自定义安装", L"安装进度", L"安装完成!"};
    }
    return {L"Kestrano Installation", L"Close", L"Install", L"I have read and accepted the installation licence",
            L"read and accepted: the installation licence", L"Custom installation", L"Installation progress",
            L"Installation succeeded!"};
}


}  // namespace

// A screen reader alone, from a process of its own: it reads the start page
// (roles and names in the user's language, the licence option unchecked,
// Install unavailable, the places at the window's DPI), checks the licence
// option and presses Install through their default actions, follows the
// progress bar's value as it moves, and the installation completes.
TEST(WindowedInstall, ScreenReaderAloneInstalls) {
    const StartPageNames names = NamesRead();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(setup.Window())) << "the window gives no accessible object";

    // The product's name under its mark is read as a text of its own.
    const std::vector<std::pair<LONG, std::wstring>> expected = {
        {ROLE_SYSTEM_STATICTEXT, names.caption}, {ROLE_SYSTEM_PUSHBUTTON, names.close},
        {ROLE_SYSTEM_STATICTEXT, kProductName},  {ROLE_SYSTEM_PUSHBUTTON, names.install},
        {ROLE_SYSTEM_CHECKBUTTON, names.licenceOption}, {ROLE_SYSTEM_LINK, names.licenceLink},
        {ROLE_SYSTEM_CHECKBUTTON, names.customOption},
    };
    std::vector<ReadChild> page = reader.ChildrenOnceRead(expected, 60000);
    ASSERT_EQ(page.size(), expected.size()) << DescribeChildren(page);
    for (size_t i = 0; i < page.size(); ++i) {
        EXPECT_EQ(page[i].role, expected[i].first) << DescribeChildren(page);
        EXPECT_EQ(page[i].name, expected[i].second) << DescribeChildren(page);
    }
    const ReadChild& close = page[1];
    const ReadChild& install = page[3];
    const ReadChild& licence = page[4];
    EXPECT_TRUE(install.Has(STATE_SYSTEM_UNAVAILABLE));
    EXPECT_FALSE(licence.Has(STATE_SYSTEM_CHECKED));
    EXPECT_TRUE(licence.Has(STATE_SYSTEM_FOCUSABLE));
    // The close button's place on the screen, at the window's DPI.
    POINT closeCorner = setup.At(POINT{452, 3});
    EXPECT_NEAR(close.location.left, closeCorner.x, 1);
    EXPECT_NEAR(close.location.top, closeCorner.y, 1);
    EXPECT_EQ(close.location.right - close.location.left, Scaled(24));

    ASSERT_EQ(reader.DoDefaultAction(licence), S_OK);
    ASSERT_TRUE(reader.WaitFor([&] {
        auto option = reader.Find(ROLE_SYSTEM_CHECKBUTTON, names.licenceOption);
        auto button = reader.Find(ROLE_SYSTEM_PUSHBUTTON, names.install);
        // Install is enabled now, and Enter would press it.
        return option && option->Has(STATE_SYSTEM_CHECKED) && button && !button->Has(STATE_SYSTEM_UNAVAILABLE) &&
               button->Has(STATE_SYSTEM_DEFAULT);
    }, 60000)) << "the licence option was not checked: " << DescribeChildren(reader.Children());
    setup.Shot(L"reader_accepted");

    ASSERT_EQ(reader.DoDefaultAction(*reader.Find(ROLE_SYSTEM_PUSHBUTTON, names.install)), S_OK);
    ASSERT_TRUE(reader.WaitFor([&] { return reader.PageShown(names.succeeded); }, 60000))
        << "no success page: " << DescribeChildren(reader.Children());
    setup.Shot(L"reader_success");
    // The bar told of its moves as it made them, and was read as each one
    // came: the progress bar by its name, with its percentage. (The page
    // may come and go between two looks at the window on a busy machine;
    // the announcements are not missed.)
    EXPECT_GE(reader.ValueChanges().size(), 2u) << "the bar's moves were not announced";
    for (const ReadChild& bar : reader.ValueChanges()) {
        EXPECT_EQ(bar.role, ROLE_SYSTEM_PROGRESSBAR);
        EXPECT_EQ(bar.name, names.progress);
        EXPECT_TRUE(bar.value.size() >= 2 && bar.value.back() == L'%') << WideToUtf8(bar.value);
    }
    // The 32-bit programs' folder whatever the build: "Program Files (x86)" on 64-bit Windows.
    wchar_t programFiles[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILESX86, FALSE);
    if (Is64BitWindows()) {
        EXPECT_NE(std::wstring(programFiles).find(L"Program Files (x86)"), std::wstring::npos);
    }
    ExpectInstalledAndClientStarted(setup, std::wstring(programFiles) + L"\\Kestrano\\");
}

TEST(WindowedInstall, RunningClientPageContinueEndsTheClient) {
    StartedProcess client;
    ASSERT_TRUE(StartWindowedProgram(SampleClientsDir() + L"\\Kestrano.exe", kClientMainWindowClass, client));
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    setup.Shot(L"client_running");
    setup.Click(p.infoContinue);
    EXPECT_TRUE(WaitForExit(client, 60000)) << "Continue did not end the client";
    // Continue leads to the start page (Install still disabled: the licence is
    // not yet accepted), and only Install installs.
    EXPECT_TRUE(setup.WaitForPixel(p.startColour, PaleBlue, 60000)) << "Continue did not lead to the start page";
    setup.Shot(L"after_continue");
    setup.Click(p.close);
    EXPECT_TRUE(setup.EndsWith(kExitUserCancelled, 60000));
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof(path);
    EXPECT_NE(GetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", nullptr, path, &size), ERROR_SUCCESS);
}

TEST(WindowedInstall, HigherVersionPageCancelEndsTheSetup) {
    const wchar_t version[] = L"2.0.0.0";
    ASSERT_EQ(SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", REG_SZ, version, sizeof(version)),
              ERROR_SUCCESS);
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(setup.Window())) << "the window gives no accessible object";
    EXPECT_TRUE(ShowsTheProductName(setup, reader));
    setup.Shot(L"higher_version");
    setup.Click(Points().infoCancel);
    EXPECT_TRUE(setup.EndsWith(kExitUserCancelled, 60000));
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof(path);
    EXPECT_NE(GetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", nullptr, path, &size), ERROR_SUCCESS);
}

TEST(WindowedInstall, RefusedFolderIsExplainedAndTheStartPageStays) {
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    setup.Click(p.licenceOption);
    setup.Click(p.customOption);
    ASSERT_NO_FATAL_FAILURE(setup.TypeFolder(L"Q:\\Classes"));
    setup.Click(p.start);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = FindMessageBoxOf(setup.ProcessId());
        return box && !MessageBoxText(box).empty();
    }, 60000));
    EXPECT_EQ(MessageBoxText(box), Chinese() ? L"您选择的磁盘分区不存在，请重新选择磁盘分区!"
                                             : L"selected disk partitioin is unavailable, please select another disk partition!");
    EXPECT_EQ(WindowTitle(box), Chinese() ? L"安装程序提示" : L"setup prompt");
    RECT boxRect = {};
    GetWindowRect(box, &boxRect);
    EXPECT_TRUE(RealInput::Screenshot(ShotName(L"refused_folder"), boxRect));
    RECT ok = {};
    GetWindowRect(GetDlgItem(box, IDOK), &ok);
    ASSERT_TRUE(RealInput::Click(POINT{(ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2})) << RealInput::Error();
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 60000));
    // Still the start page, the Install button in its place.
    EXPECT_TRUE(setup.WaitForPixel(p.startColour, Bluish, 60000));
    setup.Click(p.close);
    EXPECT_TRUE(setup.EndsWith(kExitUserCancelled, 60000));
}

// A file of the folder held open by another program: unpacking fails, the
// failure page explains it, and Retry leads back to the start page.
TEST(WindowedInstall, FailedInstallationShowsTheFailurePageAndRetry) {
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps\\Kestrano", nullptr));
    ASSERT_TRUE(WriteText(L"C:\\Apps\\Kestrano\\Launch.exe", "held"));
    UniqueHandle held(CreateFileW(L"C:\\Apps\\Kestrano\\Launch.exe", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    setup.Click(p.licenceOption);
    setup.Click(p.customOption);
    ASSERT_NO_FATAL_FAILURE(setup.TypeFolder(L"C:\\Apps"));
    setup.Click(p.start);
    ASSERT_TRUE(setup.WaitForPixel(p.failureBadge, Reddish, 60000)) << "no failure page";
    setup.Shot(L"failure");
    setup.Click(p.retry);
    EXPECT_TRUE(setup.WaitForPixel(p.startColour, Bluish, 60000)) << "Retry did not lead back to the start page";
    setup.Shot(L"after_retry");
    held.Reset();
    setup.Click(p.close);
    EXPECT_TRUE(setup.EndsWith(kExitFailed, 60000));
}

// An installation through the window that fails late in its unpacking (a file
// another program holds open) shows the failure page and leaves the earlier
// installation as it was: its files, registration, shortcuts, config.ini and
// per-user data.
TEST(WindowedInstall, FailedInstallationKeepsTheEarlierOne) {
    EarlierClient earlier;
    ASSERT_TRUE(InstallEarlierClient(earlier));
    CreateDirectoryW(GetCacheDir(false).c_str(), nullptr);
    const std::wstring cached = GetCacheDir(false) + L"\\earlier-cache.txt";
    ASSERT_TRUE(WriteText(cached, "the client's cache"));
    const std::wstring held = earlier.folder + L"1.27.0.786\\html\\index.html";
    {
        UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(file);
        const SkinPoints p = Points();
        WindowedSetup setup;
        ASSERT_NO_FATAL_FAILURE(setup.Start());
        setup.Click(p.licenceOption);
        setup.Click(p.start);
        ASSERT_TRUE(setup.WaitForPixel(p.failureBadge, Reddish, 60000)) << "no failure page";
        setup.Shot(L"failure_earlier_kept");
        setup.Click(p.close);
        EXPECT_TRUE(setup.EndsWith(kExitFailed, 60000));
    }
    MachineState expected;
    expected.setupLog = {"fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(held),
                         "restored the earlier installation in " + WideToUtf8(earlier.folder)};
    ExpectMachineState(expected);
    EXPECT_EQ(ReadLines(cached), std::vector<std::string>{"the client's cache"});
    ExpectEarlierClientIntact(earlier);
}

// Blanks pasted around the folder are no part of it: the installation goes
// into the trimmed folder and is registered there.
TEST(WindowedInstall, FolderTypedWithBlanksIsInstalledTrimmed) {
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    setup.Click(p.licenceOption);
    setup.Click(p.customOption);
    ASSERT_NO_FATAL_FAILURE(setup.TypeFolder(L"  C:\\Apps  "));
    setup.Click(p.start);
    ASSERT_TRUE(setup.WaitForPixel(p.successBadge, Greenish, 60000)) << "no success page";
    EXPECT_TRUE(setup.EndsCleanly(60000));

    MachineState expected;
    expected.installFolder = L"C:\\Apps\\Kestrano\\";
    ExpectRegistration(expected, expected.installFolder, InstallKind::Windowed, Chinese());
    expected.payloadInstalled = true;
    expected.setupLog = {"Begin install thread installpath=C:\\Apps\\", "~~~Unzip7zip, res = 1"};
    ExpectMachineState(expected);
    KillProcessByName(L"Launch.exe", {expected.installFolder});
}

// A failed installation whose end report hangs on a server that never answers:
// the window keeps answering, Retry waits for the attempt's thread instead of
// freezing the window, and the close button still ends the program.
TEST(WindowedInstall, RetryWhileTheEndReportHangsKeepsTheWindowAnswering) {
    WinsockSession winsock;
    SilentServer silent;
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps\\Kestrano", nullptr));
    ASSERT_TRUE(WriteText(L"C:\\Apps\\Kestrano\\Launch.exe", "held"));
    UniqueHandle held(CreateFileW(L"C:\\Apps\\Kestrano\\Launch.exe", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    SetEnvironmentVariableW(L"KESTRANO_REPORT_HOST", L"127.0.0.1");
    SetEnvironmentVariableW(L"KESTRANO_REPORT_PORT", std::to_wstring(silent.Port()).c_str());
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    SetEnvironmentVariableW(L"KESTRANO_REPORT_HOST", nullptr);
    SetEnvironmentVariableW(L"KESTRANO_REPORT_PORT", nullptr);
    setup.Click(p.licenceOption);
    setup.Click(p.customOption);
    ASSERT_NO_FATAL_FAILURE(setup.TypeFolder(L"C:\\Apps"));
    setup.Click(p.start);
    ASSERT_TRUE(setup.WaitForPixel(p.failureBadge, Reddish, 60000)) << "no failure page";
    held.Reset();
    // The end report hangs: Retry does nothing yet, and the window answers.
    setup.Click(p.retry);
    setup.Click(p.start);
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(setup.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0)
        << "the window does not answer";
    EXPECT_TRUE(setup.WaitForPixel(p.failureBadge, Reddish, 60000)) << "the failure page did not stay";
    EXPECT_TRUE(silent.WasCalled());
    setup.Click(p.close);
    EXPECT_TRUE(setup.EndsWith(kExitFailed, 60000));
    std::vector<std::string> log = LogMessages(NewestSetupLog());
    EXPECT_FALSE(HasMessage(log, "an earlier install thread still runs; the installation does not start"));
    EXPECT_TRUE(HasMessage(log, "install thread still sending its end report; setup ends without it"));
}

// Alt+F4 while the installation runs is refused: the installation completes,
// the success page follows and the client starts, as without the key.
TEST(WindowedInstall, AltF4DuringTheInstallationIsRefused) {
    // The sample client installs in a fraction of a second. Over an earlier
    // installation with thousands of files in its version folder the
    // installation runs for seconds (here about 4: the folder is walked as it
    // is kept aside, and its files are removed before the success page), so
    // the key lands while it runs.
    EarlierClient earlier;
    ASSERT_TRUE(InstallEarlierClient(earlier));
    const std::wstring bulk = earlier.folder + L"1.27.0.786\\bulk\\";
    ASSERT_TRUE(CreateDirectoryW(bulk.c_str(), nullptr));
    for (int i = 0; i < 3000; ++i)
        ASSERT_TRUE(WriteText(bulk + std::to_wstring(i) + L".dat", "bulk")) << i;

    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    setup.Click(p.licenceOption);
    ASSERT_TRUE(setup.WaitForPixel(p.startColour, Bluish, 60000)) << "the licence was not accepted";
    // Install is enabled before it is clicked, so the key that follows the
    // click reaches a running installation and not the start page.
    setup.Click(p.start);
    ASSERT_TRUE(RealInput::Keys(L"alt+F4")) << RealInput::Error();
    setup.Shot(L"installing");
    ASSERT_TRUE(setup.WaitForPixel(p.successBadge, Greenish, 60000)) << "no success page after Alt+F4";
    EXPECT_TRUE(setup.EndsCleanly(60000));
    EXPECT_TRUE(WaitUntil([] { return FileExists(LaunchRecordFile()); }, 60000)) << "the client was not started";
    // The key reached the window while the installation ran.
    std::vector<std::string> log = LogMessages(NewestSetupLog());
    EXPECT_TRUE(HasMessage(log, "close refused: the installation is running"));
    EXPECT_TRUE(HasMessage(log, "~~~Unzip7zip, res = 1"));
    EXPECT_FALSE(FolderExists(bulk)) << "the earlier installation's files were not removed\n" << DumpedLog(NewestSetupLog());
    KillProcessByName(L"Launch.exe", {DefaultInstallFolder(), L"C:\\Program Files (x86)\\Kestrano\\",
                                      L"C:\\Program Files\\Kestrano\\"});
}

// A usage-data server that takes the connection and never answers, or one that
// refuses it, must not keep the window from closing or the client from
// starting: the program ends while the end report is still on its way.
TEST(WindowedInstall, DeadUsageServerDoesNotHoldTheWindow) {
    WinsockSession winsock;
    SilentServer silent;
    const struct {
        const char* what;
        unsigned short port;
    } cases[] = {{"never answering", silent.Port()}, {"refusing", RefusingPort()}};
    const SkinPoints p = Points();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(LaunchRecordFile().c_str());
        SetEnvironmentVariableW(L"KESTRANO_REPORT_HOST", L"127.0.0.1");
        SetEnvironmentVariableW(L"KESTRANO_REPORT_PORT", std::to_wstring(c.port).c_str());
        WindowedSetup setup;
        ASSERT_NO_FATAL_FAILURE(setup.Start());
        SetEnvironmentVariableW(L"KESTRANO_REPORT_HOST", nullptr);
        SetEnvironmentVariableW(L"KESTRANO_REPORT_PORT", nullptr);
        setup.Click(p.licenceOption);
        setup.Click(p.start);
        ASSERT_TRUE(setup.WaitForPixel(p.successBadge, Greenish, 60000)) << "no success page";
        DWORD shown = GetTickCount();
        ASSERT_TRUE(setup.EndsCleanly(60000));
        EXPECT_LT(GetTickCount() - shown, 12000u);
        EXPECT_TRUE(WaitUntil([] { return FileExists(LaunchRecordFile()); }, 60000)) << "the client was not started";
        if (c.port == silent.Port()) {
            EXPECT_TRUE(HasMessage(LogMessages(NewestSetupLog()),
                                   "install thread still sending its end report; setup ends without it"));
        }
        KillProcessByName(L"Launch.exe", {DefaultInstallFolder(), L"C:\\Program Files (x86)\\Kestrano\\",
                                          L"C:\\Program Files\\Kestrano\\"});
    }
    EXPECT_TRUE(silent.WasCalled()) << "the window's road did not try to report";
}

namespace {

// What each page of the installer says, in the user's language.
struct PageWords {
    std::wstring runningTitle, runningMessage, startTitle, licenceTitle, progressTitle, failureTitle, failureMessage,
        successTitle;
    std::wstring cancel, install, accept, retry, close, licenceOption, licenceText, folder, folderHint;
};

PageWords Words() {
    if (Chinese()) {
        return {std::wstring(L"检测到") + kProductName + L"程序正在运行",
                L"点击[继续]会退出主程序进行安装，点击[取消]退出安装",
                L"岚雀外教安装程序",
                L"安装许可",
                L"安装中",
                L"安装失败!",
                L"安装失败，请更换其他磁盘目录(如D:\\)安装!",
                L"安装完成!",
                L"取消",
                L"开始安装",
                L"同意",
                L"重新安装",
                L"关闭",
                L"我已阅读并接受《安装许可协议》",
                L"安装许可协议",
                L"安装位置",
                L"请选择安装位置"};
    }
    return {std::wstring(kProductName) + L" program is already running",
            L"click [Continue] to exit the main program for installation, and click [Cancel] to exit installation",
            L"Kestrano Installation",
            L"Installation Permit",
            L"Installing...",
            L"Installation error!",
            L"The installation fails, please try to change the installation path reinstall!",
            L"Installation succeeded!",
            L"Cancel",
            L"Install",
            L"Accept",
            L"Retry",
            L"Close",
            L"I have read and accepted the installation licence",
            L"Installation licence",
            L"Installation folder",
            L"Please choose the installation location"};
}

// One page as a screen reader meets it: the window's name (the page's title),
// the focused object's role and name, and what is read after the name.
struct PageSeen {
    std::wstring title;
    LONG focusRole = 0;
    std::wstring focusName;
    std::wstring description;
};

std::string Describe(const PageSeen& page) {
    char role[64] = {};
    GetRoleTextA(static_cast<DWORD>(page.focusRole), role, sizeof(role));
    return "page \"" + WideToUtf8(page.title) + "\", focus on " + role + " \"" + WideToUtf8(page.focusName) +
           "\", description \"" + WideToUtf8(page.description) + "\"";
}

PageSeen SeePage(ScreenReader& reader) {
    PageSeen seen;
    seen.title = reader.Window().name;
    if (auto focus = reader.Focused()) {
        seen.focusRole = focus->role;
        seen.focusName = focus->name;
        seen.description = focus->description;
    }
    return seen;
}

// Waits until the page reads as expected (its focus may follow a moment later).
::testing::AssertionResult PageReads(ScreenReader& reader, const PageSeen& expected) {
    PageSeen seen;
    bool same = reader.WaitFor([&] {
        seen = SeePage(reader);
        return seen.title == expected.title && seen.focusRole == expected.focusRole &&
               seen.focusName == expected.focusName && seen.description == expected.description;
    }, 60000);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "expected " << Describe(expected) << "\n     read " << Describe(seen);
}

bool Contains(const std::vector<std::wstring>& texts, const std::wstring& text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

}  // namespace

// Every page as a screen-reader user meets it, driven by the keyboard alone
// (Alt and the controls' mnemonics, Enter) and read from another process: the
// client-running page, the start page, the licence, the folder row, the
// progress page, the failure page (Retry focused once it can be used, Enter
// retries) and the success page. Each page names the window (dialog role, the
// page's title), puts the focus where the user needs it and reads its message
// as the focused control's description; the warning and the failure are alerts.
TEST(WindowedInstall, EveryPageSaysWhatItIs) {
    ASSERT_TRUE(RealInput::Available());
    const PageWords w = Words();
    StartedProcess client;
    ASSERT_TRUE(StartWindowedProgram(SampleClientsDir() + L"\\Kestrano.exe", kClientMainWindowClass, client));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps", nullptr));
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps\\Kestrano", nullptr));
    ASSERT_TRUE(WriteText(L"C:\\Apps\\Kestrano\\Launch.exe", "held"));
    UniqueHandle held(CreateFileW(L"C:\\Apps\\Kestrano\\Launch.exe", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);

    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(setup.Window())) << "the window gives no accessible object";
    EXPECT_EQ(reader.Window().role, ROLE_SYSTEM_DIALOG);

    // The client is running: a warning, read as an alert; the focus is on
    // Cancel, since Continue ends the client (maybe in the middle of a lesson).
    EXPECT_TRUE(PageReads(reader, {w.runningTitle, ROLE_SYSTEM_PUSHBUTTON, w.cancel, w.runningMessage}));
    EXPECT_TRUE(reader.Find(ROLE_SYSTEM_ALERT, w.runningMessage).has_value()) << DescribeChildren(reader.Children());
    auto goOn = reader.Find(ROLE_SYSTEM_PUSHBUTTON, Chinese() ? L"继续" : L"Continue");
    ASSERT_TRUE(goOn.has_value()) << DescribeChildren(reader.Children());
    EXPECT_EQ(goOn->shortcut, L"Alt+C");
    // Enter would press the focused Cancel: Continue is not marked default.
    EXPECT_FALSE(goOn->Has(STATE_SYSTEM_DEFAULT));
    EXPECT_TRUE(reader.Focused()->Has(STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT));
    EXPECT_TRUE(ShowsTheProductName(setup, reader)) << "client running";
    setup.Shot(L"pages_running");

    ASSERT_TRUE(RealInput::Keys(L"alt+c")) << RealInput::Error();
    EXPECT_TRUE(WaitForExit(client, 60000)) << "Alt+C did not press Continue";
    // The start page: Install waits for the licence, so the licence option has the focus.
    EXPECT_TRUE(PageReads(reader, {w.startTitle, ROLE_SYSTEM_CHECKBUTTON, w.licenceOption, L""}));
    EXPECT_EQ(reader.Focused()->shortcut, L"Alt+V");
    EXPECT_TRUE(ShowsTheProductName(setup, reader)) << "start page";
    setup.Shot(L"pages_start");

    // The licence page, opened with the link's mnemonic: its text has the focus.
    ASSERT_TRUE(RealInput::Keys(L"alt+r")) << RealInput::Error();
    EXPECT_TRUE(PageReads(reader, {w.licenceTitle, ROLE_SYSTEM_TEXT, w.licenceText, L""}));
    auto accept = reader.Find(ROLE_SYSTEM_PUSHBUTTON, w.accept);
    ASSERT_TRUE(accept.has_value()) << DescribeChildren(reader.Children());
    EXPECT_EQ(accept->shortcut, L"Alt+A");
    setup.Shot(L"pages_licence");

    // Accepted: back on the start page, Install has the focus and is what Enter presses.
    ASSERT_TRUE(RealInput::Keys(L"alt+a")) << RealInput::Error();
    EXPECT_TRUE(PageReads(reader, {w.startTitle, ROLE_SYSTEM_PUSHBUTTON, w.install, L""}));
    // In high contrast Install is drawn as a system button.
    if (HighContrastRun()) {
        EXPECT_TRUE(setup.WaitForPixel(Points().startColour, IsSchemeButtonFace, 60000));
    }
    EXPECT_TRUE(reader.Focused()->Has(STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT));
    EXPECT_EQ(reader.Focused()->shortcut, L"Alt+I");

    // The folder row: the folder box has the focus (its own edit object,
    // described by its hint).
    ASSERT_TRUE(RealInput::Keys(L"alt+u")) << RealInput::Error();
    EXPECT_TRUE(PageReads(reader, {w.startTitle, ROLE_SYSTEM_TEXT, w.folder, w.folderHint}));
    ASSERT_NO_FATAL_FAILURE(setup.ReplaceFieldText(L"C:\\Apps"));
    EXPECT_TRUE(ShowsTheProductName(setup, reader)) << "folder row";
    setup.Shot(L"pages_folder");

    // Enter installs; while it runs, the window itself has the focus; the
    // held file makes it fail: an alert, and Retry takes the focus once the
    // attempt has ended.
    ASSERT_TRUE(RealInput::Keys(L"Return")) << RealInput::Error();
    EXPECT_TRUE(PageReads(reader, {w.failureTitle, ROLE_SYSTEM_PUSHBUTTON, w.retry, w.failureMessage}));
    EXPECT_TRUE(reader.Focused()->Has(STATE_SYSTEM_FOCUSED | STATE_SYSTEM_DEFAULT));
    EXPECT_TRUE(Contains(reader.Alerts(), w.failureMessage)) << "the failure was not announced";
    bool windowFocused = false;
    for (const ScreenReader::FocusEvent& event : reader.FocusEvents()) {
        if (event.role == ROLE_SYSTEM_DIALOG) windowFocused = true;
    }
    EXPECT_TRUE(windowFocused) << "no focus event for the window itself while installing";
    setup.Shot(L"pages_failure");

    // Enter retries: the start page, Install focused; with the file let go,
    // Enter installs and the success page has the focus on Close.
    held.Reset();
    ASSERT_TRUE(RealInput::Keys(L"Return")) << RealInput::Error();
    EXPECT_TRUE(PageReads(reader, {w.startTitle, ROLE_SYSTEM_PUSHBUTTON, w.install, L""}));
    ASSERT_TRUE(RealInput::Keys(L"Return")) << RealInput::Error();
    EXPECT_TRUE(PageReads(reader, {w.successTitle, ROLE_SYSTEM_PUSHBUTTON, w.close, L""}));
    setup.Shot(L"pages_success");
    EXPECT_TRUE(setup.EndsCleanly(60000));
    KillProcessByName(L"Launch.exe", {L"C:\\Apps\\Kestrano\\", DefaultInstallFolder(), L"C:\\Program Files (x86)\\Kestrano\\",
                                      L"C:\\Program Files\\Kestrano\\"});
}

namespace {

// The licence's edit box among the window's child windows: the multi-line one.
HWND LicenceBox(HWND window) {
    for (HWND child = FindWindowExW(window, nullptr, L"Edit", nullptr); child;
         child = FindWindowExW(window, child, L"Edit", nullptr)) {
        if (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE) return child;
    }
    return nullptr;
}

// The box's text, read from outside as a screen reader reads an edit box.
std::wstring BoxText(HWND box) {
    std::wstring text(static_cast<size_t>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
    LRESULT copied = SendMessageW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(copied));
    return text;
}

// The line the caret is on, and that line's text, as the box gives them.
int CaretLine(HWND box) { return static_cast<int>(SendMessageW(box, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)); }

std::wstring LineText(HWND box, const std::wstring& text, int line) {
    LRESULT start = SendMessageW(box, EM_LINEINDEX, static_cast<WPARAM>(line), 0);
    if (start < 0 || static_cast<size_t>(start) > text.size()) return L"(no line)";
    LRESULT length = SendMessageW(box, EM_LINELENGTH, static_cast<WPARAM>(start), 0);
    return text.substr(static_cast<size_t>(start), static_cast<size_t>(length));
}

// Whether the thread shows its caret in the box.
bool CaretShownIn(HWND box) {
    GUITHREADINFO info = {sizeof(info)};
    return GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) && info.hwndFocus == box &&
           info.hwndCaret == box && info.rcCaret.bottom > info.rcCaret.top;
}

}  // namespace

// The licence as a screen-reader user reads it: a real edit box with a caret,
// read-only, that gets the focus when the licence page opens; read from
// another process line by line as the caret keys move (the box's own line
// queries, which screen readers use), its whole text the licence in the
// user's language; typing changes nothing; Enter accepts.
TEST(WindowedInstall, LicenceIsReadLineByLineWithTheCaret) {
    ASSERT_TRUE(RealInput::Available());
    const PageWords w = Words();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(setup.Window())) << "the window gives no accessible object";
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"alt+r"));
    HWND box = LicenceBox(setup.Window());
    ASSERT_NE(box, nullptr) << "the licence is no edit box";
    ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(box) && CaretShownIn(box); }, 60000))
        << "the licence box has no focus or no caret";
    EXPECT_TRUE(GetWindowLongW(box, GWL_STYLE) & ES_READONLY);

    // The screen reader's focus: the box's own object, named as the licence, read-only.
    auto focused = reader.Focused();
    ASSERT_TRUE(focused.has_value());
    EXPECT_EQ(focused->role, ROLE_SYSTEM_TEXT);
    EXPECT_EQ(focused->name, w.licenceText);

    const std::wstring text = BoxText(box);
    const std::wstring heading = Chinese() ? L"岚雀外教软件许可协议" : L"Kestrano Software Licence Agreement";
    EXPECT_EQ(text.rfind(heading, 0), 0u) << WideToUtf8(text.substr(0, 80));
    EXPECT_GT(text.size(), 500u);
    const int lines = static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
    ASSERT_GT(lines, 10);
    EXPECT_EQ(CaretLine(box), 0);
    EXPECT_EQ(LineText(box, text, 0), heading);
    setup.Shot(L"licence_caret_top");

    // Line by line, the box gives the whole licence, every character once.
    auto withoutBlanks = [](const std::wstring& t) {
        std::wstring out;
        for (wchar_t c : t) {
            if (!iswspace(c)) out += c;
        }
        return out;
    };
    std::wstring joined;
    for (int line = 0; line < lines; ++line) joined += LineText(box, text, line);
    EXPECT_EQ(withoutBlanks(joined), withoutBlanks(text));

    // Down moves the caret one line at a time.
    for (int line = 1; line <= 8; ++line) {
        ASSERT_NO_FATAL_FAILURE(setup.Press(L"Down"));
        ASSERT_TRUE(WaitUntil([&] { return CaretLine(box) == line; }, 60000))
            << "Down left the caret on line " << CaretLine(box) << ", not " << line;
    }
    // Page Down, then Ctrl+End: the caret on the last line, the box scrolled to it.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Next"));
    EXPECT_GT(CaretLine(box), 8);
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"ctrl+End"));
    ASSERT_TRUE(WaitUntil([&] { return CaretLine(box) == lines - 1; }, 60000)) << "caret on line " << CaretLine(box);
    EXPECT_GT(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "the box did not scroll with the caret";
    const DWORD selection = static_cast<DWORD>(SendMessageW(box, EM_GETSEL, 0, 0));
    EXPECT_EQ(LOWORD(selection), text.size()) << "the caret is not at the end of the text";
    setup.Shot(L"licence_caret_end");
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"ctrl+Home"));
    EXPECT_TRUE(WaitUntil([&] { return CaretLine(box) == 0; }, 60000));

    // Typing changes nothing.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"x BackSpace Delete"));
    EXPECT_EQ(BoxText(box), text);

    // Enter accepts the licence: back on the start page with Install focused.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Return"));
    EXPECT_TRUE(PageReads(reader, {w.startTitle, ROLE_SYSTEM_PUSHBUTTON, w.install, L""}));
    EXPECT_FALSE(IsWindowVisible(box));
    setup.Click(Points().close);
    EXPECT_TRUE(setup.EndsWith(kExitUserCancelled, 60000));
}

namespace {

// A top-level dialog of another process than the setup program (and this
// test) that shows the browser's title text: the folder browser.
struct BrowserFound {
    HWND window = nullptr;
    DWORD processId = 0;
};

BOOL CALLBACK HasStaticText(HWND child, LPARAM data) {
    auto* wanted = reinterpret_cast<std::pair<const wchar_t*, bool>*>(data);
    wchar_t text[256] = {};
    GetWindowTextW(child, text, 255);
    if (WindowClass(child) == L"Static" && std::wstring(text) == wanted->first) {
        wanted->second = true;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK VisitTopWindow(HWND window, LPARAM data) {
    auto* found = reinterpret_cast<BrowserFound*>(data);
    if (!IsWindowVisible(window) || WindowClass(window) != L"#32770") return TRUE;
    std::pair<const wchar_t*, bool> wanted{Chinese() ? L"请选择安装目录：" : L"folder choose：", false};
    EnumChildWindows(window, HasStaticText, reinterpret_cast<LPARAM>(&wanted));
    if (!wanted.second) return TRUE;
    found->window = window;
    GetWindowThreadProcessId(window, &found->processId);
    return FALSE;
}

BrowserFound FindFolderBrowser() {
    BrowserFound found;
    EnumWindows(VisitTopWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring ProcessImageName(DWORD processId) {
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    wchar_t path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!process || !QueryFullProcessImageNameW(process.Get(), 0, path, &size)) return std::wstring();
    const wchar_t* name = wcsrchr(path, L'\\');
    return name ? name + 1 : path;
}

POINT CentreOf(HWND window) {
    RECT r = {};
    GetWindowRect(window, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

std::wstring FieldText(HWND field) {
    wchar_t text[MAX_PATH] = {};
    SendMessageW(field, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text));
    return text;
}

// The folders the folder picker's program is written into, under the temporary folder.
std::vector<std::wstring> PickerFoldersInTemp() {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((std::wstring(temp) + L"Kestrano-picker-*").c_str(), &entry));
    if (!search.Valid()) return found;
    do {
        found.push_back(entry.cFileName);
    } while (FindNextFileW(search.Get(), &entry));
    return found;
}

// The setup log says the picker was started as the signed-in user: by the
// desktop shell or with a copy of its token.
bool PickerStartedUnelevated() {
    const std::vector<std::string> log = LogMessages(NewestSetupLog());
    return HasMessageStartingWith(log, "the folder picker was started by the desktop shell: ") ||
           HasMessageStartingWith(log, "the folder picker was started with the desktop shell's token: ");
}

// The folder row's edit box (the single-line one).
HWND FolderField(HWND window) {
    for (HWND child = FindWindowExW(window, nullptr, L"Edit", nullptr); child;
         child = FindWindowExW(window, child, L"Edit", nullptr)) {
        if (!(GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE)) return child;
    }
    return nullptr;
}

}  // namespace

// The browse button opens the shell's folder browser in a program of its own
// (the folder picker, started as the signed-in user; Wine has no unelevated
// token to show, so the picker's own process is what is seen), never in the
// setup program: its window belongs to another process, and shows the
// window's title text in the user's language. While it is open the setup
// window answers and its browse button is unavailable. A folder chosen in it
// with real keys and a click on OK shows in the folder field, the next
// browser opens on it and a cancel leaves the field alone, and the
// installation goes into that folder.
TEST(WindowedInstall, BrowseButtonShowsTheFolderBrowserOfAnotherProcess) {
    ASSERT_TRUE(RealInput::Available());
    ASSERT_TRUE(CreateDirectoryW(L"C:\\Apps", nullptr));
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    ScreenReader reader;
    ASSERT_TRUE(reader.Attach(setup.Window())) << "the window gives no accessible object";
    setup.Click(p.licenceOption);
    setup.Click(p.customOption);
    ASSERT_TRUE(WaitUntil([&] { return setup.Size().cy == Scaled(360) + Scaled(58); }, 60000)) << setup.Size().cy;
    HWND field = FolderField(setup.Window());
    ASSERT_NE(field, nullptr);
    const std::wstring proposed = FieldText(field);
    const wchar_t* browseName = Chinese() ? L"选择安装位置" : L"Choose the installation folder";

    setup.Click(p.browse);
    BrowserFound browser;
    ASSERT_TRUE(WaitUntil([&] { return (browser = FindFolderBrowser()).window != nullptr; }, 60000))
        << "no folder browser";
    EXPECT_NE(browser.processId, setup.ProcessId()) << "the setup program shows the shell's browser itself";
    EXPECT_NE(browser.processId, GetCurrentProcessId());
    EXPECT_EQ(ProcessImageName(browser.processId), L"KestranoFolderPicker.exe");
    DWORD_PTR answer = 0;
    EXPECT_NE(SendMessageTimeoutW(setup.Window(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0)
        << "the window does not answer while the browser is open";
    EXPECT_TRUE(reader.WaitFor([&] {
        auto button = reader.Find(ROLE_SYSTEM_PUSHBUTTON, browseName);
        return button && button->Has(STATE_SYSTEM_UNAVAILABLE);
    }, 60000)) << "the browse button can still be pressed: " << DescribeChildren(reader.Children());
    OnScreenWindow shown;
    ASSERT_TRUE(shown.Find(browser.processId, L"#32770", kWindowTimeoutMs));
    EXPECT_TRUE(shown.Shot(ShotName(L"folder_browser")));
    EXPECT_TRUE(PickerStartedUnelevated());

    // My Computer is selected: open it, go to C:, open it, down to its first folder, Apps.
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Right"));
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Right"));
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Right"));
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Down"));
    HWND ok = GetDlgItem(browser.window, IDOK);
    ASSERT_NE(ok, nullptr) << "the browser has no OK button";
    ASSERT_TRUE(RealInput::Click(CentreOf(ok))) << RealInput::Error();
    EXPECT_TRUE(WaitUntil([&] { return FieldText(field) == L"C:\\Apps"; }, 60000))
        << "the folder chosen is not in the field: " << WideToUtf8(FieldText(field)) << " (was "
        << WideToUtf8(proposed) << ")";
    EXPECT_TRUE(WaitUntil([&] { return FindFolderBrowser().window == nullptr; }, 60000));
    EXPECT_TRUE(reader.WaitFor([&] {
        auto button = reader.Find(ROLE_SYSTEM_PUSHBUTTON, browseName);
        return button && !button->Has(STATE_SYSTEM_UNAVAILABLE);
    }, 60000)) << "the browse button stays unavailable";
    setup.Shot(L"folder_browsed");
    // The picker's program went with its folder once the picker had ended.
    EXPECT_TRUE(WaitUntil([] { return PickerFoldersInTemp().empty(); }, 60000))
        << WideToUtf8(PickerFoldersInTemp().front());

    // Again: the browser opens on the folder just chosen; Escape cancels it
    // and the field keeps the folder.
    setup.Click(p.browse);
    ASSERT_TRUE(WaitUntil([&] { return (browser = FindFolderBrowser()).window != nullptr; }, 60000))
        << "no second folder browser";
    ASSERT_TRUE(shown.Find(browser.processId, L"#32770", kWindowTimeoutMs));
    EXPECT_TRUE(shown.Shot(ShotName(L"folder_browser_again")));
    ASSERT_NO_FATAL_FAILURE(setup.Press(L"Escape"));
    EXPECT_TRUE(WaitUntil([&] { return FindFolderBrowser().window == nullptr; }, 60000)) << "Escape did not cancel";
    EXPECT_TRUE(reader.WaitFor([&] {
        auto button = reader.Find(ROLE_SYSTEM_PUSHBUTTON, browseName);
        return button && !button->Has(STATE_SYSTEM_UNAVAILABLE);
    }, 60000));
    EXPECT_EQ(FieldText(field), L"C:\\Apps");

    setup.Click(p.start);
    ASSERT_TRUE(setup.WaitForPixel(p.successBadge, Greenish, 60000)) << "no success page";
    ExpectInstalledAndClientStarted(setup, L"C:\\Apps");
}

// The setup window closed while the browser is open takes the browser with
// it (the picker sees its pipe end), and no picker folder is left behind.
TEST(WindowedInstall, ClosingTheWindowEndsAnOpenFolderBrowser) {
    ASSERT_TRUE(RealInput::Available());
    const SkinPoints p = Points();
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    setup.Click(p.customOption);
    ASSERT_TRUE(WaitUntil([&] { return setup.Size().cy == Scaled(360) + Scaled(58); }, 60000)) << setup.Size().cy;
    setup.Click(p.browse);
    BrowserFound browser;
    ASSERT_TRUE(WaitUntil([&] { return (browser = FindFolderBrowser()).window != nullptr; }, 60000))
        << "no folder browser";
    UniqueHandle picker(OpenProcess(SYNCHRONIZE, FALSE, browser.processId));
    ASSERT_TRUE(picker);
    // The browser covers the window's middle, not its close button.
    setup.Click(p.close);
    EXPECT_TRUE(setup.EndsWith(kExitUserCancelled, 60000));
    EXPECT_EQ(WaitForSingleObject(picker.Get(), 60000), WAIT_OBJECT_0) << "the picker outlived the setup program";
    EXPECT_EQ(FindFolderBrowser().window, nullptr);
    EXPECT_TRUE(PickerFoldersInTemp().empty()) << WideToUtf8(PickerFoldersInTemp().front());
}

// When the folder picker cannot be started (here: the temporary folder it is
// written to is missing), the window says so in the user's language, in a
// message of its own kind; the field stays as it was and a folder can still
// be typed.
TEST(WindowedInstall, FolderPickerThatCannotStartIsExplainedAndTypingStillWorks) {
    ASSERT_TRUE(RealInput::Available());
    const SkinPoints p = Points();
    wchar_t temp[MAX_PATH] = {}, tmp[MAX_PATH] = {};
    GetEnvironmentVariableW(L"TEMP", temp, MAX_PATH);
    GetEnvironmentVariableW(L"TMP", tmp, MAX_PATH);
    SetEnvironmentVariableW(L"TEMP", L"C:\\no-such-temp");
    SetEnvironmentVariableW(L"TMP", L"C:\\no-such-temp");
    WindowedSetup setup;
    ASSERT_NO_FATAL_FAILURE(setup.Start());
    SetEnvironmentVariableW(L"TEMP", temp);
    SetEnvironmentVariableW(L"TMP", tmp);
    setup.Click(p.licenceOption);
    setup.Click(p.customOption);
    ASSERT_TRUE(WaitUntil([&] { return setup.Size().cy == Scaled(360) + Scaled(58); }, 60000)) << setup.Size().cy;
    HWND field = FolderField(setup.Window());
    ASSERT_NE(field, nullptr);
    const std::wstring proposed = FieldText(field);

    setup.Click(p.browse);
    HWND box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = FindMessageBoxOf(setup.ProcessId());
        return box && !MessageBoxText(box).empty();
    }, 60000)) << "no message";
    EXPECT_EQ(MessageBoxText(box), Chinese() ? L"无法打开文件夹浏览窗口，请直接在输入框中填写安装目录!"
                                             : L"the folder browser could not be opened, please type the "
                                               L"installation folder into the box!");
    EXPECT_EQ(WindowTitle(box), Chinese() ? L"安装程序提示" : L"setup prompt");
    EXPECT_EQ(FindFolderBrowser().window, nullptr);
    RECT boxRect = {};
    GetWindowRect(box, &boxRect);
    EXPECT_TRUE(RealInput::Screenshot(ShotName(L"folder_picker_failed"), boxRect));
    RECT okRect = {};
    GetWindowRect(GetDlgItem(box, IDOK), &okRect);
    ASSERT_TRUE(RealInput::Click(POINT{(okRect.left + okRect.right) / 2, (okRect.top + okRect.bottom) / 2}))
        << RealInput::Error();
    EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 60000));
    EXPECT_EQ(FieldText(field), proposed);
    ASSERT_NO_FATAL_FAILURE(setup.TypeFolder(L"C:\\Typed"));
    EXPECT_TRUE(WaitUntil([&] { return FieldText(field) == L"C:\\Typed"; }, 60000)) << WideToUtf8(FieldText(field));
    setup.Click(p.close);
    EXPECT_TRUE(setup.EndsWith(kExitUserCancelled, 60000));
}
