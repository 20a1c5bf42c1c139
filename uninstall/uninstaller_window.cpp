#include "uninstaller_window.h"

#include "foundation/log.h"

void RunUninstallerWindow(HINSTANCE) {
    // The skinned uninstaller window is not part of this build yet; the
    // program ends here and says so in the log.
    WriteLog(3, L"uninstaller window not available in this build");
}
