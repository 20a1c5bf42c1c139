// The single-instance lock of the setup program and the uninstaller: one lock
// for both, so that an installation and a removal never run at once. It is a
// mutex in a private namespace whose boundary is the administrators group
// (foundation/private_namespace.h): a standard user can neither make its name
// first nor open it. Where the namespace cannot be had the run ends as if
// another copy ran, with the failed call in the log; only under Wine, which
// has no private namespaces, is the lock a mutex under a plain name
// (foundation/instance_lock_road.h). Both mutex and namespace are made with a
// descriptor that only administrators and the system account may open (owner
// Administrators); a mutex of the lock's name made by anyone else is never
// taken for ours, and the log names who made it. The lock is held for the
// whole run. Also the process-wide silent flag that keeps the setup program's
// guard quiet.
#pragma once

#include <windows.h>

#include <string>

// Set by the setup program's entry when it runs without a window (for the
// client's updater or a deployment tool).
extern bool SilentMode;

// Takes the lock; false when another copy holds it, when the name is held by
// an object we did not make, or when the lock's namespace cannot be had.
// whyRefused (when given) receives the log line.
bool AcquireInstanceLock(std::wstring* whyRefused = nullptr);
// Lets the lock go.
void ReleaseInstanceLock();

// The uninstaller started from the install folder takes the lock before it
// makes its private copy, and passes it on once the copy runs: it stops
// owning the lock but keeps it open until the copy has ended, so that the
// lock never stands free between the two and no installation can start and
// keep the waiting original aside.
void PassInstanceLockOn();
// The private copy: waits up to timeoutMs to own the lock its original
// passes on; takes it as usual when no one holds it. False (whyRefused
// receiving the log line) when it is not passed on in time, the name is held
// by an object we did not make, or the lock's namespace cannot be had.
bool TakeOverInstanceLock(DWORD timeoutMs, std::wstring* whyRefused = nullptr);

// Setup program: initialises COM for the main thread and takes the lock;
// false (after the "already running" message unless silent) when another
// copy of either program runs or COM cannot be initialised.
bool AcquireSetupInstance(HINSTANCE instance);
// Undoes AcquireSetupInstance: lets the lock go and balances COM.
void ReleaseSetupInstance();

// Uninstaller: takes the lock, then initialises COM; false when another copy
// of either program runs (after the "already running" message, when asked
// for) or COM cannot be initialised.
// takeOver: the private copy takes over the lock its original passes on.
bool AcquireUninstallInstance(HINSTANCE instance, bool showMessage = true, bool takeOver = false);
// The uninstaller's refusal when another copy of either program runs: the log
// line, and the "already running" message when asked for.
void ReportUninstallRefused(const std::wstring& why, bool showMessage);
// Lets the lock go and balances COM.
void ReleaseUninstallInstance();

// The module instance handle remembered by the guard.
HINSTANCE GetProgramInstance();

// The "already running" texts, by language.
const wchar_t* SetupAlreadyRunningText(bool chinese);
const wchar_t* SetupAlreadyRunningCaption(bool chinese);
const wchar_t* UninstallAlreadyRunningText(bool chinese);
const wchar_t* UninstallAlreadyRunningCaption(bool chinese);
