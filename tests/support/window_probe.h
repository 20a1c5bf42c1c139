// In-process window tests: the test thread's message pump, and a skinned
// window's controls looked at and clicked through the window's own mouse
// messages at the controls' positions.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "skinui/skinui.h"

// Dispatches this thread's messages for a while; true when WM_QUIT came.
bool PumpMessages(DWORD forMs = 60);

class WindowProbe {
public:
    WindowProbe(CPaintManagerUI& manager, HWND window) : manager_(manager), window_(window) {}

    // The control of that name; a missing one fails the test.
    CControlUI* Find(const wchar_t* name);
    // Shown: visible itself and in every container above it.
    bool Shown(const wchar_t* name);
    bool Enabled(const wchar_t* name);
    std::wstring Text(const wchar_t* name);
    // Moves the mouse over the control's centre, presses and releases it.
    ::testing::AssertionResult Click(const wchar_t* name);

private:
    CPaintManagerUI& manager_;
    HWND window_;
};
