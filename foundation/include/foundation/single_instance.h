// The single-instance lock of the setup program and the uninstaller: one lock
// for both, so that an installation and a removal never run at once, in any
// session. It is a mutex under a "Global\" name made with a security
// descriptor that only administrators and the system account may open
// (owner Administrators); a mutex of that name made by anyone else (a
// standard user taking the name first) is never taken for ours: the run ends
// as if another copy ran, and the log names who made it. The lock is held
// for the whole run. Also the process-wide silent flag that keeps the setup
// program's guard quiet.
#pragma once

#include <windows.h>

#include <string>

// Set by the setup program's entry when it runs without a window (for the
// client's updater or a deployment tool).
extern bool SilentMode;

// Takes the lock; false when another copy holds it, or when the name is held
// by an object we did not make. whyRefused (when given) receives the log line.
bool AcquireInstanceLock(std::wstring* whyRefused = nullptr);
// Lets the lock go.
void ReleaseInstanceLock();

// Setup program: initialises COM for the main thread and takes the lock;
// false (after the "already running" message unless silent) when another
// copy of either program runs or COM cannot be initialised.
bool AcquireSetupInstance(HINSTANCE instance);
// Undoes AcquireSetupInstance: lets the lock go and balances COM.
void ReleaseSetupInstance();

// Uninstaller: takes the lock, then initialises COM; false when another copy
// of either program runs (after the "already running" message, when asked
// for) or COM cannot be initialised.
bool AcquireUninstallInstance(HINSTANCE instance, bool showMessage = true);
// Lets the lock go and balances COM.
void ReleaseUninstallInstance();

// The module instance handle remembered by the guard.
HINSTANCE GetProgramInstance();

// The "already running" texts, by language.
const wchar_t* SetupAlreadyRunningText(bool chinese);
const wchar_t* SetupAlreadyRunningCaption(bool chinese);
const wchar_t* UninstallAlreadyRunningText(bool chinese);
const wchar_t* UninstallAlreadyRunningCaption(bool chinese);
