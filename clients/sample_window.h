// What the sample client programs share: a top-level window of a given class
// and title, the message loop, and the switches on their command line.
#pragma once

#include <windows.h>
#include <string>

// Creates a hidden top-level window; the procedure may be null (DefWindowProcW).
HWND CreateSampleWindow(HINSTANCE instance, const wchar_t* className, const wchar_t* title, WNDPROC procedure);
// Runs until WM_QUIT; returns its exit code.
int RunMessageLoop();
// True when the command line holds the switch (e.g. L"/login").
bool HasSwitch(const wchar_t* commandLine, const wchar_t* name);
// The value of "/name=value" (up to the next blank, or quoted), empty when absent.
std::wstring SwitchValue(const wchar_t* commandLine, const wchar_t* name);
// Appends a UTF-8 line to a file.
void AppendLine(const std::wstring& path, const std::wstring& line);
