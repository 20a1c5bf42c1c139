// KestranoSetup: the wide-character entry point of the setup program.
#include <windows.h>

#include "setup_start.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    return RunSetupEntry(instance, commandLine);
}
