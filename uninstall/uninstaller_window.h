// The uninstaller window's road: creates the window and runs its message loop
// until the window posts the quit message. The window starts the uninstall
// thread (GetUninstallThread) when the user confirms.
#pragma once

#include <windows.h>

void RunUninstallerWindow(HINSTANCE instance);
