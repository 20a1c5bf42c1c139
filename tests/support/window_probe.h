// In-process window tests: the test thread's message pump, and a skinned
// window's controls looked at and clicked through the window's own mouse
// messages at the controls' positions, with what the keyboard and screen
// readers meet on the page shown.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    // The names of the controls that have the focus and that Enter and Esc
    // press on the page shown ("" for none).
    std::wstring FocusName();
    std::wstring DefaultName();
    std::wstring CancelName();
    // The controls a screen reader would meet without a name to read
    // (pictures that lack the skin's "accname"), shown or not.
    std::vector<std::wstring> Unnamed();
    // Success when every shown control's text fits its place at the window's
    // DPI; else the controls whose text is cut off, with their texts.
    ::testing::AssertionResult NothingCutOff();

private:
    CPaintManagerUI& manager_;
    HWND window_;
};
