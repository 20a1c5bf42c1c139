// Small value types shared by the toolkit: colours, text alignment and the
// input events that the paint manager hands to controls.
#pragma once

#include <windows.h>
#include <cstdint>

// A colour with alpha, written #AARRGGBB (or #RRGGBB, opaque) in skins.
using ARGB = uint32_t;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

enum class EventType { MouseEnter, MouseLeave, MouseMove, ButtonDown, ButtonUp, ScrollWheel, Timer };

struct TEventUI {
    EventType type = EventType::MouseMove;
    POINT ptMouse = {};
    WPARAM wParam = 0;  // wheel: the wheel delta; timer: the control's timer id
    LPARAM lParam = 0;
    DWORD timestamp = 0;
};
