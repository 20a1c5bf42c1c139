#include "uninstall_start.h"

#include "foundation/exit_codes.h"
#include "foundation/command_line.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/single_instance.h"
#include "silent_uninstall.h"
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

int RunUninstallEntry(HINSTANCE instance, const wchar_t* arguments) {
    ProgramSwitches switches = ParseProgramSwitches(arguments);
    if (!AcquireUninstallInstance(instance, !switches.silent)) {
        return switches.silent ? kExitAlreadyRunning : kExitSuccess;
    }
    if (!switches.logCopy.empty()) CLogBase::Instance().SetPlainCopy(switches.logCopy);
    InitLog(false, UninstallLogPath().c_str(), kLogCapMB);

    if (switches.silent) {
        int exitCode = kExitSuccess;
        if (!switches.unknown.empty()) {
            WriteLog(3, L"unknown switch %s; nothing done", switches.unknown.front().c_str());
            exitCode = kExitBadCommandLine;
        } else {
            exitCode = RunSilentUninstall();
        }
        ReleaseUninstallInstance();
        return exitCode;
    }

    bool shown = RunUninstallerWindow(instance);

    // The window may close while the uninstall thread still removes files.
    GetUninstallThread().Wait();
    ReleaseUninstallInstance();
    return shown ? kExitSuccess : kExitFailed;
}
