#include "uninstaller_window.h"

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/system_info.h"
#include "uninstall_thread.h"
#include "uninstaller_frame.h"

namespace {
constexpr wchar_t kWindowTitle[] = L"Kestrano_Unistall_MainWindow";
// The skin's 480 by 360 replaces this size when the skin is attached.
constexpr int kCreateSize = 430;

// Tells the user that the window cannot be shown.
void ShowWindowFailure() {
    bool chinese = IsChineseUI();
    MessageBoxW(nullptr,
                chinese ? L"卸载程序的界面无法加载，无法卸载。" : L"The uninstaller's window could not be loaded.",
                chinese ? L"提示" : L"tip", MB_OK | MB_ICONERROR);
}

}  // namespace

CMainFrame* CreateUninstallerWindow(HINSTANCE instance) {
    CPaintManagerUI::SetInstance(instance);
    auto* frame = new CMainFrame();
    // Created hidden and shown once centred, so it never flashes at the screen's corner.
    if (!frame->Create(nullptr, kWindowTitle, WS_THICKFRAME, 0, 0, 0, kCreateSize, kCreateSize, nullptr)) {
        WriteLog(3, L"uninstaller window could not be created: %s", WindowsErrorText(GetLastError()).c_str());
        delete frame;
        ShowWindowFailure();
        return nullptr;
    }
    if (!frame->SkinBuilt()) {
        WriteLog(3, L"uninstaller window has no skin; the uninstaller ends");
        DestroyWindow(frame->GetHWND());  // the frame deletes itself
        ShowWindowFailure();
        return nullptr;
    }
    frame->CenterWindow();
    frame->ShowWindow(true, true);
    return frame;
}

int RunUninstallerWindow(HINSTANCE instance) {
    // The window is never destroyed: closing hides it and ends the loop, and
    // the uninstall thread, which works on the manager the window owns, is
    // waited for here.
    CMainFrame* frame = CreateUninstallerWindow(instance);
    if (!frame) return kExitFailed;
    CPaintManagerUI::MessageLoop();
    GetUninstallThread().Wait();
    const int exitCode = frame->ExitCode();
    WriteLog(3, L"uninstaller window closed; exit code %d", exitCode);
    return exitCode;
}
