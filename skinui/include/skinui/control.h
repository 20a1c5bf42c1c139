// The base of every skin control: name, kind, position rules (in a layout or
// floating at x,y), padding, size, background, text with font, colour and
// alignment, visibility and enabled state. Geometry given by the skin is in
// 96-DPI units; the paint manager scales it to the window's DPI when it lays
// the tree out, and GetPos answers in the window's pixels. Each kind of
// control also says how the keyboard reaches it (focus, its keys, its default
// action) and how a screen reader sees it (role, name, state, value).
#pragma once

#include <windows.h>
#include <string>
#include <vector>

#include "skinui/types.h"

class CPaintManagerUI;
class CContainerUI;
struct RenderTarget;

class CControlUI {
public:
    CControlUI() = default;
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The kind of control as the window asks for it ("ButtonUI", "OptionUI", ...).
    virtual LPCWSTR GetClass() const { return L"ControlUI"; }

    const std::wstring& GetName() const { return name_; }
    void SetName(const std::wstring& name) { name_ = name; }

    CPaintManagerUI* GetManager() const { return manager_; }
    CContainerUI* GetParent() const { return parent_; }
    // Joins the control (and its children) to a manager under a parent.
    virtual void SetManager(CPaintManagerUI* manager, CContainerUI* parent);

    virtual std::wstring GetText() const { return text_; }
    virtual void SetText(const std::wstring& text);

    bool IsVisible() const { return visible_; }
    virtual void SetVisible(bool visible = true);
    // Visible itself and inside visible containers.
    bool IsVisibleInTree() const;
    bool IsEnabled() const { return enabled_; }
    virtual void SetEnabled(bool enabled = true);

    const std::wstring& GetBkImage() const { return bkImage_; }
    void SetBkImage(const std::wstring& image);
    void SetBkColor(ARGB color);

    // Position rules, in skin (96-DPI) units.
    bool IsFloat() const { return float_; }
    void SetFloat(bool isFloat) { float_ = isFloat; }
    POINT GetFloatPos() const { return floatPos_; }
    void SetFloatPos(POINT pos);
    RECT GetPadding() const { return padding_; }
    void SetPadding(RECT padding);
    int GetFixedWidth() const { return width_; }
    void SetFixedWidth(int width);
    int GetFixedHeight() const { return height_; }
    void SetFixedHeight(int height);

    int GetFont() const { return font_; }
    void SetFont(int index);
    void SetTextColor(ARGB color);

    // Whether the text, drawn as it is painted in the window's font and DPI,
    // fits inside the control's text area: one line no wider and no taller,
    // wrapped text no taller. A control without text fits.
    virtual bool TextFits() const;

    // The rectangle given by the last layout, in the window's client pixels.
    const RECT& GetPos() const { return rect_; }
    // Places the control (and lays out its children) inside this rectangle.
    virtual void SetPos(const RECT& rect);

    // Applies one skin attribute; unknown names are ignored.
    virtual void SetAttribute(const std::wstring& name, const std::wstring& value);

    // The deepest visible control under the point (client pixels), or null.
    virtual CControlUI* FindControlAt(POINT pt);
    // The first control of this subtree with the name, or null.
    virtual CControlUI* FindControlByName(const std::wstring& name);

    // Whether mouse input goes to this control (buttons, options, scrolling text).
    virtual bool WantsMouse() const { return false; }

    // Keyboard. Whether the control takes the focus in its present state
    // (the manager adds: shown in the tree); a click on it gives it the focus.
    virtual bool IsFocusable() const { return false; }
    // A key pressed while the control has the focus; true when it used it.
    virtual bool OnKeyDown(UINT key) { return false; }
    // What the focus ring goes round, in client pixels: the whole control
    // unless it knows better.
    virtual RECT FocusRect() const { return rect_; }
    // Does what Space on it, the default key or a screen reader asks of it
    // (press, toggle); false when it has nothing to do.
    virtual bool DoDefaultAction() { return false; }
    // The skin's "taborder": lower numbers come first in the tab order, equal
    // ones in the skin's order.
    int GetTabOrder() const { return tabOrder_; }
    // The skin's "default" and "cancel": Enter presses the window's first
    // shown and enabled default control, Esc its first such cancel control.
    bool IsDefaultControl() const { return default_; }
    bool IsCancelControl() const { return cancel_; }
    // Whether Enter, while the control has the focus, presses it (push
    // buttons and links) rather than the window's default control.
    virtual bool PressesOnEnter() const { return false; }

