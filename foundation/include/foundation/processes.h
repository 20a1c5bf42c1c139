// Running programs: whether a program runs, ending the client's processes,
// and telling the client's updater how a silent installation ended.
#pragma once

#include <windows.h>

// True when some process has this executable file name (case ignored).
bool IsProcessRunning(const wchar_t* exeName);
// Ends every process with this executable file name, waiting up to 10 s for each.
void KillProcessByName(const wchar_t* exeName);
// Ends the "Kestrano.exe" process that owns the client's main or login window.
void KillMainClient();
// The setup program's termination list: the main client, then every
// companion program by name.
void StopClient();

// The registered message that carries the install result to the updater.
UINT RegisterUpdaterResultMessage();
// Posts the result (wParam 1 or 0) to the updater's window; nothing when it is not there.
void NotifyUpdater(UINT resultMessage, bool success);
