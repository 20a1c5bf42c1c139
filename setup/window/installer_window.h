// The installer window's road of the setup program: creates the window and
// runs its message loop until the window posts the quit message.
#pragma once

#include <windows.h>

class CMainFrame;

// Sets the toolkit's instance, creates the installer window, centres and shows
// it; null when it cannot be created or its skin gives it no controls (the
// user has been told in a message box).
CMainFrame* CreateInstallerWindow(HINSTANCE instance);
// The whole windowed road: the window, its message loop, and the end of the
// program once the window has posted the quit message. The exit code: the
// window's (CMainFrame::ExitCode), 1603 when it could not be shown.
int RunInstallerWindow(HINSTANCE instance);
