#include "skinui/edit.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>

#include "attributes.h"
#include "high_contrast.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

CEditUI::CEditUI() { textPadding_ = RECT{6, 0, 6, 0}; }

CEditUI::~CEditUI() {
    if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
    if (editBrush_) DeleteObject(editBrush_);
}

void CEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"hint" || name == L"tipvalue") {
        hint_ = value;
    } else if (name == L"hintcolor") {
        hintColor_ = ParseColor(value);
    } else if (name == L"editbkcolor") {
        editBkColor_ = ParseColor(value);
    } else if (name == L"maxchar") {
        maxChars_ = std::max(1, ParseInt(value));
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

std::wstring CEditUI::GetText() const {
    if (!edit_) return text_;
    int length = GetWindowTextLengthW(edit_);
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    int copied = GetWindowTextW(edit_, &text[0], length + 1);
    text.resize(static_cast<size_t>(std::max(0, copied)));
    return text;
}

void CEditUI::SetText(const std::wstring& text) {
    text_ = text;
    if (edit_) SetWindowTextW(edit_, text.c_str());
}

void CEditUI::SetHint(const std::wstring& hint) {
    hint_ = hint;
    if (!edit_) return;
    // Where the box knows cue banners, the hint is also its cue banner, which
    // screen readers read; the drawn hint keeps the skin's colour.
    SendMessageW(edit_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(hint_.c_str()));
    hosted_.Name(edit_, *this, hint_);
    InvalidateRect(edit_, nullptr, TRUE);
}

DWORD CEditUI::AccessibleRole() const { return ROLE_SYSTEM_TEXT; }

void CEditUI::PaintBackground(RenderTarget& target) {
    CLabelUI::PaintBackground(target);
    // Without its picture, the box is outlined in the text colour.
    if (HighContrast()) FrameArgb(target, rect_, std::max(1, Scale(1)), SystemColor(COLOR_WINDOWTEXT));
}

void CEditUI::SetManager(CPaintManagerUI* manager, CContainerUI* parent) {
    CLabelUI::SetManager(manager, parent);
    if (manager && manager->GetPaintWindow() && !edit_) CreateEditWindow();
}

void CEditUI::CreateEditWindow() {
    edit_ = CreateWindowExW(0, L"EDIT", text_.c_str(),
                            WS_CHILD | WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL | (enabled_ ? 0 : WS_DISABLED),
                            0, 0, 0, 0, manager_->GetPaintWindow(), nullptr, CPaintManagerUI::GetInstance(), nullptr);
    if (!edit_) return;
    SetWindowSubclass(edit_, EditSubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
    manager_->AddWindowedControl(this);
    SendMessageW(edit_, EM_LIMITTEXT, static_cast<WPARAM>(maxChars_), 0);
    SendMessageW(edit_, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(hint_.c_str()));
    hosted_.Name(edit_, *this, hint_);
    UpdateFont();
}

void CEditUI::UpdateFont() {
    if (!edit_ || !manager_) return;
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(manager_->GetFont(font_)), TRUE);
    SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
}

void CEditUI::SetPos(const RECT& rect) {
    CLabelUI::SetPos(rect);
    if (!edit_ && manager_ && manager_->GetPaintWindow()) CreateEditWindow();
    if (!edit_) return;
    RECT area = TextRect();
    // A one-line edit box as high as its font, centred in the control.
    int height = std::min<int>(area.bottom - area.top, HostedEdit::FontHeight(edit_, manager_->GetFont(font_)) + Scale(2));
    int top = area.top + (area.bottom - area.top - height) / 2;
    SetWindowPos(edit_, nullptr, area.left, top, std::max<int>(0, area.right - area.left), std::max(0, height),
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

void CEditUI::SetEnabled(bool enabled) {
    CLabelUI::SetEnabled(enabled);
    if (edit_) EnableWindow(edit_, enabled ? TRUE : FALSE);
}

void CEditUI::ShowChildWindow(bool visibleInTree) {
    HostedEdit::Show(edit_, visibleInTree);
}

HBRUSH CEditUI::ChildWindowColors(HDC dc) {
    // In high contrast the system's own colours for an edit box.
    if (HighContrast()) return HostedEdit::SystemColors(dc, enabled_);
    if (!editBrush_) editBrush_ = CreateSolidBrush(HostedEdit::ToColorRef(editBkColor_));
    ::SetTextColor(dc, HostedEdit::ToColorRef(enabled_ ? textColor_ : disabledTextColor_));
    ::SetBkColor(dc, HostedEdit::ToColorRef(editBkColor_));
    return editBrush_;
}

void CEditUI::PaintHint(HWND hwnd) {
    HDC dc = GetDC(hwnd);
    if (!dc) return;
    RECT area = {};
    SendMessageW(hwnd, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    // The box's own cue banner (drawn in the system's grey) is painted over,
    // so the hint always looks as the skin says; the caret is kept out of it.
    HideCaret(hwnd);
    HBRUSH background = ChildWindowColors(dc);
    if (background) FillRect(dc, &area, background);
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(hwnd, WM_GETFONT, 0, 0)));
    ::SetTextColor(dc, HighContrast() ? GetSysColor(COLOR_GRAYTEXT) : HostedEdit::ToColorRef(hintColor_));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, hint_.c_str(), -1, &area, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    SelectObject(dc, old);
    ShowCaret(hwnd);
    ReleaseDC(hwnd, dc);
}

LRESULT CALLBACK CEditUI::EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                          DWORD_PTR refData) {
    auto* self = reinterpret_cast<CEditUI*>(refData);
    LRESULT answered = 0;
    if (self->hosted_.OnMessage(*self, hwnd, msg, wParam, lParam, answered)) return answered;
    switch (msg) {
        case WM_PAINT: {
            LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
            if (GetWindowTextLengthW(hwnd) == 0 && !self->hint_.empty()) self->PaintHint(hwnd);
            return result;
        }
        case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, EditSubclassProc, id);
            self->edit_ = nullptr;
            break;
        default:
            break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}
