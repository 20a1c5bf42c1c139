#include "uninstall_start.h"

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/single_instance.h"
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
    if (!AcquireUninstallInstance(instance)) return 0;
    InitLog(false, UninstallLogPath().c_str(), kLogCapMB);

    bool shown = RunUninstallerWindow(instance);

    // The window may close while the uninstall thread still removes files.
    GetUninstallThread().Wait();
    ReleaseUninstallInstance();
    return shown ? kExitSuccess : kExitFailed;
}
