#include "skinui/button.h"

#include "attributes.h"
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

void CButtonUI::PaintBackground(RenderTarget& target) {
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
    if (sendNotify && manager_) manager_->SendNotify(this, kNotifySelectChanged);
}

void COptionUI::Activate() {
    // The receivers of "click" see the selection as it was before the click.
    CButtonUI::Activate();
    Selected(!selected_);
}

const std::wstring& COptionUI::StateImage() const {
    if (selected_) {
        if (enabled_ && hot_ && !selectedHotImage_.empty()) return selectedHotImage_;
        if (!selectedImage_.empty()) return selectedImage_;
    }
    return CButtonUI::StateImage();
}
