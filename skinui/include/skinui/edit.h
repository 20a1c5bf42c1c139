// A one-line edit field: a real Windows edit box placed over the control, so
// the user types, selects and pastes as everywhere else. While it is empty it
// shows its hint text in grey (also given to the box as its cue banner). The
// box is reached with Tab like any other control and hands Tab, Enter and
// Esc to the window. Screen readers see the box's own standard object, named
// by the skin's "accname" and described by the hint (Direct Annotation).
#pragma once

#include "skinui/label.h"
#include "skinui/hosted_edit.h"

class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;
    LPCWSTR GetClass() const override { return L"EditUI"; }

    std::wstring GetText() const override;
    void SetText(const std::wstring& text) override;
    const std::wstring& GetHint() const { return hint_; }
    void SetHint(const std::wstring& hint);
    HWND GetEditWindow() const { return edit_; }

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    void SetManager(CPaintManagerUI* manager, CContainerUI* parent) override;
    void SetPos(const RECT& rect) override;
    void SetEnabled(bool enabled = true) override;
    HWND GetChildWindow() const override { return edit_; }
    void ShowChildWindow(bool visibleInTree) override;
    HBRUSH ChildWindowColors(HDC dc) override;
    void ChildWindowFontChanged() override { UpdateFont(); }
    bool IsFocusable() const override { return enabled_ && edit_ != nullptr; }
    // The typed text scrolls inside the box.
    bool TextFits() const override { return true; }
    DWORD AccessibleRole() const override;
    // The skin's "accname", else the hint: never the typed text.
    std::wstring AccessibleName() const override { return accName_.empty() ? hint_ : accName_; }

protected:
    void PaintBackground(RenderTarget& target) override;
    void PaintText(RenderTarget& target) override {}

private:
    void CreateEditWindow();
    void UpdateFont();
    void PaintHint(HWND hwnd);
    static LRESULT CALLBACK EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR refData);

    HWND edit_ = nullptr;
    HostedEdit hosted_;
    std::wstring hint_;
    ARGB hintColor_ = 0xFF757575;
    ARGB editBkColor_ = 0xFFFFFFFF;
    HBRUSH editBrush_ = nullptr;
    int maxChars_ = 259;
};
