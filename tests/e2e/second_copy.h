// A program that answers with a message box: started while the
// single-instance lock is held by the test (as a second copy meets the
// first), or a copy whose window cannot be built: what its message box says
// and how it ends.
#pragma once

#include <windows.h>

#include <string>

struct SecondCopyRun {
    bool shown = false;  // a message box with a text appeared
    std::wstring text, caption;
    bool ended = false;  // the program ended once the box was closed
    DWORD exitCode = 1;
};

// Holds the single-instance lock, starts the program, reads its message box,
// closes it with OK and waits for the program to end.
SecondCopyRun RunSecondCopy(const std::wstring& program);
// Starts the program, reads its message box, closes it with OK and waits for
// the program to end; also whether a window of the class was shown meanwhile.
SecondCopyRun RunUntilMessageBox(const std::wstring& program, const wchar_t* windowClass = nullptr,
                                 bool* windowShown = nullptr);
// A copy of the program (in the temporary folder, named after copyName) with
// the skin zip resource (type in capitals, id) replaced by bytes that are no
// zip; empty when it cannot be made.
std::wstring CopyWithBrokenSkin(const std::wstring& program, const wchar_t* copyName, const wchar_t* type, UINT id);
