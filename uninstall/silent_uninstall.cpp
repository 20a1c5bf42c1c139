#include "silent_uninstall.h"

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "uninstall_manager.h"

int RunSilentUninstall() {
    WriteLog(3, L"silent removal (/S)");
    CKVUnInstallMgr manager;
    int exitCode = manager.Uninstall() ? kExitSuccess : kExitFailed;
    WriteLog(3, L"silent removal finished; exit code %d", exitCode);
    return exitCode;
}
