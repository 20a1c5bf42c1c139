// A one-line edit field: a real Windows edit box placed over the control, so
// the user types, selects and pastes as everywhere else. While it is empty it
// shows its hint text in grey.
#pragma once

#include "skinui/label.h"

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

protected:
    void PaintText(RenderTarget& target) override {}

private:
    void CreateEditWindow();
    void UpdateFont();
    static LRESULT CALLBACK EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam,
                                             UINT_PTR id, DWORD_PTR refData);

    HWND edit_ = nullptr;
    std::wstring hint_;
    ARGB hintColor_ = 0xFFA0A0A0;
    ARGB editBkColor_ = 0xFFFFFFFF;
    HBRUSH editBrush_ = nullptr;
    int maxChars_ = 259;
};
