// KestranoUninstall: the wide-character entry point of the uninstaller.
#include <windows.h>

#include "uninstall_start.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    return RunUninstallEntry(instance, commandLine);
}
