// The start and end of the uninstaller: the single-instance guard, the log,
// the window, and the wait for the uninstall thread before the process ends.
#pragma once

#include <windows.h>
#include <string>

// The whole entry; returns the exit code (a private copy's, when one did the work).
int RunUninstallEntry(HINSTANCE instance);
// The log file for this run: "KestranoUninstall_<pid>_<ticks>.log" in the logs folder.
std::wstring UninstallLogPath();
