// The installer window's road of the setup program: creates the window and
// runs its message loop until the window posts the quit message.
#pragma once

#include <windows.h>

void RunInstallerWindow(HINSTANCE instance);
