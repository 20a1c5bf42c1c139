#include "skinui/render.h"

#include <algorithm>
#include <cstring>

#include "skin_images.h"

namespace {

RECT Intersect(const RECT& a, const RECT& b) {
    RECT r = {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The visible part of a rectangle: inside the clip and inside the buffer.
RECT VisiblePart(const RenderTarget& target, const RECT& rect) {
    RECT bounds = {0, 0, target.width, target.height};
    return Intersect(Intersect(rect, target.clip), bounds);
}

inline uint32_t BlendChannel(uint32_t dst, uint32_t src, uint32_t alpha) {
    return (src * alpha + dst * (255 - alpha) + 127) / 255;
}

}  // namespace

DibSection::DibSection(HDC reference, int width, int height) : width_(width), height_(height) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    dc_ = CreateCompatibleDC(reference);
    void* bits = nullptr;
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    if (dc_ && bitmap_) old_ = SelectObject(dc_, bitmap_);
}

DibSection::~DibSection() {
    if (dc_ && old_) SelectObject(dc_, old_);
    if (bitmap_) DeleteObject(bitmap_);
    if (dc_) DeleteDC(dc_);
}

ClipScope::ClipScope(RenderTarget& target, const RECT& rect) : target_(target), saved_(target.clip) {
    target_.clip = Intersect(target_.clip, rect);
}

ClipScope::~ClipScope() { target_.clip = saved_; }

bool ClipScope::IsEmpty() const { return Empty(target_.clip); }

void FillArgb(RenderTarget& target, const RECT& rect, ARGB color) {
    uint32_t alpha = color >> 24;
    if (alpha == 0) return;
    RECT r = VisiblePart(target, rect);
    uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
    for (int y = r.top; y < r.bottom; ++y) {
        uint32_t* row = target.bits + static_cast<size_t>(y) * target.width;
        for (int x = r.left; x < r.right; ++x) {
            uint32_t d = row[x];
            row[x] = (BlendChannel((d >> 16) & 0xFF, red, alpha) << 16) |
                     (BlendChannel((d >> 8) & 0xFF, green, alpha) << 8) | BlendChannel(d & 0xFF, blue, alpha) |
                     0xFF000000u;
        }
    }
}

void DrawScaledImage(RenderTarget& target, const RECT& rect, const ScaledImage& image, uint32_t opacity,
                     uint32_t lighten) {
    RECT r = VisiblePart(target, rect);
    bool plain = opacity >= 255 && lighten == 0;
    for (int y = r.top; y < r.bottom; ++y) {
        int sy = y - rect.top;
        if (sy < 0 || sy >= image.height) continue;
        uint32_t* row = target.bits + static_cast<size_t>(y) * target.width;
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(sy) * image.width;
        for (int x = r.left; x < r.right; ++x) {
            int sx = x - rect.left;
            if (sx < 0 || sx >= image.width) continue;
            uint32_t s = src[sx];
            uint32_t alpha = s >> 24;
            if (alpha == 0) continue;
            uint32_t red = (s >> 16) & 0xFF, green = (s >> 8) & 0xFF, blue = s & 0xFF;
            if (!plain) {
                // Lighten the colour towards white (within its own alpha), then fade the whole pixel.
                red += ((alpha - red) * lighten + 127) / 255;
                green += ((alpha - green) * lighten + 127) / 255;
                blue += ((alpha - blue) * lighten + 127) / 255;
                red = (red * opacity + 127) / 255;
                green = (green * opacity + 127) / 255;
                blue = (blue * opacity + 127) / 255;
                alpha = (alpha * opacity + 127) / 255;
            }
            if (alpha == 255) {
                row[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
                continue;
            }
            uint32_t d = row[x];
            uint32_t inverse = 255 - alpha;
            red += (((d >> 16) & 0xFF) * inverse + 127) / 255;
            green += (((d >> 8) & 0xFF) * inverse + 127) / 255;
            blue += ((d & 0xFF) * inverse + 127) / 255;
            row[x] = 0xFF000000u | (std::min(red, 255u) << 16) | (std::min(green, 255u) << 8) | std::min(blue, 255u);
        }
    }
}

void DrawImageShape(RenderTarget& target, const RECT& rect, const ScaledImage& image, ARGB color) {
    RECT r = VisiblePart(target, rect);
    uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
    for (int y = r.top; y < r.bottom; ++y) {
        int sy = y - rect.top;
        if (sy < 0 || sy >= image.height) continue;
        uint32_t* row = target.bits + static_cast<size_t>(y) * target.width;
        const uint32_t* src = image.pixels.data() + static_cast<size_t>(sy) * image.width;
        for (int x = r.left; x < r.right; ++x) {
            int sx = x - rect.left;
            if (sx < 0 || sx >= image.width) continue;
            uint32_t alpha = src[sx] >> 24;
            if (alpha == 0) continue;
            uint32_t d = row[x];
            row[x] = 0xFF000000u | (BlendChannel((d >> 16) & 0xFF, red, alpha) << 16) |
                     (BlendChannel((d >> 8) & 0xFF, green, alpha) << 8) | BlendChannel(d & 0xFF, blue, alpha);
        }
    }
}

void FrameArgb(RenderTarget& target, const RECT& rect, int width, ARGB color) {
    const RECT sides[] = {
        {rect.left, rect.top, rect.right, rect.top + width},
        {rect.left, rect.bottom - width, rect.right, rect.bottom},
        {rect.left, rect.top + width, rect.left + width, rect.bottom - width},
        {rect.right - width, rect.top + width, rect.right, rect.bottom - width},
    };
    for (const RECT& side : sides) FillArgb(target, side, color);
}

void DrawTextArgb(RenderTarget& target, const RECT& rect, const std::wstring& text, HFONT font, ARGB color,
                  UINT format) {
    uint32_t alpha = color >> 24;
    if (text.empty() || alpha == 0) return;
    RECT visible = VisiblePart(target, rect);
    if (Empty(visible)) return;
    int width = visible.right - visible.left, height = visible.bottom - visible.top;
    // The glyphs are drawn white on black into a mask, whose grey levels then
    // blend the colour into the buffer.
    DibSection mask(target.dc, width, height);
    if (!mask.Valid()) return;
    std::memset(mask.Bits(), 0, static_cast<size_t>(width) * height * 4);
    HGDIOBJ oldFont = SelectObject(mask.Dc(), font ? font : GetStockObject(DEFAULT_GUI_FONT));
    SetTextColor(mask.Dc(), RGB(255, 255, 255));
    SetBkMode(mask.Dc(), TRANSPARENT);
    RECT local = rect;
    OffsetRect(&local, -visible.left, -visible.top);
    format = (format & kTextWithMnemonic) ? (format & ~kTextWithMnemonic) : (format | DT_NOPREFIX);
    DrawTextW(mask.Dc(), text.c_str(), static_cast<int>(text.size()), &local, format);
    GdiFlush();
    SelectObject(mask.Dc(), oldFont);

    uint32_t red = (color >> 16) & 0xFF, green = (color >> 8) & 0xFF, blue = color & 0xFF;
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = mask.Bits() + static_cast<size_t>(y) * width;
        uint32_t* row = target.bits + static_cast<size_t>(y + visible.top) * target.width + visible.left;
        for (int x = 0; x < width; ++x) {
            uint32_t m = src[x];
            uint32_t coverage = std::max({(m >> 16) & 0xFF, (m >> 8) & 0xFF, m & 0xFF});
            if (coverage == 0) continue;
            uint32_t a = (coverage * alpha + 127) / 255;
            uint32_t d = row[x];
            row[x] = 0xFF000000u | (BlendChannel((d >> 16) & 0xFF, red, a) << 16) |
                     (BlendChannel((d >> 8) & 0xFF, green, a) << 8) | BlendChannel(d & 0xFF, blue, a);
        }
    }
}

SIZE MeasureDrawnText(HDC dc, const std::wstring& text, HFONT font, int width, UINT format) {
    if (text.empty()) return SIZE{};
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    RECT r = {0, 0, width, 0};
    format = (format & kTextWithMnemonic) ? (format & ~kTextWithMnemonic) : (format | DT_NOPREFIX);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT);
    SelectObject(dc, oldFont);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

int MeasureTextHeight(HDC dc, const std::wstring& text, HFONT font, int width, UINT format) {
    if (text.empty() || width <= 0) return 0;
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    RECT r = {0, 0, width, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, format | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    return r.bottom - r.top;
}

SIZE MeasureTextLine(HDC dc, const std::wstring& text, HFONT font) {
    if (text.empty()) return SIZE{};
    HGDIOBJ oldFont = SelectObject(dc, font ? font : GetStockObject(DEFAULT_GUI_FONT));
    RECT r = {};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    return SIZE{r.right - r.left, r.bottom - r.top};
}
