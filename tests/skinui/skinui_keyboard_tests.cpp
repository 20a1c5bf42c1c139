// The toolkit's keyboard in-process, on the test skin: the tab order and its
// wrap, hidden and disabled controls left out, Space, Enter and Esc, the text
// view's scrolling keys, the focus after a page change, and the focus ring
// drawn at the window's DPI. Keys go to the window that has the keyboard
// focus, as Windows sends them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/text.h"
#include "skin_window_test.h"

namespace {

class KeyboardTest : public SkinWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Open());
        ASSERT_EQ(GetFocus(), frame_->GetHWND()) << "the test window did not get the keyboard focus";
    }

    // Presses and releases a key where Windows would send it: to the window
    // with the keyboard focus, Shift held as asked.
    void Press(UINT key, bool shift = false, bool repeated = false) {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        BYTE before = keys[VK_SHIFT];
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        HWND target = GetFocus();
        LPARAM flags = 1 | (repeated ? (1 << 30) : 0);
        SendMessageW(target, WM_KEYDOWN, key, flags);
        SendMessageW(target, WM_KEYUP, key, 1 | (1 << 30) | (1u << 31));
        keys[VK_SHIFT] = before;
        SetKeyboardState(keys);
        PumpMessages();
    }
    std::wstring Focused() {
        CControlUI* focus = frame_->Manager().GetFocus();
        return focus ? focus->GetName() : L"(none)";
    }
    std::vector<std::wstring> TabOrderNames() {
        std::vector<std::wstring> names;
        for (CControlUI* control : frame_->Manager().GetTabOrder()) names.push_back(control->GetName());
        return names;
    }
    HWND EditWindow() { return Find(L"EditPath")->GetChildWindow(); }
};

TEST_F(KeyboardTest, TabAndShiftTabGoThroughTheTabOrderAndWrap) {
    // The skin's order, with the close button put last by its "taborder".
    const std::vector<std::wstring> order = {L"BtnPrimary", L"EditPath",  L"BtnBrowse", L"Licence",
                                             L"OptAgree",   L"BtnSecondary", L"BtnClose"};
    EXPECT_EQ(TabOrderNames(), order);
    EXPECT_EQ(Focused(), L"BtnPrimary");
    for (size_t i = 1; i <= order.size(); ++i) {
        Press(VK_TAB);
        const std::wstring& expected = order[i % order.size()];
        EXPECT_EQ(Focused(), expected) << "after " << i << " Tab";
        // The edit boxes take the keyboard focus themselves; drawn controls leave it with the window.
        HWND box = Find(expected.c_str())->GetChildWindow();
        EXPECT_EQ(GetFocus(), box ? box : frame_->GetHWND()) << WideToUtf8(expected);
    }
    for (size_t i = 1; i <= order.size(); ++i) {
        Press(VK_TAB, true);
        EXPECT_EQ(Focused(), order[(order.size() - i) % order.size()]) << "after " << i << " Shift+Tab";
    }
}

TEST_F(KeyboardTest, HiddenAndDisabledControlsAreLeftOutAndLoseTheFocus) {
    Find(L"BtnBrowse")->SetEnabled(false);
    Find(L"BottomRow")->SetVisible(false);
    const std::vector<std::wstring> order = {L"BtnPrimary", L"EditPath", L"Licence", L"BtnClose"};
    EXPECT_EQ(TabOrderNames(), order);
    for (size_t i = 1; i <= order.size(); ++i) {
        Press(VK_TAB);
        EXPECT_EQ(Focused(), order[i % order.size()]);
    }

    // A page change that hides the focused control gives the focus to the
    // first control of the new page; so does disabling it.
    Press(VK_TAB);
    Press(VK_TAB);
    ASSERT_EQ(Focused(), L"Licence");
    Find(L"Licence")->SetVisible(false);
    PumpMessages();
    EXPECT_EQ(Focused(), L"BtnPrimary");
    Find(L"BtnPrimary")->SetEnabled(false);
    PumpMessages();
    EXPECT_EQ(Focused(), L"EditPath");
    EXPECT_EQ(GetFocus(), EditWindow());
    // The edit box hidden with its row: the window takes the keyboard focus back.
    Find(L"PathRow")->SetVisible(false);
    PumpMessages();
    EXPECT_EQ(Focused(), L"BtnClose");
    EXPECT_EQ(GetFocus(), frame_->GetHWND());
    // Nothing left to focus.
    Find(L"CaptionRow")->SetVisible(false);
    PumpMessages();
    EXPECT_EQ(Focused(), L"(none)");
    Press(VK_TAB);
    EXPECT_EQ(Focused(), L"(none)");
}

