// The plain text copy of the log ("/log=" for administrators): each line as
// UTF-8 made from its wide text (never through the ANSI code page), its time
// in ISO 8601 with the machine's offset from UTC ("2026-03-01T09:15:02.125+01:00")
// instead of the log's own fixed-zone prefix. Also the text of a Windows error
// code for failure lines.
#pragma once

#include <windows.h>

#include <string>

// A log line ("[2026-03-01 16:15:02.125][1234]message\r\n", its time in the
// log's zone) as the copy writes it: "2026-03-01T09:15:02.125+01:00 [1234] message\r\n".
// A line without the log's prefix is copied as it is.
std::string PlainCopyLine(const wchar_t* line, size_t length);
// "error 5 (Access is denied.)": the code and the system's message for it.
std::wstring WindowsErrorText(DWORD error);