    // Pages. A control the skin gives one of "pagetitle", "pagetext",
    // "firstfocus" or "alert" marks a page: while it is shown, it is the
    // window's page (the first such control in the skin's order that is
    // shown). "pagetitle" and "pagetext" name the controls whose texts are
    // the page's title (the window's name for screen readers) and its
    // message (read as the description of the focused control);
    // "firstfocus" names the control that gets the focus when the page
    // appears or when it becomes usable; "alert" makes the page's appearance
    // an alert that screen readers speak.
    bool IsPage() const { return !pageTitle_.empty() || !pageText_.empty() || !firstFocus_.empty() || alert_; }
    const std::wstring& PageTitle() const { return pageTitle_; }
    const std::wstring& PageText() const { return pageText_; }
    const std::wstring& FirstFocus() const { return firstFocus_; }
    bool IsAlertPage() const { return alert_; }

    // Screen readers. The control's role (ROLE_SYSTEM_...), or 0 when it is
    // not shown to them (layouts, pictures, empty labels).
    virtual DWORD AccessibleRole() const { return 0; }
    // The skin's "accname" (for pictures without text), else the text
    // without its mnemonic mark.
    virtual std::wstring AccessibleName() const;
    // Mnemonics: "&" in a skin text marks the next letter ("&Retry"; "重新安装(&R)"),
    // drawn underlined while keyboard cues are shown; Alt and the letter
    // press the control. The letter in upper case, or 0 for none.
    wchar_t Mnemonic() const;
    // The key a screen reader reports: "Alt+R", or empty.
    std::wstring KeyboardShortcut() const;
    // STATE_SYSTEM_... flags of the control itself; the manager adds focus,
    // invisibility and the default control.
    virtual DWORD AccessibleState() const;
    // The value read out after the name: a bar's percentage, a text view's text.
    virtual std::wstring AccessibleValue() const { return std::wstring(); }
    // The name of what DoDefaultAction does ("Press", "Check"), in the user's language.
    virtual std::wstring DefaultActionName() const { return std::wstring(); }

    // Appends the control and its subtree in the skin's order.
    virtual void CollectControls(std::vector<CControlUI*>& controls) { controls.push_back(this); }

    // Controls that place a real child window over themselves (the edit box)
    // register with the manager (AddWindowedControl) and answer these. The
    // child window: null for drawn controls; it takes the focus in the
    // control's place and passes the window's keys to the manager.
    virtual HWND GetChildWindow() const { return nullptr; }
    // Shows or hides the child window with the control's place in the tree.
    virtual void ShowChildWindow(bool visibleInTree) {}
    // The child window's colours (WM_CTLCOLOREDIT/WM_CTLCOLORSTATIC): its
    // background brush, or null for the system's.
    virtual HBRUSH ChildWindowColors(HDC dc) { return nullptr; }
    // The window's fonts were made anew (a new DPI): the child window takes
    // its new one before the old one is deleted.
    virtual void ChildWindowFontChanged() {}
    virtual void DoEvent(TEventUI& event) {}
    virtual void DoPaint(RenderTarget& target);

    // Repaints the control's rectangle.
    void Invalidate();
    // Lays out the window's tree again before the next paint.
    void NeedUpdate();

protected:
    virtual void PaintBackground(RenderTarget& target);
    virtual void PaintText(RenderTarget& target);
    // The text rectangle: the control's rectangle inside the text padding.
    RECT TextRect() const;
    UINT TextFormat() const;
    // TextFormat as DrawTextArgb takes it: with its mnemonic flag when the text marks one.
    UINT DrawnTextFormat() const;
    int Scale(int value) const;
    ARGB CurrentTextColor() const;
    // Whether the window draws in high contrast now (see high_contrast.h).
    bool HighContrast() const;
    // The system colour (COLOR_...) of the control's text in high contrast
    // while it is enabled (disabled: COLOR_GRAYTEXT).
    virtual int HighContrastTextColor() const { return COLOR_WINDOWTEXT; }
    // Tells screen readers that the control changed (EVENT_OBJECT_...).
    void NotifyAccessible(DWORD event);

    CPaintManagerUI* manager_ = nullptr;
    CContainerUI* parent_ = nullptr;
    std::wstring name_;
    std::wstring text_;
    std::wstring bkImage_;
    ARGB bkColor_ = 0;
    ARGB textColor_ = 0xFF000000;
    ARGB disabledTextColor_ = 0xFF9A9A9A;
    ARGB hotTextColor_ = 0;
    int font_ = -1;
    TextAlign align_ = TextAlign::Left;
    TextVAlign valign_ = TextVAlign::Center;
    bool wordBreak_ = false;
    RECT textPadding_ = {};
    bool visible_ = true;
    bool enabled_ = true;
    bool hot_ = false;
    bool float_ = false;
    POINT floatPos_ = {};
    RECT padding_ = {};
    int width_ = 0;
    int height_ = 0;
    RECT rect_ = {};
    std::wstring accName_;
    // The skin's "hcimage": the background picture carries meaning and stays
    // in high contrast (the others are decoration and are left out).
    bool keepImageInHighContrast_ = false;
    int tabOrder_ = 0;
    bool default_ = false;
    bool cancel_ = false;
    std::wstring pageTitle_;
    std::wstring pageText_;
    std::wstring firstFocus_;
    bool alert_ = false;
};
