#include "skinui/rich_edit.h"

#include <oleacc.h>

#include <algorithm>

#include "attributes.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

namespace {
constexpr UINT kTextFormat = DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX | DT_EXPANDTABS;
// Pixels (at 96 DPI) that one notch of the mouse wheel scrolls.
constexpr int kWheelStep = 48;
}  // namespace

CRichEditUI::CRichEditUI() {
    wordBreak_ = true;
    valign_ = TextVAlign::Top;
}

void CRichEditUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"vscrollbar") {
        hasScrollBar_ = ParseBool(value);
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
    }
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
    MeasureText();
}

void CRichEditUI::MeasureText() {
    RECT area = TextArea();
    HFONT font = manager_ ? manager_->GetFont(font_) : nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    textHeight_ = dc ? MeasureTextHeight(dc, text_, font, area.right - area.left, kTextFormat) : 0;
    lineHeight_ = dc ? MeasureTextHeight(dc, L"X", font, area.right - area.left, kTextFormat) : 0;
    if (dc) DeleteDC(dc);
    scrollBar_.SetRange(area.bottom - area.top, hasScrollBar_ ? textHeight_ : 0);
}

void CRichEditUI::SetText(const std::wstring& text) {
    text_ = text;
    scrollBar_.SetScrollPos(0);
    MeasureText();
    Invalidate();
    NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
}

bool CRichEditUI::OnKeyDown(UINT key) {
    const int pos = scrollBar_.GetScrollPos();
    const int line = std::max(1, lineHeight_);
    RECT area = TextArea();
    // A page keeps one line of the last page in view.
    const int page = std::max(line, static_cast<int>(area.bottom - area.top) - line);
    switch (key) {
        case VK_UP:
            SetScrollPos(pos - line);
            return true;
        case VK_DOWN:
            SetScrollPos(pos + line);
            return true;
        case VK_PRIOR:
            SetScrollPos(pos - page);
            return true;
        case VK_NEXT:
            SetScrollPos(pos + page);
            return true;
        case VK_HOME:
            SetScrollPos(0);
            return true;
        case VK_END:
            SetScrollPos(scrollBar_.GetScrollRange());
            return true;
        default:
            return false;
    }
}

DWORD CRichEditUI::AccessibleRole() const { return ROLE_SYSTEM_TEXT; }

DWORD CRichEditUI::AccessibleState() const {
    // Disabled means "not editable" here: the text is still read and scrolled.
    return (CLabelUI::AccessibleState() & ~static_cast<DWORD>(STATE_SYSTEM_UNAVAILABLE)) | STATE_SYSTEM_READONLY;
}

void CRichEditUI::SetScrollPos(int pos) {
    if (scrollBar_.SetScrollPos(pos)) Invalidate();
}

void CRichEditUI::DoEvent(TEventUI& event) {
    int before = scrollBar_.GetScrollPos();
    if (event.type == EventType::ScrollWheel) {
        int notches = static_cast<short>(HIWORD(event.wParam)) / WHEEL_DELTA;
        scrollBar_.SetScrollPos(before - notches * Scale(kWheelStep));
    } else if (hasScrollBar_) {
        const RECT& bar = scrollBar_.GetPos();
        bool onBar = PtInRect(&bar, event.ptMouse) != FALSE;
        if (onBar || scrollBar_.IsDragging() || event.type == EventType::MouseLeave ||
            event.type == EventType::ButtonUp || event.type == EventType::MouseMove) {
            scrollBar_.DoEvent(event);
        }
    }
    // The thumb's hot state or the text moved: paint again.
    if (event.type != EventType::MouseEnter || scrollBar_.GetScrollPos() != before) Invalidate();
}

void CRichEditUI::PaintText(RenderTarget& target) {
    if (manager_ && !text_.empty()) {
        RECT area = TextArea();
        ClipScope inside(target, area);
        if (!inside.IsEmpty()) {
            int top = area.top - scrollBar_.GetScrollPos();
            RECT textRect = {area.left, top, area.right, top + std::max<int>(textHeight_, area.bottom - area.top)};
            // Disabled stops editing, not reading: the text keeps its colour.
            DrawTextArgb(target, textRect, text_, manager_->GetFont(font_), textColor_, kTextFormat);
        }
    }
    if (hasScrollBar_) scrollBar_.DoPaint(target);
}
