// The vertical scroll bar of a text view: a thumb (normal and hot images) on
// an optional track colour, no arrow buttons. Its owner forwards mouse events
// that fall on it; the skin's default attributes for "VScrollBar" style it.
#pragma once

#include "skinui/control.h"

class CScrollBarUI : public CControlUI {
public:
    LPCWSTR GetClass() const override { return L"ScrollBarUI"; }

    void SetAttribute(const std::wstring& name, const std::wstring& value) override;
    // The bar's width in skin units.
    int GetBarWidth() const { return barWidth_; }
    // The page (visible height) and the whole content height, in pixels.
    void SetRange(int page, int content);
    int GetScrollPos() const { return pos_; }
    int GetScrollRange() const { return range_; }
    // Moves the content; clamped to 0..range. True when the position changed.
    bool SetScrollPos(int pos);
    bool IsDragging() const { return dragging_; }

    void DoEvent(TEventUI& event) override;

protected:
    void PaintBackground(RenderTarget& target) override;

private:
    RECT ThumbRect() const;

    std::wstring thumbImage_, thumbHotImage_;
    ARGB trackColor_ = 0;
    ARGB thumbColor_ = 0xFFC8C8C8;
    int barWidth_ = 10;
    int page_ = 0;
    int content_ = 0;
    int range_ = 0;
    int pos_ = 0;
    bool dragging_ = false;
    bool thumbHot_ = false;
    int dragStartY_ = 0;
    int dragStartPos_ = 0;
};
