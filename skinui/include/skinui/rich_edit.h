// A multi-line text view with a vertical scroll bar: plain text of a few
// thousand characters wrapped at word boundaries, scrolled with the wheel, the
// scroll bar's thumb, a click on its track, or, while it has the focus, the
// arrow keys, Page Up/Down, Home and End. It only shows its text, never edits
// it, so a disabled text view still takes the focus and scrolls; screen
// readers read it as read-only text.
#pragma once

#include "skinui/label.h"
#include "skinui/scroll_bar.h"

class CRichEditUI : public CLabelUI {
public:
    CRichEditUI();
    LPCWSTR GetClass() const override { return L"RichEditUI"; }

    void SetText(const std::wstring& text) override;
    int GetScrollPos() const { return scrollBar_.GetScrollPos(); }
    int GetScrollRange() const { return scrollBar_.GetScrollRange(); }
    void SetScrollPos(int pos);

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetManager(CPaintManagerUI* manager, CContainerUI* parent) override;
    void SetPos(const RECT& rect) override;
    bool WantsMouse() const override { return true; }
    void DoEvent(TEventUI& event) override;
    bool IsFocusable() const override { return true; }
    bool OnKeyDown(UINT key) override;
    DWORD AccessibleRole() const override;
    DWORD AccessibleState() const override;
    std::wstring AccessibleValue() const override { return text_; }

protected:
    void PaintText(RenderTarget& target) override;

private:
    RECT TextArea() const;
    void MeasureText();

    bool hasScrollBar_ = false;
    int textHeight_ = 0;
    int lineHeight_ = 0;
    CScrollBarUI scrollBar_;
};
