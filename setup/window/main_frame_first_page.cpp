// The installer window's first page: a higher installed version, or a running
// client, keeps the user from the start page until Continue.
#include <shlwapi.h>

#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "main_frame.h"
#include "skinui/control_refs.h"
#include "install/version_check.h"

void CMainFrame::ChooseFirstPage() {
    std::wstring installed = ReadRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion").value_or(L"");
    bool higher = CompareInstalledVersion(installed.c_str(), kVersionText);
    if (!higher && !installManager_.IsProcessRunning(kClientExeName) &&
        !installManager_.IsProcessRunning(kLauncherExeName)) {
        return;
    }
    ShowControl(layoutBottom_, false);
    ShowControl(btnStartInstall_, false);
    ShowControl(higher ? layoutHigherVersion_ : layoutClientRunning_, true);
    ShowControl(layoutInfoButtons_, true);
}