TEST_F(KeyboardTest, SpacePressesTheFocusedControlEnterTheDefaultEscTheCancel) {
    const struct {
        const wchar_t* focus;
        UINT key;
        std::vector<std::wstring> events;
    } table[] = {
        {L"OptAgree", VK_SPACE, {L"click OptAgree unselected", L"selectchanged OptAgree selected"}},
        {L"OptAgree", VK_RETURN, {L"click BtnPrimary"}},
        {L"BtnSecondary", VK_SPACE, {L"click BtnSecondary"}},
        {L"BtnPrimary", VK_SPACE, {L"click BtnPrimary"}},
        // A focused push button takes Enter itself, as in Windows dialogs.
        {L"BtnBrowse", VK_RETURN, {L"click BtnBrowse"}},
        // The edit box keeps Space for typing and passes Enter and Esc on.
        {L"EditPath", VK_RETURN, {L"click BtnPrimary"}},
        {L"EditPath", VK_ESCAPE, {L"click BtnSecondary"}},
        {L"Licence", VK_ESCAPE, {L"click BtnSecondary"}},
        {L"Licence", VK_SPACE, {}},
        {L"BtnClose", VK_ESCAPE, {L"click BtnSecondary"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(WideToUtf8(row.focus) + " key " + std::to_string(row.key));
        frame_->Manager().SetFocus(Find(row.focus));
        PumpMessages();
        frame_->ClearEvents();
        Press(row.key);
        EXPECT_EQ(frame_->Events(), row.events);
    }

    // A key held down presses once.
    frame_->Manager().SetFocus(Find(L"BtnSecondary"));
    frame_->ClearEvents();
    Press(VK_SPACE);
    Press(VK_SPACE, false, true);
    EXPECT_EQ(frame_->Events(), std::vector<std::wstring>{L"click BtnSecondary"});
    // No default control enabled, no cancel control shown: the keys do nothing.
    Find(L"BtnPrimary")->SetEnabled(false);
    Find(L"BottomRow")->SetVisible(false);
    frame_->Manager().SetFocus(Find(L"BtnBrowse"));
    PumpMessages();
    frame_->ClearEvents();
    frame_->Manager().SetFocus(Find(L"Licence"));
    Press(VK_RETURN);
    Press(VK_ESCAPE);
    EXPECT_TRUE(frame_->Events().empty());
}

// Space presses when it is released, as Windows' buttons do: a key going down
// alone presses nothing, and a focus moved away before the release presses nothing.
TEST_F(KeyboardTest, SpacePressesOnRelease) {
    HWND window = frame_->GetHWND();
    frame_->Manager().SetFocus(Find(L"BtnSecondary"));
    frame_->ClearEvents();
    SendMessageW(window, WM_KEYDOWN, VK_SPACE, 1);
    PumpMessages();
    EXPECT_TRUE(frame_->Events().empty()) << "pressed on key-down";
    SendMessageW(window, WM_KEYUP, VK_SPACE, 1 | (1 << 30) | (1u << 31));
    PumpMessages();
    EXPECT_EQ(frame_->Events(), std::vector<std::wstring>{L"click BtnSecondary"});
    frame_->ClearEvents();
    SendMessageW(window, WM_KEYDOWN, VK_SPACE, 1);
    frame_->Manager().SetFocus(Find(L"BtnPrimary"));
    SendMessageW(window, WM_KEYUP, VK_SPACE, 1 | (1 << 30) | (1u << 31));
    PumpMessages();
    EXPECT_TRUE(frame_->Events().empty());
}

// "&" in a text marks the mnemonic: Alt and the letter (in either case) focus
// and press the control, from the window or from the edit box; the name read
// out leaves the mark out, a letter in brackets too; a hidden control's letter
// is nobody's.
TEST_F(KeyboardTest, AltAndTheMnemonicPressTheControl) {
    Find(L"BtnSecondary")->SetText(L"C&ancel");
    Find(L"BtnPrimary")->SetText(L"开始(&S)");
    EXPECT_EQ(Find(L"BtnSecondary")->Mnemonic(), L'A');
    EXPECT_EQ(Find(L"BtnSecondary")->AccessibleName(), L"Cancel");
    EXPECT_EQ(Find(L"BtnPrimary")->AccessibleName(), L"开始");
    EXPECT_EQ(Find(L"BtnPrimary")->KeyboardShortcut(), L"Alt+S");
    frame_->ClearEvents();
    SendMessageW(frame_->GetHWND(), WM_SYSCHAR, L'a', 1 << 29);
    PumpMessages();
    EXPECT_EQ(frame_->Events(), std::vector<std::wstring>{L"click BtnSecondary"});
    EXPECT_EQ(Focused(), L"BtnSecondary");
    frame_->Manager().SetFocus(Find(L"EditPath"));
    PumpMessages();
    frame_->ClearEvents();
    SendMessageW(EditWindow(), WM_SYSCHAR, L'S', 1 << 29);
    PumpMessages();
    EXPECT_EQ(frame_->Events(), std::vector<std::wstring>{L"click BtnPrimary"});
    Find(L"BottomRow")->SetVisible(false);
    PumpMessages();
    EXPECT_FALSE(frame_->Manager().HandleMnemonic(L'a'));
}

// A page (a control with page attributes) puts the focus on its first control
// when it appears, and again when that control becomes usable later, unless
// the user has chosen another control meanwhile.
TEST_F(KeyboardTest, APageFocusesItsFirstControlOnceItCanBeUsed) {
    CControlUI* page = Find(L"BottomRow");
    page->SetAttribute(L"firstfocus", L"BtnSecondary");
    Find(L"BtnSecondary")->SetEnabled(false);
    page->SetVisible(false);
    PumpMessages();
    page->SetVisible(true);
    PumpMessages();
    // Not usable yet: the first control of the tab order stands in.
    EXPECT_EQ(Focused(), L"BtnPrimary");
    Find(L"BtnSecondary")->SetEnabled(true);
    PumpMessages();
    EXPECT_EQ(Focused(), L"BtnSecondary");
    // The user tabs elsewhere: enabling it again leaves the focus there.
    Press(VK_TAB);
    EXPECT_EQ(Focused(), L"BtnClose");
    Find(L"BtnSecondary")->SetEnabled(false);
    Find(L"BtnSecondary")->SetEnabled(true);
    PumpMessages();
    EXPECT_EQ(Focused(), L"BtnClose");
}

TEST_F(KeyboardTest, EditBoxKeepsItsEditingKeysAndClicksElsewhereKeepItsFocus) {
    Press(VK_TAB);
    ASSERT_EQ(GetFocus(), EditWindow());
    for (wchar_t c : std::wstring(L"D:\\ab c")) SendMessageW(EditWindow(), WM_CHAR, c, 0);
    Press(VK_HOME);
    Press(VK_DELETE);
    EXPECT_EQ(Find(L"EditPath")->GetText(), L":\\ab c");
    // A click on a text or the background leaves the focus in the box; a
    // click on a button takes it.
    Click(CentreOf(L"Heading"));
    Click(POINT{Scaled(20), Scaled(300)});
    EXPECT_EQ(GetFocus(), EditWindow());
    Click(CentreOf(L"OptAgree"));
    EXPECT_EQ(Focused(), L"OptAgree");
    EXPECT_EQ(GetFocus(), frame_->GetHWND());
    // A click into the box gives it the focus again.
    SendMessageW(EditWindow(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(EditWindow(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PumpMessages();
    EXPECT_EQ(Focused(), L"EditPath");
}

TEST_F(KeyboardTest, CaretKeysMoveThroughTheFocusedTextViewAndTheBarFollows) {
    auto* licence = static_cast<CRichEditUI*>(Find(L"Licence"));
    frame_->Manager().SetFocus(licence);
    HWND box = licence->GetEditWindow();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetFocus(), box);
    const int range = licence->GetScrollRange();
    ASSERT_GT(range, 0);
    auto caretLine = [&] { return static_cast<int>(SendMessageW(box, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0)); };
    const int lines = static_cast<int>(SendMessageW(box, EM_GETLINECOUNT, 0, 0));
    EXPECT_EQ(caretLine(), 0);
    // The caret moves a line at a time; the text scrolls only once it leaves the view.
    Press(VK_DOWN);
    EXPECT_EQ(caretLine(), 1);
    EXPECT_EQ(licence->GetScrollPos(), 0);
    Press(VK_UP);
    EXPECT_EQ(caretLine(), 0);
    Press(VK_UP);
    EXPECT_EQ(caretLine(), 0);
    Press(VK_NEXT);
    EXPECT_GT(caretLine(), 1);
    // Pages down to the last line: the bar at its end, the text read-only throughout.
    for (int i = 0; i < lines && caretLine() < lines - 1; ++i) Press(VK_NEXT);
    EXPECT_EQ(caretLine(), lines - 1);
    EXPECT_EQ(licence->GetScrollPos(), range);
    const LRESULT length = SendMessageW(box, WM_GETTEXTLENGTH, 0, 0);
    SendMessageW(box, WM_CHAR, L'x', 1);
    EXPECT_EQ(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0), length);
    for (int i = 0; i < lines && caretLine() > 0; ++i) Press(VK_PRIOR);
    EXPECT_EQ(caretLine(), 0);
    EXPECT_EQ(licence->GetScrollPos(), 0);
    // The bar dragged to a place scrolls the text there; Tab leaves the box.
    licence->SetScrollPos(range);
    EXPECT_EQ(licence->GetScrollPos(), range);
    EXPECT_GT(SendMessageW(box, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    Press(VK_TAB);
    EXPECT_NE(Focused(), L"Licence");
}

// The ring's colours as the window shows them, read back from the window.
COLORREF PixelOf(HWND window, int x, int y) {
    HDC dc = GetDC(window);
    COLORREF colour = GetPixel(dc, x, y);
    ReleaseDC(window, dc);
    return colour;
}

bool Dark(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 80; }

// The dark pixels on the row, from x0 leftwards over the given width.
int DarkRunLeftOf(HWND window, int x0, int y, int width) {
    int dark = 0;
    for (int x = x0 - width; x < x0; ++x) dark += Dark(PixelOf(window, x, y)) ? 1 : 0;
    return dark;
}

// Windows' "show keyboard cues" setting for the life of the scope.
class KeyboardCuesSetting {
public:
    explicit KeyboardCuesSetting(bool shown) {
        SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &before_, 0);
        Set(shown);
    }
    ~KeyboardCuesSetting() { Set(before_ != FALSE); }

private:
    static void Set(bool shown) {
        SystemParametersInfoW(SPI_SETKEYBOARDCUES, 0, reinterpret_cast<void*>(static_cast<UINT_PTR>(shown)), 0);
    }
    BOOL before_ = FALSE;
};

TEST_F(KeyboardTest, FocusRingAppearsOnceTheKeyboardIsUsedAndScalesWithTheDpi) {
    const int edge = MulDiv(1, ExpectedDpi(), 96), band = MulDiv(2, ExpectedDpi(), 96);
    const int reach = 2 * edge + band;
    auto ringBandAt = [&](const wchar_t* name) {
        UpdateWindow(frame_->GetHWND());
        const RECT& r = Find(name)->GetPos();
        return DarkRunLeftOf(frame_->GetHWND(), r.left - edge, (r.top + r.bottom) / 2, band + 2 * edge);
    };
    auto reopen = [&] {
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
        Open();
    };
    {
        KeyboardCuesSetting hidden(false);
        ASSERT_NO_FATAL_FAILURE(reopen());
        // The focus is on the start button from the start, drawn only once keys are used.
        ASSERT_EQ(Focused(), L"BtnPrimary");
        EXPECT_EQ(ringBandAt(L"BtnPrimary"), 0);
        Press(VK_TAB);
        Press(VK_TAB, true);
        ASSERT_EQ(Focused(), L"BtnPrimary");
        EXPECT_EQ(ringBandAt(L"BtnPrimary"), band);
        const RECT& button = Find(L"BtnPrimary")->GetPos();
        EXPECT_FALSE(Dark(PixelOf(frame_->GetHWND(), button.left - reach - 1, (button.top + button.bottom) / 2)));
        // Around the edit box while it has the keyboard focus; gone from the button.
        Press(VK_TAB);
        ASSERT_EQ(GetFocus(), EditWindow());
        EXPECT_EQ(ringBandAt(L"EditPath"), band);
        EXPECT_EQ(ringBandAt(L"BtnPrimary"), 0);
        // Not drawn while the window does not have the keyboard focus.
        HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 50, 50, nullptr,
                                     nullptr, nullptr, nullptr);
        SetForegroundWindow(other);
        SetFocus(other);
        PumpMessages();
        ASSERT_EQ(GetFocus(), other);
        EXPECT_EQ(ringBandAt(L"EditPath"), 0);
        DestroyWindow(other);
    }
    // With Windows set to show keyboard cues, the ring is there from the start.
    KeyboardCuesSetting shown(true);
    ASSERT_NO_FATAL_FAILURE(reopen());
    ASSERT_EQ(Focused(), L"BtnPrimary");
    EXPECT_EQ(ringBandAt(L"BtnPrimary"), band);
}

}  // namespace
