// A multi-line, read-only text of a few thousand characters (the licence): a
// real Windows edit box placed over the control, so that the keyboard moves a
// caret through the text (arrows, Page Up/Down, Ctrl+Home/End; Shift selects,
// Ctrl+C copies) and a screen reader reads it line by line and word by word
// from the box itself. The skin's thin scroll bar beside the box follows the
// box's scrolling and scrolls it when dragged or clicked; the wheel scrolls it
// anywhere over the control. The text is never edited: a disabled text view
// (the skin's "enabled=false") still takes the focus and scrolls, and screen
// readers read it as read-only text under the control's name.
#pragma once

#include "skinui/hosted_edit.h"
#include "skinui/label.h"
#include "skinui/scroll_bar.h"

class CRichEditUI : public CLabelUI {
public:
    CRichEditUI();
    ~CRichEditUI() override;
    LPCWSTR GetClass() const override { return L"RichEditUI"; }

    void SetText(const std::wstring& text) override;
    // The scroll bar's place: the box's first shown line times the line height.
    int GetScrollPos() const { return scrollBar_.GetScrollPos(); }
    int GetScrollRange() const { return scrollBar_.GetScrollRange(); }
    // Scrolls the box to the line nearest that place.
    void SetScrollPos(int pos);
    HWND GetEditWindow() const { return edit_; }

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetManager(CPaintManagerUI* manager, CContainerUI* parent) override;
    void SetPos(const RECT& rect) override;
    bool WantsMouse() const override { return true; }
    void DoEvent(TEventUI& event) override;
    bool IsFocusable() const override { return edit_ != nullptr; }
    // The text scrolls inside the box.
    bool TextFits() const override { return true; }
    HWND GetChildWindow() const override { return edit_; }
    void ShowChildWindow(bool visibleInTree) override;
    HBRUSH ChildWindowColors(HDC dc) override;
    void ChildWindowFontChanged() override;
    DWORD AccessibleRole() const override;
    DWORD AccessibleState() const override;
    std::wstring AccessibleValue() const override { return text_; }

protected:
    void PaintBackground(RenderTarget& target) override;
    void PaintText(RenderTarget& target) override;

private:
    RECT TextArea() const;
    void CreateEditWindow();
    void UpdateFont();
    // The bar follows the box: its first shown line and its number of lines.
    void SyncScrollBar();
    static LRESULT CALLBACK EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                             DWORD_PTR refData);

    HWND edit_ = nullptr;
    HostedEdit hosted_;
    HBRUSH editBrush_ = nullptr;
    ARGB editBkColor_ = 0xFFFFFFFF;
    bool hasScrollBar_ = false;
    int lineHeight_ = 0;
    CScrollBarUI scrollBar_;
};
