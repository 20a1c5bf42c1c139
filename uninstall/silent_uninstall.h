// The removal for deployment tools ("uninst.exe /S"): what Continue in the
// uninstaller window does, without the window or any message box, on the
// calling thread; the program returns only once the removal is over, and its
// outcome is the exit code.
#pragma once

// The exit code (foundation/exit_codes.h): success when the client's programs
// are gone from the install folder; "not installed" when there was no
// installation to remove.
int RunSilentUninstall();
