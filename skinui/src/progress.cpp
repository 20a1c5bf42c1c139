#include "skinui/progress.h"

#include <oleacc.h>

#include <algorithm>

#include "attributes.h"
#include "high_contrast.h"
#include "skin_images.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

void CProgressUI::SetMinValue(int value) {
    min_ = value;
    if (max_ < min_) max_ = min_;
    if (value_ < min_) value_ = min_;
    Invalidate();
}

void CProgressUI::SetMaxValue(int value) {
    max_ = value;
    if (min_ > max_) min_ = max_;
    if (value_ > max_) value_ = max_;
    Invalidate();
}

bool CProgressUI::SetValue(int value) {
    if (value < min_ || value > max_) return false;
    if (value_ != value) {
        value_ = value;
        Invalidate();
        NotifyAccessible(EVENT_OBJECT_VALUECHANGE);
    }
    return true;
}

DWORD CProgressUI::AccessibleRole() const { return ROLE_SYSTEM_PROGRESSBAR; }

DWORD CProgressUI::AccessibleState() const {
    // A bar is never "unavailable": it only shows how far something is.
    return CLabelUI::AccessibleState() & ~static_cast<DWORD>(STATE_SYSTEM_UNAVAILABLE);
}

std::wstring CProgressUI::AccessibleValue() const {
    int percent = max_ > min_ ? static_cast<int>((value_ - min_) * 100LL / (max_ - min_)) : 0;
    return std::to_wstring(percent) + L"%";
}

void CProgressUI::SetForeImage(const std::wstring& image) {
    foreImage_ = image;
    Invalidate();
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value) {
    if (name == L"foreimage") {
        foreImage_ = value;
    } else if (name == L"forecolor") {
        foreColor_ = ParseColor(value);
    } else if (name == L"min") {
        SetMinValue(ParseInt(value));
    } else if (name == L"max") {
        SetMaxValue(ParseInt(value));
    } else if (name == L"value") {
        SetValue(ParseInt(value));
    } else if (name == L"hor") {
        // Only horizontal bars are drawn; the attribute is accepted as the skins write it.
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

void CProgressUI::PaintBackground(RenderTarget& target) {
    if (HighContrast()) {
        // A frame in the text colour, filled in the highlight colour up to the value.
        FrameArgb(target, rect_, std::max(1, Scale(1)), SystemColor(COLOR_WINDOWTEXT));
        if (max_ <= min_) return;
        RECT fill = rect_;
        fill.right = rect_.left + static_cast<int>(static_cast<long long>(rect_.right - rect_.left) * (value_ - min_) /
                                                   (max_ - min_));
        FillArgb(target, fill, SystemColor(COLOR_HIGHLIGHT));
        return;
    }
    CLabelUI::PaintBackground(target);
    if (max_ <= min_) return;
    int width = rect_.right - rect_.left;
    long long filled = static_cast<long long>(width) * (value_ - min_) / (max_ - min_);
    RECT fore = rect_;
    fore.right = rect_.left + static_cast<int>(filled);
    if (fore.right <= fore.left) return;
    // The fore image spans the whole bar and is revealed up to the value.
    ClipScope reveal(target, fore);
    FillArgb(target, fore, foreColor_);
    if (!foreImage_.empty() && manager_) {
        const ScaledImage* image = manager_->Images().Get(foreImage_, width, rect_.bottom - rect_.top);
        if (image) DrawScaledImage(target, rect_, *image);
    }
}
