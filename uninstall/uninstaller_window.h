// The uninstaller window's road: creates the window and runs its message loop
// until the window posts the quit message. The window starts the uninstall
// thread (GetUninstallThread) when the user confirms.
#pragma once

#include <windows.h>

class CMainFrame;

// Sets the toolkit's instance, creates the uninstaller window, centres and shows it.
CMainFrame* CreateUninstallerWindow(HINSTANCE instance);
// The window and its message loop; returns when the window has posted the quit message.
void RunUninstallerWindow(HINSTANCE instance);
