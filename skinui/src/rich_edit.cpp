#include "skinui/rich_edit.h"

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>

#include "attributes.h"
#include "high_contrast.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

namespace {

// Lines that one notch of the mouse wheel scrolls.
constexpr int kWheelLines = 3;


// An edit box breaks lines only at "\r\n".
std::wstring WithBoxLineEnds(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        wchar_t c = text[i];
        if (c == L'\r') {
            out += L"\r\n";
            if (i + 1 < text.size() && text[i + 1] == L'\n') ++i;
        } else if (c == L'\n') {
            out += L"\r\n";
        } else {
            out += c;
        }
    }
    return out;
}


}  // namespace

CRichEditUI::CRichEditUI() {
    wordBreak_ = true;
    valign_ = TextVAlign::Top;
}

CRichEditUI::~CRichEditUI() {
    if (edit_ && IsWindow(edit_)) DestroyWindow(edit_);
    if (editBrush_) DeleteObject(editBrush_);
}

void CRichEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"vscrollbar") {
        hasScrollBar_ = ParseBool(value);
    } else if (name == L"editbkcolor") {
        editBkColor_ = ParseColor(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CRichEditUI::SetManager(CPaintManagerUI* manager, CContainerUI* parent) {
    CLabelUI::SetManager(manager, parent);
    scrollBar_.SetManager(manager, nullptr);
    if (manager) {
        if (const auto* defaults = manager->GetDefaultAttributes(L"VScrollBar")) {
            for (const auto& attribute : *defaults) scrollBar_.SetAttribute(attribute.first, attribute.second);
        }
        if (manager->GetPaintWindow() && !edit_) CreateEditWindow();
    }
}

void CRichEditUI::CreateEditWindow() {
    // Read-only, yet enabled: the box takes the focus and shows its caret.
    edit_ = CreateWindowExW(0, L"EDIT", WithBoxLineEnds(text_).c_str(),
                            WS_CHILD | WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | ES_NOHIDESEL,
                            0, 0, 0, 0, manager_->GetPaintWindow(), nullptr, CPaintManagerUI::GetInstance(), nullptr);
    if (!edit_) return;
    SetWindowSubclass(edit_, EditSubclassProc, 1, reinterpret_cast<DWORD_PTR>(this));
    manager_->AddWindowedControl(this);
    hosted_.Name(edit_, *this, std::wstring());
    UpdateFont();
}

void CRichEditUI::UpdateFont() {
    if (!edit_ || !manager_) return;
    HFONT font = manager_->GetFont(font_);
    SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
    SendMessageW(edit_, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(0, 0));
    lineHeight_ = std::max(1, HostedEdit::FontHeight(edit_, font));
}

void CRichEditUI::ChildWindowFontChanged() {
    UpdateFont();
    SyncScrollBar();
}

RECT CRichEditUI::TextArea() const {
    RECT area = TextRect();
    if (hasScrollBar_) area.right = std::max(area.left, scrollBar_.GetPos().left - Scale(4));
    return area;
}

void CRichEditUI::SetPos(const RECT& rect) {
    CLabelUI::SetPos(rect);
    int width = Scale(scrollBar_.GetBarWidth());
    scrollBar_.SetPos(RECT{rect.right - width - Scale(3), rect.top + Scale(4), rect.right - Scale(3), rect.bottom - Scale(4)});
    if (!edit_ && manager_ && manager_->GetPaintWindow()) CreateEditWindow();
    if (!edit_) return;
    RECT area = TextArea();
    SetWindowPos(edit_, nullptr, area.left, area.top, std::max<int>(0, area.right - area.left),
                 std::max<int>(0, area.bottom - area.top), SWP_NOZORDER | SWP_NOACTIVATE);
    SyncScrollBar();
}

void CRichEditUI::SetText(const std::wstring& text) {
    text_ = text;
    if (edit_) {
        SetWindowTextW(edit_, WithBoxLineEnds(text_).c_str());
        SendMessageW(edit_, EM_SETSEL, 0, 0);
    }
    SyncScrollBar();
    Invalidate();
}

void CRichEditUI::ShowChildWindow(bool visibleInTree) {
    HostedEdit::Show(edit_, visibleInTree);
}

HBRUSH CRichEditUI::ChildWindowColors(HDC dc) {
    // In high contrast the system's own colours for an edit box (never greyed: it is read, not edited).
    if (HighContrast()) return HostedEdit::SystemColors(dc, true);
    if (!editBrush_) editBrush_ = CreateSolidBrush(HostedEdit::ToColorRef(editBkColor_));
    // Disabled stops editing, not reading: the text keeps its colour.
    ::SetTextColor(dc, HostedEdit::ToColorRef(textColor_));
    ::SetBkColor(dc, HostedEdit::ToColorRef(editBkColor_));
    return editBrush_;
}

void CRichEditUI::SyncScrollBar() {
    if (!edit_) {
        scrollBar_.SetRange(0, 0);
        return;
    }
    RECT area = TextArea();
    const int line = std::max(1, lineHeight_);
    // The bar counts whole lines, as the box scrolls by them.
    const int shownLines = std::max(1, static_cast<int>(area.bottom - area.top) / line);
    const int lines = static_cast<int>(SendMessageW(edit_, EM_GETLINECOUNT, 0, 0));
    const int first = static_cast<int>(SendMessageW(edit_, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int before = scrollBar_.GetScrollPos(), rangeBefore = scrollBar_.GetScrollRange();
    scrollBar_.SetRange(shownLines * line, hasScrollBar_ ? lines * line : 0);
    scrollBar_.SetScrollPos(first * line);
    if (scrollBar_.GetScrollPos() != before || scrollBar_.GetScrollRange() != rangeBefore) {
        if (manager_) manager_->Invalidate(scrollBar_.GetPos());
    }
}

void CRichEditUI::SetScrollPos(int pos) {
    if (!edit_) return;
    const int line = std::max(1, lineHeight_);
    const int first = static_cast<int>(SendMessageW(edit_, EM_GETFIRSTVISIBLELINE, 0, 0));
    const int target = (std::max(0, pos) + line / 2) / line;
    if (target != first) SendMessageW(edit_, EM_LINESCROLL, 0, target - first);
    SyncScrollBar();
}

void CRichEditUI::DoEvent(TEventUI& event) {
    if (event.type == EventType::ScrollWheel) {
        int notches = static_cast<short>(HIWORD(event.wParam)) / WHEEL_DELTA;
        if (edit_ && notches) SendMessageW(edit_, EM_LINESCROLL, 0, -notches * kWheelLines);
        SyncScrollBar();
        return;
    }
    if (!hasScrollBar_) return;
    const int before = scrollBar_.GetScrollPos();
    const RECT& bar = scrollBar_.GetPos();
    bool onBar = PtInRect(&bar, event.ptMouse) != FALSE;
    if (onBar || scrollBar_.IsDragging() || event.type == EventType::MouseLeave || event.type == EventType::ButtonUp ||
        event.type == EventType::MouseMove) {
        scrollBar_.DoEvent(event);
    }
    // A drag or a click on the track moved the bar: the box follows it.
    if (scrollBar_.GetScrollPos() != before) SetScrollPos(scrollBar_.GetScrollPos());
    if (manager_) manager_->Invalidate(scrollBar_.GetPos());
}

DWORD CRichEditUI::AccessibleRole() const { return ROLE_SYSTEM_TEXT; }

DWORD CRichEditUI::AccessibleState() const {
    // Disabled means "not editable" here: the text is still read and scrolled.
    return (CLabelUI::AccessibleState() & ~static_cast<DWORD>(STATE_SYSTEM_UNAVAILABLE)) | STATE_SYSTEM_READONLY;
}

void CRichEditUI::PaintBackground(RenderTarget& target) {
    CLabelUI::PaintBackground(target);
    if (HighContrast()) FrameArgb(target, rect_, std::max(1, Scale(1)), SystemColor(COLOR_WINDOWTEXT));
}

void CRichEditUI::PaintText(RenderTarget& target) {
    // The box draws the text; the bar beside it is the skin's.
    if (hasScrollBar_) scrollBar_.DoPaint(target);
}

LRESULT CALLBACK CRichEditUI::EditSubclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                              DWORD_PTR refData) {
    auto* self = reinterpret_cast<CRichEditUI*>(refData);
    LRESULT answered = 0;
    if (self->hosted_.OnMessage(*self, hwnd, msg, wParam, lParam, answered)) return answered;
    switch (msg) {
        case WM_KEYDOWN:
        case WM_MOUSEWHEEL:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_MOUSEMOVE:
        case WM_VSCROLL:
        case WM_TIMER:
        case EM_SETSEL:
        case EM_SCROLLCARET: {
            // Whatever may scroll the box moves the bar with it.
            LRESULT result = DefSubclassProc(hwnd, msg, wParam, lParam);
            self->SyncScrollBar();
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
