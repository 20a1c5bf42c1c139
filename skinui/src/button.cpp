#include "skinui/button.h"

#include <oleacc.h>

#include <algorithm>

#include "accessible_texts.h"
#include "attributes.h"
#include "high_contrast.h"
#include "mnemonic.h"
#include "skin_images.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

CButtonUI::CButtonUI() { align_ = TextAlign::Center; }

void CButtonUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"normalimage") {
        normalImage_ = value;
    } else if (name == L"hotimage") {
        hotImage_ = value;
    } else if (name == L"pushedimage") {
        pushedImage_ = value;
    } else if (name == L"disabledimage") {
        disabledImage_ = value;
    } else if (name == L"imagebox") {
        imageBox_ = ParseRect(value);
        hasImageBox_ = true;
    } else if (name == L"role") {
        link_ = value == L"link";
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CButtonUI::DoEvent(TEventUI& event) {
    switch (event.type) {
        case EventType::MouseEnter:
            hot_ = true;
            Invalidate();
            break;
        case EventType::MouseLeave:
            hot_ = false;
            Invalidate();
            break;
        case EventType::ButtonDown:
            if (enabled_) {
                pushed_ = true;
                Invalidate();
            }
            break;
        case EventType::MouseMove:
            if (event.wParam & MK_LBUTTON) {
                bool inside = PtInRect(&rect_, event.ptMouse) != FALSE;
                if (pushed_ != (inside && enabled_)) {
                    pushed_ = inside && enabled_;
                    Invalidate();
                }
            }
            break;
        case EventType::ButtonUp: {
            bool click = pushed_ && enabled_ && PtInRect(&rect_, event.ptMouse);
            pushed_ = false;
            Invalidate();
            if (click) Activate();
            break;
        }
        default:
            break;
    }
}

void CButtonUI::SetEnabled(bool enabled) {
    if (!enabled) pushed_ = hot_ = false;
    CLabelUI::SetEnabled(enabled);
}

void CButtonUI::SetVisible(bool visible) {
    if (!visible) pushed_ = hot_ = false;
    CLabelUI::SetVisible(visible);
}

void CButtonUI::Activate() {
    if (manager_) manager_->SendNotify(this, kNotifyClick);
}

bool CButtonUI::OnKeyDown(UINT key) {
    // Space presses the focused button; so does Enter, as in Windows dialogs,
    // where the focused push button stands in for the default one.
    if (key != VK_SPACE && key != VK_RETURN) return false;
    return DoDefaultAction();
}

bool CButtonUI::DoDefaultAction() {
    if (!enabled_ || !IsVisibleInTree()) return false;
    Activate();
    return true;
}

RECT CButtonUI::FocusRect() const {
    if ((!normalImage_.empty() && !hasImageBox_) || text_.empty() || !manager_) return rect_;
    MeasuringDc dc;
    SIZE text = dc.Dc() ? MeasureTextLine(dc.Dc(), VisibleText(text_), manager_->GetFont(font_)) : SIZE{};
    RECT area = TextRect();
    const int room = area.right - area.left;
    const int width = std::min<int>(text.cx, room);
    int left = area.left;
    if (align_ == TextAlign::Center) left += (room - width) / 2;
    if (align_ == TextAlign::Right) left = area.right - width;
    const int top = area.top + (area.bottom - area.top - text.cy) / 2;
    RECT drawn = {left, top, left + width, top + text.cy};
    // A little air between the text and the ring.
    InflateRect(&drawn, Scale(2), Scale(1));
    if (hasImageBox_ && !normalImage_.empty()) {
        RECT image = ImageRect();
        UnionRect(&drawn, &drawn, &image);
    }
    return drawn;
}

DWORD CButtonUI::AccessibleRole() const { return link_ ? ROLE_SYSTEM_LINK : ROLE_SYSTEM_PUSHBUTTON; }

DWORD CButtonUI::AccessibleState() const {
    DWORD state = CLabelUI::AccessibleState();
    if (link_) state |= STATE_SYSTEM_LINKED;
    if (pushed_) state |= STATE_SYSTEM_PRESSED;
    return state;
}

std::wstring CButtonUI::DefaultActionName() const {
    return AccessibleActionName(link_ ? AccessibleAction::Jump : AccessibleAction::Press);
}

const std::wstring& CButtonUI::StateImage() const {
    if (!enabled_ && !disabledImage_.empty()) return disabledImage_;
    if (enabled_ && pushed_ && !pushedImage_.empty()) return pushedImage_;
    if (enabled_ && (hot_ || pushed_) && !hotImage_.empty()) return hotImage_;
    return normalImage_;
}

RECT CButtonUI::ImageRect() const {
    if (!hasImageBox_) return rect_;
    return RECT{rect_.left + Scale(imageBox_.left), rect_.top + Scale(imageBox_.top), rect_.left + Scale(imageBox_.right),
                rect_.top + Scale(imageBox_.bottom)};
}

int CButtonUI::HighContrastTextColor() const {
    if (link_) return COLOR_HOTLIGHT;
    return text_.empty() ? COLOR_WINDOWTEXT : COLOR_BTNTEXT;
}

void CButtonUI::PaintHighContrast(RenderTarget& target) {
    // A plain system button: face, frame and (for a picture-only button)
    // the picture's shape in the button text colour. A link is its text alone.
    if (link_ || !manager_) return;
    const ARGB ink = SystemColor(enabled_ ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    FillArgb(target, rect_, SystemColor(COLOR_BTNFACE));
    FrameArgb(target, rect_, std::max(1, Scale(1)), ink);
    const std::wstring& image = StateImage();
    if (!text_.empty() || image.empty()) return;
    RECT box = ImageRect();
    if (const ScaledImage* scaled = manager_->Images().Get(image, box.right - box.left, box.bottom - box.top)) {
        DrawImageShape(target, box, *scaled, ink);
    }
}

void CButtonUI::PaintBackground(RenderTarget& target) {
    if (HighContrast()) {
        PaintHighContrast(target);
        return;
    }
    CLabelUI::PaintBackground(target);
    const std::wstring& image = StateImage();
    if (image.empty() || !manager_) return;
    RECT box = ImageRect();
    const ScaledImage* scaled = manager_->Images().Get(image, box.right - box.left, box.bottom - box.top);
    if (!scaled) return;
    // Without pictures of their own, a disabled button is drawn faded and a
    // button under the mouse a little lighter (pressed: not lighter).
    uint32_t opacity = !enabled_ && disabledImage_.empty() ? 110 : 255;
    uint32_t lighten = enabled_ && hot_ && !pushed_ && hotImage_.empty() && &image == &normalImage_ ? 28 : 0;
    DrawScaledImage(target, box, *scaled, opacity, lighten);
}

void COptionUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"selectedimage") {
        selectedImage_ = value;
    } else if (name == L"selectedhotimage") {
        selectedHotImage_ = value;
    } else if (name == L"selected") {
        selected_ = ParseBool(value);
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void COptionUI::Selected(bool selected, bool sendNotify) {
    if (selected_ == selected) return;
    selected_ = selected;
    Invalidate();
    NotifyAccessible(EVENT_OBJECT_STATECHANGE);
    if (sendNotify && manager_) manager_->SendNotify(this, kNotifySelectChanged);
}

bool COptionUI::OnKeyDown(UINT key) { return key == VK_SPACE && DoDefaultAction(); }

DWORD COptionUI::AccessibleRole() const { return ROLE_SYSTEM_CHECKBUTTON; }

DWORD COptionUI::AccessibleState() const {
    return CButtonUI::AccessibleState() | (selected_ ? STATE_SYSTEM_CHECKED : 0);
}

std::wstring COptionUI::DefaultActionName() const {
    return AccessibleActionName(selected_ ? AccessibleAction::Uncheck : AccessibleAction::Check);
}

void COptionUI::Activate() {
    // The receivers of "click" see the selection as it was before the click.
    CButtonUI::Activate();
    Selected(!selected_);
}

void COptionUI::PaintHighContrast(RenderTarget& target) {
    // A check box of the system's colours: a frame, filled inside while selected.
    const ARGB ink = SystemColor(enabled_ ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    RECT box = ImageRect();
    if (!hasImageBox_) {
        const int side = std::min<int>(Scale(16), rect_.bottom - rect_.top);
        const int top = rect_.top + (rect_.bottom - rect_.top - side) / 2;
        box = RECT{rect_.left, top, rect_.left + side, top + side};
    }
    FillArgb(target, box, SystemColor(COLOR_WINDOW));
    FrameArgb(target, box, std::max(1, Scale(1)), ink);
    if (selected_) {
        RECT mark = box;
        InflateRect(&mark, -Scale(4), -Scale(4));
        FillArgb(target, mark, ink);
    }
}

const std::wstring& COptionUI::StateImage() const {
    if (selected_) {
        if (enabled_ && hot_ && !selectedHotImage_.empty()) return selectedHotImage_;
        if (!selectedImage_.empty()) return selectedImage_;
    }
    return CButtonUI::StateImage();
}
