// The base of every skin control: name, kind, position rules (in a layout or
// floating at x,y), padding, size, background, text with font, colour and
// alignment, visibility and enabled state. Geometry given by the skin is in
// 96-DPI units; the paint manager scales it to the window's DPI when it lays
// the tree out, and GetPos answers in the window's pixels.
#pragma once

#include <windows.h>
#include <string>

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

    // Controls that place a real child window over themselves (the edit box)
    // register with the manager (AddWindowedControl) and answer these. The
    // child window: null for drawn controls. A click on a control without one
    // takes the keyboard focus back to the window.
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
    int Scale(int value) const;
    ARGB CurrentTextColor() const;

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
};
