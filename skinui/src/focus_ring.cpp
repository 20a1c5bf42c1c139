#include "focus_ring.h"

#include "high_contrast.h"
#include "skinui/render.h"

namespace {

constexpr ARGB kRingEdge = 0xE6FFFFFF;
constexpr ARGB kRingBand = 0xFF14233A;

// At 96 DPI: a light edge of 1 pixel, a dark band of 2, a light edge of 1.
int EdgeWidth(UINT dpi) { return MulDiv(1, static_cast<int>(dpi), 96); }
int BandWidth(UINT dpi) { return MulDiv(2, static_cast<int>(dpi), 96); }

}  // namespace

int FocusRingWidth(UINT dpi) { return 2 * EdgeWidth(dpi) + BandWidth(dpi); }

void DrawFocusRing(RenderTarget& target, const RECT& ring, UINT dpi, bool highContrast) {
    const int edge = EdgeWidth(dpi);
    const int band = BandWidth(dpi);
    // In high contrast: the system's focus (highlight) colour between edges of the window's colour.
    const ARGB edgeColor = highContrast ? SystemColor(COLOR_WINDOW) : kRingEdge;
    const ARGB bandColor = highContrast ? SystemColor(COLOR_HIGHLIGHT) : kRingBand;
    RECT r = ring;
    FrameArgb(target, r, edge, edgeColor);
    InflateRect(&r, -edge, -edge);
    FrameArgb(target, r, band, bandColor);
    InflateRect(&r, -band, -band);
    FrameArgb(target, r, edge, edgeColor);
}
