// Opening the log file without being led elsewhere. Both programs write their
// logs with administrator rights into the user's own data folder, where the
// user's other programs can plant links: a logs folder or log file that is a
// link, a file with more than one name, a file that turns out to be somewhere
// else than its path says, or an existing file that is not a log, is refused
// rather than written (and trimmed) through.
#pragma once

#include <windows.h>

#include <string>

// Creates the missing folders of the log file's folder and opens the file for
// reading and writing (created when missing, shared for reading and writing).
// INVALID_HANDLE_VALUE when it cannot be opened or is refused.
HANDLE OpenLogFileForWriting(const std::wstring& path);

// The checks on an opened file: a plain file (no link) with one name, found at
// the path it was opened by, and either empty or starting with a log record.
bool IsOwnLogFile(HANDLE file, const std::wstring& path);
