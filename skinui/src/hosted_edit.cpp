#include "skinui/hosted_edit.h"

#include <oleacc.h>

#include "named_accessible.h"
#include "skinui/control.h"
#include "skinui/paint_manager.h"
#include "skinui/window_annotation.h"

void HostedEdit::Name(HWND hwnd, const CControlUI& owner, const std::wstring& description) {
    description_ = description;
    annotated_ = hwnd && AnnotateWindow(hwnd, owner.AccessibleName(), description_);
}

bool HostedEdit::OnMessage(CControlUI& owner, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    CPaintManagerUI* manager = owner.GetManager();
    switch (msg) {
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            InvalidateRect(hwnd, nullptr, TRUE);
            if (!manager) return false;
            // Focus that came with a click (or from Windows) is the control's focus.
            if (msg == WM_SETFOCUS && manager->GetFocus() != &owner) manager->SetFocus(&owner);
            manager->InvalidateFocusRing();
            return false;
        case WM_KEYDOWN:
            // Tab leaves the box; Enter and Esc are the window's default and cancel keys.
            if ((wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) && manager) {
                manager->HandleDialogKey(static_cast<UINT>(wParam), (lParam & (1 << 30)) != 0);
                result = 0;
                return true;
            }
            return false;
        case WM_SYSCHAR:
            // Alt and a letter press the window's control of that mnemonic.
            if (manager && manager->HandleMnemonic(static_cast<wchar_t>(wParam))) {
                result = 0;
                return true;
            }
            return false;
        case WM_CHAR:
            // Their characters would only make the box beep (or break a line).
            if (wParam == L'\t' || wParam == L'\r' || wParam == 0x1B) {
                result = 0;
                return true;
            }
            return false;
        case WM_GETOBJECT:
            if (!annotated_ && static_cast<DWORD>(lParam) == static_cast<DWORD>(OBJID_CLIENT)) {
                return AnswerWithNamedObject(hwnd, wParam, owner.AccessibleName(), description_, result);
            }
            return false;
        case WM_DESTROY:
            if (annotated_) ClearWindowAnnotation(hwnd);
            annotated_ = false;
            return false;
        default:
            return false;
    }
}

void HostedEdit::Show(HWND hwnd, bool visibleInTree) {
    if (!hwnd) return;
    bool shown = IsWindowVisible(hwnd) != FALSE;
    if (shown != visibleInTree) ShowWindow(hwnd, visibleInTree ? SW_SHOWNA : SW_HIDE);
}

int HostedEdit::FontHeight(HWND hwnd, HFONT font) {
    HDC dc = GetDC(hwnd);
    if (!dc) return 16;
    HGDIOBJ old = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW metrics = {};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return metrics.tmHeight;
}

HBRUSH HostedEdit::SystemColors(HDC dc, bool enabled) {
    ::SetTextColor(dc, GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    ::SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    return GetSysColorBrush(COLOR_WINDOW);
}

COLORREF HostedEdit::ToColorRef(ARGB color) { return RGB((color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF); }
