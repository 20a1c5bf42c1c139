#include "deployment_choices.h"

#include "foundation/client_contract.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/registry_view.h"
#include "install_manager.h"

bool RecordDeploymentChoices(const ProgramSwitches& switches) {
    LSTATUS status = ERROR_SUCCESS;
    if (switches.noDesktopShortcut) {
        const DWORD on = 1;
        status = SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, kRecordedNoDesktopShortcut, REG_DWORD, &on,
                                  sizeof(on));
    } else {
        status = DeleteRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, kRecordedNoDesktopShortcut);
        if (status == ERROR_FILE_NOT_FOUND) status = ERROR_SUCCESS;
    }
    if (status != ERROR_SUCCESS) {
        WriteLog(3, L"the choice /nodesktopshortcut could not be recorded: %s",
                 WindowsErrorText(static_cast<DWORD>(status)).c_str());
        return false;
    }
    if (switches.noDesktopShortcut) WriteLog(3, L"recorded for later runs: /nodesktopshortcut");
    return true;
}

bool RecordedNoDesktopShortcut() {
    return ReadRegistryDword(HKEY_LOCAL_MACHINE, kUninstallKey, kRecordedNoDesktopShortcut).value_or(0) != 0;
}
