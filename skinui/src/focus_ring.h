// The focus ring the toolkit draws around the focused control: a dark band
// between two light edges, so that it shows on the skins' white panels and on
// their coloured caption bands alike, and as thick as the DPI makes it.
#pragma once

#include <windows.h>

struct RenderTarget;

// How far the ring reaches out of the control's rectangle, in pixels.
int FocusRingWidth(UINT dpi);
// Draws the ring inside the rectangle (whose outer edge it follows); in high
// contrast in the system's highlight and window colours.
void DrawFocusRing(RenderTarget& target, const RECT& ring, UINT dpi, bool highContrast);
