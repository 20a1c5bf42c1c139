// A dark high-contrast scheme for the window tests: Windows' high-contrast
// setting switched on for the user and the system colours of the scheme set
// in the user's registry, where a program started afterwards reads them. The
// window tests of a registration that sets KESTRANO_TEST_HIGH_CONTRAST use it.
#pragma once

#include <windows.h>

// Whether this run shows the windows in high contrast.
bool HighContrastRun();
// Switches high contrast on with the scheme below; false when the registry refused.
bool SetHighContrastScheme();

// The scheme's colours.
constexpr COLORREF kSchemeWindow = RGB(0, 0, 0);
constexpr COLORREF kSchemeWindowText = RGB(255, 255, 255);
constexpr COLORREF kSchemeButtonFace = RGB(20, 20, 60);
constexpr COLORREF kSchemeButtonText = RGB(255, 238, 50);
constexpr COLORREF kSchemeHighlight = RGB(26, 235, 255);
constexpr COLORREF kSchemeGrayText = RGB(63, 242, 63);
constexpr COLORREF kSchemeHotTrack = RGB(128, 128, 255);

// Whether a pixel shows the colour (within the rounding of a screenshot).
bool IsSchemeWindow(COLORREF colour);
bool IsSchemeButtonFace(COLORREF colour);
bool IsSchemeWindowText(COLORREF colour);
