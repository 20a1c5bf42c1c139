#include "uninstall_start.h"

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/single_instance.h"
#include "private_copy.h"
#include "uninstall_manager.h"
#include "uninstall_thread.h"
#include "uninstaller_window.h"

namespace {
constexpr int kLogCapMB = 10;
}

std::wstring UninstallLogPath() {
    wchar_t name[MAX_PATH] = {};
    _snwprintf(name, MAX_PATH - 1, L"KestranoUninstall_%d_%d.log", static_cast<int>(GetCurrentProcessId()),
               static_cast<int>(GetTickCount()));
    wchar_t path[MAX_PATH] = {};
    _snwprintf(path, MAX_PATH - 1, L"%s\\%s", GetLogsDir(false).c_str(), name);
    return path;
}

int RunUninstallEntry(HINSTANCE instance) {
    // Started from the install folder, the removal runs in a private copy;
    // this process only waits for it and ends with its exit code. Where no
    // copy can be made, the work is done here (leaving this file behind).
    if (!CurrentUninstallerRun().isPrivateCopy) {
        const std::wstring own = OwnProgramPath();
        int exitCode = kExitSuccess;
        if (RunsFromInstallFolder(own, RecordedInstallPath()) &&
            RunPrivateCopyAndWait(own, own.substr(0, own.find_last_of(L'\\')), exitCode))
            return exitCode;
    }
    if (!AcquireUninstallInstance(instance)) return 0;
    InitLog(false, UninstallLogPath().c_str(), kLogCapMB);

    bool shown = RunUninstallerWindow(instance);

    // The window may close while the uninstall thread still removes files.
    GetUninstallThread().Wait();
    ReleaseUninstallInstance();
    return shown ? kExitSuccess : kExitFailed;
}
