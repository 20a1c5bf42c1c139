// The skin toolkit in-process, on the test skins made at build time: the tree
// and its layout as the windows rely on them, lookup by name and point, mouse
// input through the window's own messages, the controls' states, DPI scaling,
// and broken skins that must not bring the window down.
#include <gtest/gtest.h>

#include <stdexcept>

#include "foundation/log.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "skin_window_test.h"
#include "test_log.h"

namespace {

TEST_F(SkinWindowTest, WindowTakesTheSkinsSizeAndDpi) {
    Open();
    ASSERT_TRUE(frame_->SkinBuilt());
    EXPECT_EQ(frame_->Manager().GetDpi(), static_cast<UINT>(ExpectedDpi()));
    RECT window = {};
    GetWindowRect(frame_->GetHWND(), &window);
    EXPECT_EQ(window.right - window.left, Scaled(480));
    EXPECT_EQ(window.bottom - window.top, Scaled(360));
    RECT caption = frame_->Manager().GetCaptionRect();
    EXPECT_EQ(caption.bottom, Scaled(51));
    LOGFONTW font = {};
    GetObjectW(frame_->Manager().GetFont(5), sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -Scaled(20));
    GetObjectW(frame_->Manager().GetFont(2), sizeof(font), &font);
    EXPECT_TRUE(font.lfUnderline);
    GetObjectW(frame_->Manager().GetFont(3), sizeof(font), &font);
    EXPECT_EQ(font.lfWeight, FW_BOLD);
}

TEST_F(SkinWindowTest, TreeHasTheSkinsControlsWithTheirKindsAndVisibility) {
    Open();
    struct Expected {
        const wchar_t* name;
        const wchar_t* kind;
        bool visible;
    };
    const Expected table[] = {
        {L"Root", L"ContainerUI", true},           {L"Content", L"VerticalLayoutUI", true},
        {L"CaptionRow", L"HorizontalLayoutUI", true}, {L"LabelTitle", L"LabelUI", true},
        {L"BtnClose", L"ButtonUI", true},          {L"Subheading", L"TextUI", true},
        {L"BtnPrimary", L"ButtonUI", true},        {L"HiddenCover", L"ControlUI", false},
        {L"EditPath", L"EditUI", true},            {L"ProgressDemo", L"ProgressUI", true},
        {L"Licence", L"RichEditUI", true},         {L"OptAgree", L"OptionUI", true},
    };
    for (const Expected& e : table) {
        CControlUI* control = Find(e.name);
        ASSERT_NE(control, nullptr) << WideToUtf8(e.name);
        EXPECT_STREQ(control->GetClass(), e.kind) << WideToUtf8(e.name);
        EXPECT_EQ(control->IsVisible(), e.visible) << WideToUtf8(e.name);
    }
    EXPECT_EQ(Find(L"NoSuchControl"), nullptr);
    EXPECT_EQ(Find(L"BtnPrimary")->GetText(), L"Start");
    EXPECT_EQ(static_cast<CEditUI*>(Find(L"EditPath"))->GetHint(), L"Please choose a folder");
}

// Positions computed by the layouts from the skin's 96-DPI numbers: floats at
// x,y in their row, fixed sizes and paddings stacked, stretching controls
// sharing what is left.
TEST_F(SkinWindowTest, LayoutsPlaceTheControlsWhereTheSkinSays) {
    Open();
    frame_->Manager().EnsureLayout();
    const std::pair<const wchar_t*, RECT> table[] = {
        {L"Root", {0, 0, 480, 360}},          {L"Background", {0, 0, 480, 360}},
        {L"CaptionRow", {0, 0, 480, 40}},     {L"LabelTitle", {10, 10, 310, 30}},
        {L"BtnClose", {452, 3, 476, 27}},     {L"LogoRow", {0, 40, 480, 104}},
        {L"Logo", {40, 46, 96, 102}},         {L"ButtonRow", {0, 114, 480, 164}},
        {L"BtnPrimary", {140, 114, 340, 158}}, {L"PathRow", {40, 178, 440, 210}},
        {L"EditPath", {40, 178, 400, 210}},   {L"BtnBrowse", {408, 182, 440, 206}},
        {L"ProgressDemo", {40, 231, 380, 241}}, {L"LabelPercent", {390, 224, 440, 248}},
        {L"Licence", {40, 260, 440, 320}},    {L"OptAgree", {40, 328, 240, 358}},
        {L"Spacer", {240, 328, 310, 358}},    {L"MissingPicture", {310, 328, 340, 358}},
        {L"BtnSecondary", {340, 328, 440, 358}},
    };
    for (const auto& row : table) {
        const RECT& at = Find(row.first)->GetPos();
        const RECT& skin = row.second;
        // Each edge is scaled on its own and rounded: one pixel either way.
        EXPECT_NEAR(at.left, Scaled(skin.left), 1) << WideToUtf8(row.first);
        EXPECT_NEAR(at.top, Scaled(skin.top), 1) << WideToUtf8(row.first);
        EXPECT_NEAR(at.right, Scaled(skin.right), 1) << WideToUtf8(row.first);
        EXPECT_NEAR(at.bottom, Scaled(skin.bottom), 1) << WideToUtf8(row.first);
    }
    // The edit box itself lies inside the edit control, inside its text padding.
    HWND edit = static_cast<CEditUI*>(Find(L"EditPath"))->GetEditWindow();
    ASSERT_TRUE(IsWindowVisible(edit));
    RECT box = {};
    GetWindowRect(edit, &box);
    MapWindowPoints(nullptr, frame_->GetHWND(), reinterpret_cast<POINT*>(&box), 2);
    EXPECT_EQ(box.left, Scaled(48));
    EXPECT_LE(box.right, Scaled(392) + 1);
    EXPECT_GT(box.top, Scaled(178));
    EXPECT_LT(box.bottom, Scaled(210));
}

TEST_F(SkinWindowTest, ControlsAreFoundByPointAndHiddenOnesAreNotHit) {
    Open();
    CPaintManagerUI& manager = frame_->Manager();
    EXPECT_EQ(manager.FindControl(CentreOf(L"BtnPrimary")), Find(L"BtnPrimary"));
    EXPECT_EQ(manager.FindControl(POINT{Scaled(400), Scaled(20)}), Find(L"CaptionRow"));
    EXPECT_EQ(manager.FindControl(POINT{Scaled(20), Scaled(140)}), Find(L"ButtonRow"));
    EXPECT_EQ(manager.FindControl(POINT{-5, -5}), nullptr);
    POINT button = CentreOf(L"BtnPrimary");
    Find(L"HiddenCover")->SetVisible(true);
    EXPECT_EQ(manager.FindControl(button), Find(L"HiddenCover"));
    Find(L"HiddenCover")->SetVisible(false);
    Find(L"BtnPrimary")->SetVisible(false);
    EXPECT_EQ(manager.FindControl(button), Find(L"ButtonRow"));
}

TEST_F(SkinWindowTest, CaptionBandDragsExceptOverButtonsOptionsAndText) {
    Open();
    auto hitTest = [&](int x, int y) {
        POINT pt = {Scaled(x), Scaled(y)};
        ClientToScreen(frame_->GetHWND(), &pt);
        return SendMessageW(frame_->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    EXPECT_EQ(hitTest(200, 20), HTCAPTION);  // the title label
    EXPECT_EQ(hitTest(460, 12), HTCLIENT);   // the close button
    EXPECT_EQ(hitTest(60, 45), HTCAPTION);   // the logo, still inside the 51-pixel band
    EXPECT_EQ(hitTest(200, 70), HTCLIENT);   // below the band
}

TEST_F(SkinWindowTest, ButtonClickReachesEveryNotifierWithItsSender) {
    Open();
    struct Receiver : INotifyUI {
        std::vector<std::wstring> seen;
        void Notify(TNotifyUI& msg) override { seen.push_back(msg.sType + L" " + msg.pSender->GetName()); }
    } second;
    ASSERT_TRUE(frame_->Manager().AddNotifier(&second));
    Click(CentreOf(L"BtnPrimary"));
    EXPECT_EQ(frame_->Events(), std::vector<std::wstring>{L"click BtnPrimary"});
    EXPECT_EQ(second.seen, std::vector<std::wstring>{L"click BtnPrimary"});
    frame_->Manager().RemoveNotifier(&second);

    // Pressed on the button, released elsewhere: no click.
    frame_->ClearEvents();
    POINT inside = CentreOf(L"BtnPrimary");
    SendMessageW(frame_->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(inside.x, inside.y));
    SendMessageW(frame_->GetHWND(), WM_LBUTTONUP, 0, MAKELPARAM(Scaled(20), Scaled(300)));
    EXPECT_TRUE(frame_->Events().empty());

    // A disabled button sends nothing.
    Find(L"BtnPrimary")->SetEnabled(false);
    Click(CentreOf(L"BtnPrimary"));
    EXPECT_TRUE(frame_->Events().empty());
}

TEST_F(SkinWindowTest, OptionSendsClickBeforeItTogglesItsSelection) {
    Open();
    auto* option = static_cast<COptionUI*>(Find(L"OptAgree"));
    ASSERT_FALSE(option->IsSelected());
    Click(CentreOf(L"OptAgree"));
    EXPECT_TRUE(option->IsSelected());
    Click(CentreOf(L"OptAgree"));
    EXPECT_FALSE(option->IsSelected());
    EXPECT_EQ(frame_->Events(), (std::vector<std::wstring>{L"click OptAgree unselected", L"selectchanged OptAgree selected",
                                                           L"click OptAgree selected",
                                                           L"selectchanged OptAgree unselected"}));
    frame_->ClearEvents();
    option->Selected(true, false);
    EXPECT_TRUE(frame_->Events().empty());
    option->Selected(true);
    EXPECT_TRUE(frame_->Events().empty());
}

TEST_F(SkinWindowTest, ProgressTakesValuesInsideItsRangeOnly) {
    Open();
    auto* bar = static_cast<CProgressUI*>(Find(L"ProgressDemo"));
    EXPECT_EQ(bar->GetValue(), 40);
    const std::pair<int, int> table[] = {{0, 0}, {100, 100}, {37, 37}, {101, 37}, {-1, 37}, {1000, 37}};
    for (const auto& row : table) {
        EXPECT_EQ(bar->SetValue(row.first), row.first >= 0 && row.first <= 100) << row.first;
        EXPECT_EQ(bar->GetValue(), row.second) << row.first;
    }
}

// The pixels of a window's client area, as drawn now, that are not white.
int NonWhitePixels(HWND window) {
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    RECT client = {};
    GetClientRect(window, &client);
    HDC dc = GetDC(window);
    int count = 0;
    for (int y = client.top; y < client.bottom; ++y) {
        for (int x = client.left; x < client.right; ++x) {
            COLORREF pixel = GetPixel(dc, x, y);
            if (pixel != CLR_INVALID && pixel != RGB(255, 255, 255)) ++count;
        }
    }
    ReleaseDC(window, dc);
    return count;
}

TEST_F(SkinWindowTest, EditBoxTakesTypedTextAndKeepsItsHint) {
    Open();
    auto* edit = static_cast<CEditUI*>(Find(L"EditPath"));
    HWND box = edit->GetEditWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(edit->GetHint(), IsChineseUI() ? L"请选择文件夹" : L"Please choose a folder");
    // The empty box shows its hint: something other than its white background.
    EXPECT_GT(NonWhitePixels(box), 0);
    for (wchar_t c : std::wstring(L"D:\\课程")) SendMessageW(box, WM_CHAR, c, 0);
    EXPECT_EQ(edit->GetText(), L"D:\\课程");
    edit->SetText(L"C:\\Program Files\\Kestrano\\");
    wchar_t shown[MAX_PATH] = {};
    GetWindowTextW(box, shown, MAX_PATH);
    EXPECT_STREQ(shown, L"C:\\Program Files\\Kestrano\\");
    // Hidden with its row, shown again with it.
    Find(L"PathRow")->SetVisible(false);
    frame_->Manager().EnsureLayout();
    EXPECT_FALSE(IsWindowVisible(box));
    Find(L"PathRow")->SetVisible(true);
    frame_->Manager().EnsureLayout();
    EXPECT_TRUE(IsWindowVisible(box));
}

TEST_F(SkinWindowTest, DisabledTextViewScrollsWithTheWheelWithinItsRange) {
    Open();
    auto* licence = static_cast<CRichEditUI*>(Find(L"Licence"));
    EXPECT_FALSE(licence->IsEnabled());
    frame_->Manager().EnsureLayout();
    int range = licence->GetScrollRange();
    ASSERT_GT(range, 0);
    POINT at = CentreOf(L"Licence");
    ClientToScreen(frame_->GetHWND(), &at);
    SendMessageW(frame_->GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    EXPECT_GT(licence->GetScrollPos(), 0);
    for (int i = 0; i < 100; ++i) {
        SendMessageW(frame_->GetHWND(), WM_MOUSEWHEEL, MAKEWPARAM(0, -WHEEL_DELTA), MAKELPARAM(at.x, at.y));
    }
    EXPECT_EQ(licence->GetScrollPos(), range);
    licence->SetText(L"short");
    EXPECT_EQ(licence->GetScrollPos(), 0);
    EXPECT_EQ(licence->GetScrollRange(), 0);
}

// Whether a text fits is measured as it is drawn: a line of as many letters
// as the label holds fits and one letter more does not, mnemonic marks take
// no room, and wrapped text fits while its lines stay within the height.
TEST_F(SkinWindowTest, TextFitsWhileItsDrawnLinesStayInsideTheControl) {
    Open();
    CControlUI* heading = Find(L"Heading");
    std::wstring line;
    for (heading->SetText(L"W"); heading->TextFits(); heading->SetText(line + L"W")) line += L"W";
    ASSERT_FALSE(line.empty());
    heading->SetText(line);
    EXPECT_TRUE(heading->TextFits());
    std::wstring marked;
    for (wchar_t letter : line) marked += std::wstring(L"&") + letter;
    heading->SetText(marked);
    EXPECT_TRUE(heading->TextFits()) << "the mnemonic marks were measured";
    heading->SetText(L"");
    EXPECT_TRUE(heading->TextFits());

    CControlUI* wrapped = Find(L"Subheading");
    wrapped->SetText(L"One short line");
    EXPECT_TRUE(wrapped->TextFits());
    std::wstring paragraph;
    for (int word = 0; word < 40; ++word) paragraph += L"lesson ";
    wrapped->SetText(paragraph);
    EXPECT_FALSE(wrapped->TextFits());
    // The typed text scrolls: the edit box always fits.
    Find(L"EditPath")->SetText(paragraph + paragraph);
    EXPECT_TRUE(Find(L"EditPath")->TextFits());
}

// A move to a monitor of another DPI: everything is laid out and drawn again at
// the new scale, and the window takes the size Windows suggests.
TEST_F(SkinWindowTest, DpiChangeScalesLayoutFontsAndWindow) {
    Open();
    RECT window = {};
    GetWindowRect(frame_->GetHWND(), &window);
    RECT suggested = {window.left, window.top, window.left + 960, window.top + 720};
    SendMessageW(frame_->GetHWND(), WM_DPICHANGED, MAKEWPARAM(192, 192), reinterpret_cast<LPARAM>(&suggested));
    PumpMessages();
    EXPECT_EQ(frame_->Manager().GetDpi(), 192u);
    frame_->Manager().EnsureLayout();
    const RECT& button = Find(L"BtnPrimary")->GetPos();
    EXPECT_EQ(button.left, 280);
    EXPECT_EQ(button.right - button.left, 400);
    LOGFONTW font = {};
    GetObjectW(frame_->Manager().GetFont(0), sizeof(font), &font);
    EXPECT_EQ(font.lfHeight, -26);
    GetWindowRect(frame_->GetHWND(), &window);
    EXPECT_EQ(window.right - window.left, 960);
    Click(CentreOf(L"BtnPrimary"));
    EXPECT_EQ(frame_->Events(), std::vector<std::wstring>{L"click BtnPrimary"});
}

// Broken skins: the window still comes up, without what could not be read,
// and the log says what went wrong.
TEST(SkinFailureTest, BrokenSkinsAreLoggedAndDoNotBringTheWindowDown) {
    struct Case {
        const wchar_t* zip;
        bool treeBuilt;
        const char* logged;
    };
    const Case table[] = {
        {L"test_skin_damaged.zip", false, "skin zip: cannot read Skin-en.xml"},
        {L"test_skin_crc.zip", false, "skin zip: cannot read Skin-en.xml"},
        {L"test_skin_badxml.zip", false, "skin XML error: "},
        {L"test_skin_noimages.zip", true, "skin zip: cannot read bg.png"},
        {L"test_skin.zip", true, "skin zip: cannot read missing.png"},
        // Sizes no screen has are read as the largest a skin may give, and
        // a picture that large is not scaled.
        {L"test_skin_huge.zip", true, "skin image too large to scale: bg.png"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(WideToUtf8(c.zip));
        ScopedTestLog log(L"skin-failure");
        UseSkinZip(c.zip);
        CTestFrame frame(L"Skin-en.xml");
        ASSERT_TRUE(frame.Create(nullptr, L"SkinTest", WS_THICKFRAME, 0, 0, 0, 430, 430));
        frame.ShowWindow();
        UpdateWindow(frame.GetHWND());
        PumpMessages();
        EXPECT_EQ(frame.SkinBuilt(), c.treeBuilt);
        EXPECT_EQ(frame.Manager().GetRoot() != nullptr, c.treeBuilt);
        if (CControlUI* huge = frame.Manager().GetRoot() ? frame.Manager().GetRoot()->FindControlByName(L"Huge") : nullptr) {
            EXPECT_EQ(huge->GetFixedWidth(), 16384);
            EXPECT_TRUE(IsWindowVisible(frame.GetHWND()));
        }
        DestroyWindow(frame.GetHWND());
        PumpMessages();
        EXPECT_TRUE(HasMessageStartingWith(log.Messages(), c.logged));
    }
}

}  // namespace

namespace {

// A control of the window's own, made by the builder's callback: it counts
// the ticks of a timer it asks the paint manager for.
class CTickCounterUI : public CControlUI {
public:
    LPCWSTR GetClass() const override { return L"TickCounterUI"; }
    void DoEvent(TEventUI& event) override {
        if (event.type == EventType::Timer && event.wParam == 7) ++ticks;
    }
    int ticks = 0;
};

class CustomControlFrame : public CWindowWnd, public IDialogBuilderCallback {
public:
    CControlUI* CreateControl(LPCWSTR className) override {
        return std::wstring(className) == L"TickCounter" ? new CTickCounterUI : nullptr;
    }
    CPaintManagerUI manager;

protected:
    LPCWSTR GetWindowClassName() const override { return L"KestranoSkinCustomFrame"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CREATE) {
            manager.Init(hwnd_);
            CDialogBuilder builder;
            manager.AttachDialog(builder.CreateFromText(
                "<Window size=\"200,100\"><VerticalLayout name=\"Root\"><TickCounter name=\"Ticker\"/>"
                "<Unknown name=\"Skipped\"/><Label name=\"After\"/></VerticalLayout></Window>",
                this, &manager));
            return 0;
        }
        LRESULT result = 0;
        if (manager.MessageHandler(msg, wParam, lParam, result)) return result;
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }
};

}  // namespace

TEST(SkinBuilderTest, CallbackControlsJoinTheTreeAndGetTheirTimers) {
    CustomControlFrame frame;
    ASSERT_TRUE(frame.Create(nullptr, L"Custom", WS_POPUP, 0, 0, 10, 10));
    auto* ticker = dynamic_cast<CTickCounterUI*>(frame.manager.FindControl(std::wstring(L"Ticker")));
    ASSERT_NE(ticker, nullptr);
    EXPECT_EQ(frame.manager.FindControl(std::wstring(L"Skipped")), nullptr);
    EXPECT_NE(frame.manager.FindControl(std::wstring(L"After")), nullptr);
    ASSERT_TRUE(frame.manager.SetTimer(ticker, 7, 20));
    DWORD start = GetTickCount();
    while (ticker->ticks < 3 && GetTickCount() - start < 3000) PumpMessages();
    EXPECT_GE(ticker->ticks, 3);
    frame.manager.KillTimer(ticker, 7);
    int ticks = ticker->ticks;
    for (int i = 0; i < 5; ++i) PumpMessages();
    EXPECT_EQ(ticker->ticks, ticks);
    DestroyWindow(frame.GetHWND());
}

namespace {

// A window built on an existing class: what it does not handle itself goes
// to that class's own procedure.
class StaticTextWindow : public CWindowWnd {
protected:
    LPCWSTR GetWindowClassName() const override { return L"KestranoSkinStaticText"; }
    LPCWSTR GetSuperClassName() const override { return L"STATIC"; }
};

}  // namespace

TEST(SkinWindowBaseTest, SuperclassedWindowKeepsItsClassBehaviour) {
    StaticTextWindow window;
    ASSERT_TRUE(window.Create(nullptr, L"static text", WS_POPUP, 0, 0, 100, 20));
    wchar_t text[32] = {};
    GetWindowTextW(window.GetHWND(), text, 32);
    EXPECT_STREQ(text, L"static text");
    // Only the static control's own procedure says it is a static control.
    EXPECT_EQ(SendMessageW(window.GetHWND(), WM_GETDLGCODE, 0, 0) & DLGC_STATIC, DLGC_STATIC);
    DestroyWindow(window.GetHWND());
}

namespace {

// A window whose creation fails, and one whose handler throws on a message.
class RefusingWindow : public CWindowWnd {
public:
    int finalMessages = 0;

protected:
    LPCWSTR GetWindowClassName() const override { return L"KestranoSkinRefusing"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_CREATE) return -1;
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }
    void OnFinalMessage(HWND) override { ++finalMessages; }
};

class ThrowingWindow : public RefusingWindow {
protected:
    LPCWSTR GetWindowClassName() const override { return L"KestranoSkinThrowing"; }
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
        if (msg == WM_APP) throw std::runtime_error("handler failed");
        return CWindowWnd::HandleMessage(msg, wParam, lParam);
    }
};

}  // namespace

// A window that fails in WM_CREATE is still its creator's: no final message,
// so the creator deletes it exactly once.
TEST(SkinWindowBaseTest, FailedCreationLeavesTheObjectToItsCreator) {
    RefusingWindow window;
    EXPECT_EQ(window.Create(nullptr, L"refusing", WS_POPUP, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(window.GetHWND(), nullptr);
    EXPECT_EQ(window.finalMessages, 0);
}

// An exception in a handler stops at the window procedure and is logged; the
// window goes on and its final message comes once.
TEST(SkinWindowBaseTest, ExceptionInAHandlerIsLoggedAndStopsThere) {
    ScopedTestLog log(L"window-exception");
    ThrowingWindow window;
    ASSERT_TRUE(window.Create(nullptr, L"throwing", WS_POPUP, 0, 0, 10, 10));
    SendMessageW(window.GetHWND(), WM_APP, 0, 0);
    EXPECT_TRUE(IsWindow(window.GetHWND()));
    DestroyWindow(window.GetHWND());
    EXPECT_EQ(window.finalMessages, 1);
    EXPECT_TRUE(HasMessageStartingWith(log.Messages(), "window message 0x8000 failed: handler failed"));
}

namespace {

constexpr wchar_t kHighContrastKey[] = L"Control Panel\\Accessibility\\HighContrast";

// Windows' high-contrast setting for the user, as Windows stores it.
void StoreHighContrast(bool on) {
    const wchar_t* flags = on ? L"127" : L"126";
    RegSetKeyValueW(HKEY_CURRENT_USER, kHighContrastKey, L"Flags", REG_SZ, flags,
                    static_cast<DWORD>((wcslen(flags) + 1) * sizeof(wchar_t)));
}

// On for the life of the scope.
struct StoredHighContrast {
    StoredHighContrast() { StoreHighContrast(true); }
    ~StoredHighContrast() { StoreHighContrast(false); }
};

COLORREF WindowPixel(HWND window, POINT pt) {
    UpdateWindow(window);
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, pt.x, pt.y);
    ReleaseDC(window, dc);
    return colour;
}

}  // namespace

// High contrast on when the window opens: the window's colour where the
// skin's decorative picture was, the push button a system button (its face
// colour beside its text), the edit boxes in the system's window colours; a
// change of the setting, told with WM_SETTINGCHANGE, draws the skin again.
TEST_F(SkinWindowTest, HighContrastDrawsWithTheSystemColoursAndFollowsTheSetting) {
    StoredHighContrast highContrast;
    Open();
    HWND window = frame_->GetHWND();
    EXPECT_TRUE(frame_->Manager().IsHighContrast());
    const RECT button = Find(L"BtnPrimary")->GetPos();
    const POINT face = {button.left + Scaled(6), (button.top + button.bottom) / 2};
    const RECT logo = Find(L"Logo")->GetPos();
    const POINT picture = {(logo.left + logo.right) / 2, (logo.top + logo.bottom) / 2};
    EXPECT_EQ(WindowPixel(window, face), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(WindowPixel(window, picture), GetSysColor(COLOR_WINDOW));
    HWND box = static_cast<CEditUI*>(Find(L"EditPath"))->GetEditWindow();
    RECT inside = {};
    GetClientRect(box, &inside);
    EXPECT_EQ(WindowPixel(box, POINT{inside.right - 2, inside.bottom / 2}), GetSysColor(COLOR_WINDOW));

    StoreHighContrast(false);
    SendMessageW(window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    EXPECT_FALSE(frame_->Manager().IsHighContrast());
    EXPECT_NE(WindowPixel(window, face), GetSysColor(COLOR_BTNFACE));
    StoreHighContrast(true);
    SendMessageW(window, WM_SYSCOLORCHANGE, 0, 0);
    EXPECT_TRUE(frame_->Manager().IsHighContrast());
    EXPECT_EQ(WindowPixel(window, face), GetSysColor(COLOR_BTNFACE));
}
