#include "skinui/scroll_bar.h"

#include <algorithm>

#include "attributes.h"
#include "high_contrast.h"
#include "skin_images.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

void CScrollBarUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"width") {
        barWidth_ = std::max(1, ParseInt(value));
    } else if (name == L"thumbimage" || name == L"thumbnormalimage") {
        thumbImage_ = value;
    } else if (name == L"thumbhotimage") {
        thumbHotImage_ = value;
    } else if (name == L"trackcolor") {
        trackColor_ = ParseColor(value);
    } else if (name == L"thumbcolor") {
        thumbColor_ = ParseColor(value);
    } else if (name == L"showbuttons") {
        // The bar never has arrow buttons; the attribute is accepted as skins write it.
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CScrollBarUI::SetRange(int page, int content) {
    page_ = std::max(0, page);
    content_ = std::max(0, content);
    range_ = std::max(0, content_ - page_);
    pos_ = std::clamp(pos_, 0, range_);
}

bool CScrollBarUI::SetScrollPos(int pos) {
    pos = std::clamp(pos, 0, range_);
    if (pos == pos_) return false;
    pos_ = pos;
    return true;
}

RECT CScrollBarUI::ThumbRect() const {
    if (range_ <= 0 || content_ <= 0) return RECT{};
    int track = rect_.bottom - rect_.top;
    int thumb = std::max(std::min(Scale(24), track), static_cast<int>(static_cast<long long>(track) * page_ / content_));
    int top = rect_.top + static_cast<int>(static_cast<long long>(track - thumb) * pos_ / range_);
    return RECT{rect_.left, top, rect_.right, top + thumb};
}

void CScrollBarUI::DoEvent(TEventUI& event) {
    RECT thumb = ThumbRect();
    switch (event.type) {
        case EventType::ButtonDown:
            if (PtInRect(&thumb, event.ptMouse)) {
                dragging_ = true;
                dragStartY_ = event.ptMouse.y;
                dragStartPos_ = pos_;
            } else if (range_ > 0) {
                // A click on the track moves the text by a page towards the click.
                SetScrollPos(event.ptMouse.y < thumb.top ? pos_ - page_ : pos_ + page_);
            }
            break;
        case EventType::MouseMove:
            if (dragging_) {
                int track = (rect_.bottom - rect_.top) - (thumb.bottom - thumb.top);
                if (track > 0) {
                    SetScrollPos(dragStartPos_ +
                                 static_cast<int>(static_cast<long long>(event.ptMouse.y - dragStartY_) * range_ / track));
                }
            }
            thumbHot_ = dragging_ || PtInRect(&thumb, event.ptMouse);
            break;
        case EventType::ButtonUp:
            dragging_ = false;
            break;
        case EventType::MouseLeave:
            thumbHot_ = false;
            break;
        default:
            break;
    }
}

void CScrollBarUI::PaintBackground(RenderTarget& target) {
    if (range_ <= 0) return;
    if (HighContrast()) {
        FillArgb(target, rect_, SystemColor(COLOR_BTNFACE));
        FillArgb(target, ThumbRect(), SystemColor(thumbHot_ ? COLOR_HIGHLIGHT : COLOR_BTNTEXT));
        return;
    }
    FillArgb(target, rect_, trackColor_);
    RECT thumb = ThumbRect();
    const std::wstring& image = thumbHot_ && !thumbHotImage_.empty() ? thumbHotImage_ : thumbImage_;
    const ScaledImage* scaled =
        image.empty() || !manager_ ? nullptr
                                   : manager_->Images().Get(image, thumb.right - thumb.left, thumb.bottom - thumb.top);
    if (scaled) {
        DrawScaledImage(target, thumb, *scaled);
    } else {
        FillArgb(target, thumb, thumbColor_);
    }
}
