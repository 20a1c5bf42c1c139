#include "silent_uninstall.h"

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "uninstall_manager.h"

int RunSilentUninstall() {
    WriteLog(3, L"silent removal (/S)");
    CKVUnInstallMgr manager;
    int exitCode = manager.Uninstall() ? kExitSuccess : kExitFailed;
    if (exitCode == kExitSuccess && !manager.FoundInstallation()) {
        WriteLog(3, L"no installation found: no uninstall entry, and no folder with the client's programs named");
        exitCode = kExitNotInstalled;
    }
    WriteLog(3, L"silent removal finished; exit code %d", exitCode);
    return exitCode;
}
