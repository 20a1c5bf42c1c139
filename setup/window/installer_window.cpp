#include "installer_window.h"

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/single_instance.h"
#include "foundation/system_info.h"
#include "install/install_report.h"
#include "main_frame.h"

namespace {
// How long the program lets an install thread finish its end report after the
// window has closed, before it ends without it.
constexpr DWORD kEndReportGraceMs = 3000;

// Tells the user that the window cannot be shown.
void ShowWindowFailure() {
    bool chinese = IsChineseUI();
    MessageBoxW(nullptr,
                chinese ? L"安装程序的界面无法加载，请重新下载安装程序。"
                        : L"The setup program's window could not be loaded. Please download the setup program again.",
                chinese ? L"安装程序提示" : L"setup prompt", MB_OK | MB_ICONERROR);
}

}  // namespace

CMainFrame* CreateInstallerWindow(HINSTANCE instance) {
    CPaintManagerUI::SetInstance(instance);
    auto* frame = new CMainFrame();
    if (!frame->Create(nullptr, L"Kestrano", WS_THICKFRAME, 0, 0, 0, 430, 430, nullptr)) {
        WriteLog(3, L"installer window could not be created: %s", WindowsErrorText(GetLastError()).c_str());
        delete frame;
        ShowWindowFailure();
        return nullptr;
    }
    if (!frame->SkinBuilt()) {
        // A window without its controls would leave the user nothing to press.
        WriteLog(3, L"installer window has no skin; setup ends");
        DestroyWindow(frame->GetHWND());  // the frame deletes itself
        ShowWindowFailure();
        return nullptr;
    }
    frame->CenterWindow();
    frame->ShowWindow(true, true);
    return frame;
}

int RunInstallerWindow(HINSTANCE instance) {
    CMainFrame* frame = CreateInstallerWindow(instance);
    if (!frame) return kExitFailed;
    CPaintManagerUI::MessageLoop();
    // A browser still open goes with the window; the picker's program is removed.
    frame->StopFolderPicker();

    // The loop ends only when no installation runs (the window refuses to
    // close meanwhile); should it end otherwise, the installation's steps are
    // finished first: they are never cut short.
    while (frame->IsInstalling()) Sleep(50);
    // The window is hidden, the client started. An install thread may still be
    // sending its end report to a slow server: it gets a short while, then the
    // program ends without it rather than wait for the server.
    DWORD waited = 0;
    while (frame->IsInstallThreadRunning() && waited < kEndReportGraceMs) {
        Sleep(50);
        waited += 50;
    }
    const int exitCode = frame->ExitCode();
    if (frame->IsInstallThreadRunning()) EndSetupWithoutEndReport(static_cast<unsigned>(exitCode));
    return exitCode;
}
