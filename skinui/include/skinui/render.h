// Drawing into a window's back buffer: a 32-bit top-down bitmap that the paint
// manager copies to the window once a paint is complete. Colours, images and
// text are blended in software so that alpha in colours and pictures is kept,
// and every drawing stays inside the current clip rectangle.
#pragma once

#include <windows.h>
#include <cstdint>
#include <string>

#include "skinui/types.h"

struct ScaledImage;

struct RenderTarget {
    HDC dc = nullptr;
    uint32_t* bits = nullptr;  // BGRA, top-down, width * height
    int width = 0;
    int height = 0;
    RECT clip = {};
};

// A 32-bit top-down DIB section selected into a memory DC of its own.
class DibSection {
public:
    DibSection(HDC reference, int width, int height);
    ~DibSection();
    DibSection(const DibSection&) = delete;
    DibSection& operator=(const DibSection&) = delete;
    bool Valid() const { return dc_ && bitmap_ && bits_; }
    HDC Dc() const { return dc_; }
    uint32_t* Bits() const { return bits_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

private:
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
    int width_ = 0;
    int height_ = 0;
};

// Narrows the target's clip rectangle for the life of the scope.
class ClipScope {
public:
    ClipScope(RenderTarget& target, const RECT& rect);
    ~ClipScope();
    ClipScope(const ClipScope&) = delete;
    ClipScope& operator=(const ClipScope&) = delete;
    bool IsEmpty() const;

private:
    RenderTarget& target_;
    RECT saved_;
};

void FillArgb(RenderTarget& target, const RECT& rect, ARGB color);
// Draws a picture already scaled to the rectangle's size (premultiplied alpha),
// at an opacity (255: as it is) and lightened towards white (0: not at all).
void DrawScaledImage(RenderTarget& target, const RECT& rect, const ScaledImage& image, uint32_t opacity = 255,
                     uint32_t lighten = 0);
// Draws the picture's shape (its alpha) in one colour: a glyph in high contrast.
void DrawImageShape(RenderTarget& target, const RECT& rect, const ScaledImage& image, ARGB color);
// A frame of the given width just inside the rectangle.
void FrameArgb(RenderTarget& target, const RECT& rect, int width, ARGB color);
// A format flag of DrawTextArgb: "&" marks a mnemonic (else "&" is drawn as it is).
inline constexpr UINT kTextWithMnemonic = 0x40000000;
// Draws text with DrawTextW's format flags, antialiased, in a colour with alpha.
void DrawTextArgb(RenderTarget& target, const RECT& rect, const std::wstring& text, HFONT font, ARGB color,
                  UINT format);
// A memory DC to measure text in, deleted with the object.
class MeasuringDc {
public:
    MeasuringDc() : dc_(CreateCompatibleDC(nullptr)) {}
    ~MeasuringDc() {
        if (dc_) DeleteDC(dc_);
    }
    MeasuringDc(const MeasuringDc&) = delete;
    MeasuringDc& operator=(const MeasuringDc&) = delete;
    HDC Dc() const { return dc_; }

private:
    HDC dc_;
};

// The size the text takes when DrawTextArgb draws it with these format flags:
// one line as long as it needs, wrapped text broken at the width.
SIZE MeasureDrawnText(HDC dc, const std::wstring& text, HFONT font, int width, UINT format);
// The height the text takes when wrapped to the width.
int MeasureTextHeight(HDC dc, const std::wstring& text, HFONT font, int width, UINT format);
// The width and height of the text on one line.
SIZE MeasureTextLine(HDC dc, const std::wstring& text, HFONT font);
