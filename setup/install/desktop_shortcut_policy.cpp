// The shortcuts as the machine policy, the command line and the choices a
// deployment recorded allow them.
#include "deployment_choices.h"
#include "foundation/log.h"
#include "foundation/machine_policy.h"
#include "install_manager.h"
#include "registration.h"

void CKVInstallMgr::CreateShortcutsAsAllowed() {
    CreateShortcuts();
    const bool byPolicy = ReadMachinePolicy().noDesktopShortcut;
    // The choice of the last "/S" holds on every road after it, until another "/S" gives its own.
    const bool recorded = !byPolicy && !noDesktopShortcut_ && !choicesGivenHere_ && RecordedNoDesktopShortcut();
    if (!byPolicy && !noDesktopShortcut_ && !recorded) return;
    // The links are made together; the desktop's goes again at once, in both languages' names.
    for (bool chinese : {false, true}) RemoveDesktopShortcut(ShortcutNamesFor(chinese).linkName);
    WriteLog(3, L"no desktop shortcut (%s)",
             byPolicy ? L"machine policy NoDesktopShortcut"
                      : recorded ? L"/nodesktopshortcut recorded by the deployment" : L"/nodesktopshortcut");
}
