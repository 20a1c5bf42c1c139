// A horizontal progress bar: the background (image or colour) for the track
// and the fore image revealed from the left in proportion to the value.
// Screen readers read its value as a percentage of its range.
#pragma once

#include "skinui/label.h"

class CProgressUI : public CLabelUI {
public:
    LPCWSTR GetClass() const override { return L"ProgressUI"; }

    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    int GetValue() const { return value_; }
    void SetMinValue(int value);
    void SetMaxValue(int value);
    // Takes a value inside min..max; anything else is refused (false) and the bar stays.
    bool SetValue(int value);
    void SetForeImage(const std::wstring& image);

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    DWORD AccessibleRole() const override;
    DWORD AccessibleState() const override;
    std::wstring AccessibleValue() const override;

protected:
    void PaintBackground(RenderTarget& target) override;

    std::wstring foreImage_;
    ARGB foreColor_ = 0;
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
};
