// The uninstaller window's road: creates the window and runs its message loop
// until the window posts the quit message. The window starts the uninstall
// thread (GetUninstallThread) when the user confirms.
#pragma once

#include <windows.h>

class CMainFrame;

// Sets the toolkit's instance, creates the uninstaller window, centres and
// shows it; null when it cannot be created or its skin gives it no controls
// (the user has been told in a message box).
CMainFrame* CreateUninstallerWindow(HINSTANCE instance);
// The window and its message loop; returns once the window has posted the
// quit message and the uninstall thread has ended (the window may close
// while the thread still removes files), with the window road's exit code:
// 0 when the client was removed, 1602 when the user left without removing
// it, 1603 when the window could not be shown or the removal failed.
int RunUninstallerWindow(HINSTANCE instance);
