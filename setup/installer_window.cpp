#include "installer_window.h"

#include "foundation/log.h"

void RunInstallerWindow(HINSTANCE) {
    // The skinned installer window is not part of this build yet; the
    // windowed road ends here and says so in the log.
    WriteLog(3, L"installer window not available in this build");
}
