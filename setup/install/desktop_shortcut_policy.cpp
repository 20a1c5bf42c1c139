// The shortcuts as the machine policy and the command line allow them.
#include "foundation/log.h"
#include "foundation/machine_policy.h"
#include "install_manager.h"
#include "registration.h"

void CKVInstallMgr::CreateShortcutsAsAllowed() {
    CreateShortcuts();
    const bool byPolicy = ReadMachinePolicy().noDesktopShortcut;
    if (!byPolicy && !noDesktopShortcut_) return;
    // The links are made together; the desktop's goes again at once, in both languages' names.
    for (bool chinese : {false, true}) RemoveDesktopShortcut(ShortcutNamesFor(chinese).linkName);
    WriteLog(3, L"no desktop shortcut (%s)", byPolicy ? L"machine policy NoDesktopShortcut" : L"/nodesktopshortcut");
}
