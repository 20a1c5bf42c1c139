// A program started while its single-instance mutex is held by the test, as
// a second copy meets the first: what its message box says and how it ends.
#pragma once

#include <windows.h>

#include <string>

struct SecondCopyRun {
    bool shown = false;  // a message box with a text appeared
    std::wstring text, caption;
    bool ended = false;  // the program ended once the box was closed
    DWORD exitCode = 1;
};

// Holds the named mutex, starts the program, reads its message box, closes it
// with OK and waits for the program to end.
SecondCopyRun RunSecondCopy(const std::wstring& program, const wchar_t* mutexName);
