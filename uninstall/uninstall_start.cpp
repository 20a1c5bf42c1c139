#include "uninstall_start.h"

#include "foundation/com_security.h"
#include "foundation/command_line.h"
#include "foundation/desktop_session.h"
#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/single_instance.h"
#include "foundation/system_info.h"
#include "private_copy.h"
#include "silent_uninstall.h"
#include "uninstall_manager.h"
#include "uninstall_thread.h"
#include "uninstaller_window.h"

namespace {
constexpr int kLogCapMB = 10;
}  // namespace

std::wstring UninstallLogPath() {
    wchar_t name[MAX_PATH] = {};
    _snwprintf(name, MAX_PATH - 1, L"KestranoUninstall_%d_%d.log", static_cast<int>(GetCurrentProcessId()),
               static_cast<int>(GetTickCount()));
    wchar_t path[MAX_PATH] = {};
    _snwprintf(path, MAX_PATH - 1, L"%s\\%s", GetLogsDir(false).c_str(), name);
    return path;
}

int RunUninstallEntry(HINSTANCE instance, const wchar_t* arguments) {
    // Started from the install folder, the removal runs in a private copy;
    // this process only waits for it and ends with its exit code. Where no
    // copy can be made, the work is done here (leaving this file behind).
    std::wstring refusedBefore;  // why the original was refused the lock
    if (!CurrentUninstallerRun().isPrivateCopy) {
        const std::wstring own = OwnProgramPath();
        ProgramSwitches given = ParseProgramSwitches(arguments);
        // The copy starts in another folder: a relative "/log=" is made full
        // here, where it was meant, and handed on after the original's words.
        std::wstring extra;
        if (!given.logCopy.empty()) extra = L"\"/log=" + FullPathOfSwitchFile(given.logCopy) + L"\"";
        int exitCode = kExitSuccess;
        if (RunsFromInstallFolder(own, RecordedInstallPath())) {
            // The lock is taken before the copy is made and passed on to it:
            // no installation can start in between and keep this program
            // aside. A refusal is reported below, once the log is open.
            const bool locked = AcquireInstanceLock(&refusedBefore);
            if (locked && RunPrivateCopyAndWait(own, own.substr(0, own.find_last_of(L'\\')), extra, exitCode)) {
                ReleaseInstanceLock();
                return exitCode;
            }
            // No copy could be made: the removal runs here, with the lock held.
        }
    }
    // A copy reads the switches the original was given (without the install
    // folder the original added).
    const UninstallerRun& run = CurrentUninstallerRun();
    std::wstring given = run.isPrivateCopy ? ArgumentsOf(run.commandLine) : std::wstring(arguments ? arguments : L"");
    ProgramSwitches switches = ParseProgramSwitches(given.c_str());

    // The log is open before anything can end the run, so that every ending is in it.
    if (!switches.logCopy.empty()) CLogBase::Instance().SetPlainCopy(FullPathOfSwitchFile(switches.logCopy));
    InitLog(false, UninstallLogPath().c_str(), kLogCapMB);
    // Before the first window and COM call: who may call into this process,
    // and how it calls out.
    const ProcessComSecurity comSecurity;
    if (!comSecurity.Result().Succeeded()) {
        WriteLog(3, L"the process's COM security could not be set (%s: 0x%08lx); nothing done",
                 comSecurity.Result().failedCall, static_cast<unsigned long>(comSecurity.Result().error));
        return kExitFailed;
    }

    const DesktopFacts desktop = CurrentDesktopFacts();
    if (!switches.unknown.empty()) {
        WriteLog(3, L"unknown switch %s; nothing done", switches.unknown.front().c_str());
        return kExitBadCommandLine;
    }
    if (switches.usage) {
        WriteLog(3, L"usage asked for (/?)");
        if (!switches.silent && CanShowWindow(desktop))
            MessageBoxW(nullptr, ProgramUsageText(true, IsChineseUI()), L"KestranoUninstall", MB_OK);
        return kExitSuccess;
    }
    if (!switches.silent && !CanShowWindow(desktop)) {
        WriteLog(3, L"no one can see a window here (%s); nothing done: /S removes without one, exit code %d",
                 DescribeNoDesktop(desktop).c_str(), kExitBadCommandLine);
        return kExitBadCommandLine;
    }

    if (!refusedBefore.empty()) {
        ReportUninstallRefused(refusedBefore, !switches.silent);
        return kExitAlreadyRunning;
    }
    if (!AcquireUninstallInstance(instance, !switches.silent, run.isPrivateCopy)) return kExitAlreadyRunning;

    if (switches.silent) {
        int exitCode = RunSilentUninstall();
        ReleaseUninstallInstance();
        return exitCode;
    }

    const int exitCode = RunUninstallerWindow(instance);
    ReleaseUninstallInstance();
    return exitCode;
}
