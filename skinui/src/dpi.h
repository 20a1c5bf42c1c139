// The DPI a window is drawn at: the window's own DPI on systems that track it
// per monitor (Windows 10 1607 and later), else the system DPI.
#pragma once

#include <windows.h>

UINT WindowDpi(HWND hwnd);
