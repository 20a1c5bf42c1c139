// The installer window's first page: a higher installed version, or a running
// client, keeps the user from the start page until Continue.
#include <shlwapi.h>

#include "foundation/product.h"
#include "main_frame.h"
#include "skinui/control_refs.h"
#include "install/version_check.h"

void CMainFrame::ChooseFirstPage() {
    wchar_t installed[MAX_PATH] = {};
    DWORD size = 518;
    SHGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", nullptr, installed, &size);
    bool higher = CompareInstalledVersion(installed, kVersionText);
    if (!higher && !installManager_.IsProcessRunning(kClientExeName) &&
        !installManager_.IsProcessRunning(kLauncherExeName)) {
        return;
    }
    ShowControl(layoutBottom_, false);
    ShowControl(btnStartInstall_, false);
    ShowControl(higher ? layoutHigherVersion_ : layoutClientRunning_, true);
    ShowControl(layoutInfoButtons_, true);
}
