// KestranoSetup: the wide-character entry point of the setup program.
#include <windows.h>

#include "foundation/system_libraries.h"

#include "setup_start.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    // Before anything can load a DLL: only the system folder's.
    RestrictDllLoadingToSystemFolder();
    return RunSetupEntry(instance, commandLine);
}
