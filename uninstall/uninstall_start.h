// The start and end of the uninstaller: the single-instance guard, the log,
// the window, and the wait for the uninstall thread before the process ends.
#pragma once

#include <windows.h>
#include <string>

// The whole entry, with the arguments of the command line ("/S": no window,
// "/log=<file>": a plain text copy of the log); the exit code
// (foundation/exit_codes.h), a private copy's when one did the work.
int RunUninstallEntry(HINSTANCE instance, const wchar_t* arguments);
// The log file for this run: "KestranoUninstall_<pid>_<ticks>.log" in the logs folder.
std::wstring UninstallLogPath();
