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
// The window and its message loop; returns when the window has posted the
// quit message. False when the window could not be shown.
bool RunUninstallerWindow(HINSTANCE instance);
