// Single-instance guards of the setup program and the uninstaller, and the
// process-wide silent flag that keeps the setup program's guard quiet.
#pragma once

#include <windows.h>

// Set by the setup program's entry when it runs without a window (for the
// client's updater or a deployment tool).
extern bool SilentMode;

// Setup program: initialises COM for the main thread and takes the setup
// mutex; false (after the "already running" message unless silent) when
// another setup program runs or COM cannot be initialised.
bool AcquireSetupInstance(HINSTANCE instance);
// Undoes AcquireSetupInstance: closes the mutex and balances COM.
void ReleaseSetupInstance();

// Uninstaller: takes the uninstaller mutex, then initialises COM; false when
// another uninstaller runs (after the "already running" message, when asked
// for) or COM cannot be initialised.
bool AcquireUninstallInstance(HINSTANCE instance, bool showMessage = true);
// Closes the uninstaller mutex and balances COM.
void ReleaseUninstallInstance();

// The module instance handle remembered by the guard.
HINSTANCE GetProgramInstance();

// The "already running" texts, by language.
const wchar_t* SetupAlreadyRunningText(bool chinese);
const wchar_t* SetupAlreadyRunningCaption(bool chinese);
const wchar_t* UninstallAlreadyRunningText(bool chinese);
const wchar_t* UninstallAlreadyRunningCaption(bool chinese);
