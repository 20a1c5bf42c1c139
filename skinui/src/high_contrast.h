// Windows' high-contrast mode as the toolkit sees it: whether it is on, and
// the system colours a window draws with while it is (GetSysColor). While it
// is on, the windows draw their texts, buttons, boxes, bars and focus ring in
// these colours on the system's window colour and leave the skin's
// decorative pictures out; pictures the skin marks as carrying meaning stay.
#pragma once

#include <windows.h>

#include "skinui/types.h"

// Whether high contrast is on now. The one place that asks Windows.
bool SystemHighContrastOn();
// A system colour (COLOR_WINDOW, COLOR_WINDOWTEXT, ...) as an opaque ARGB colour.
ARGB SystemColor(int index);
