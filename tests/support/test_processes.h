// Process helpers for tests: starting programs, waiting for windows and for
// conditions, and reading message boxes.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/handles.h"

struct StartedProcess {
    UniqueHandle process;
    DWORD processId = 0;
};

// Starts a program with a command line (the program path is quoted in front).
StartedProcess StartProgram(const std::wstring& program, const std::wstring& arguments);
// Starts a program that shows a top-level window of the class and waits until
// the window is there. A start that shows no window is ended and made once
// more, with a note on the output (Wine under load now and then leaves a new
// process short of its first window); the failure says what both starts did.
::testing::AssertionResult StartWindowedProgram(const std::wstring& program, const wchar_t* windowClass,
                                                StartedProcess& started);
// Polls until the condition holds or the time is up; true when it held.
bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs);
// True when the process has ended within the time.
bool WaitForExit(const StartedProcess& process, DWORD timeoutMs, DWORD* exitCode = nullptr);
// Ends the process if it still runs.
void EndProcess(StartedProcess& process);
// The first top-level window of a process for which matches is true, or null.
HWND FindWindowOf(DWORD processId, const std::function<bool(HWND)>& matches);
// The class name of a window.
std::wstring WindowClass(HWND window);
// The first top-level dialog window (message box) of a process, or null.
HWND FindMessageBoxOf(DWORD processId);
// The text shown in a message box.
std::wstring MessageBoxText(HWND box);
// The caption of a window.
std::wstring WindowTitle(HWND window);
