// The installer window as the install thread sees it: the window that
// progress messages are posted to, reached through a process-wide accessor.
#pragma once

#include <windows.h>

// Progress of an installation in percent (wParam), posted to the installer window.
inline constexpr UINT WM_INSTALL_PROGRESS = WM_USER + 1234;

class IMainFrameWindow {
public:
    virtual ~IMainFrameWindow() = default;
    virtual HWND GetHWND() const = 0;
};

// The installer window of this process, or null while there is none.
IMainFrameWindow* GetMainFrame();
void SetMainFrame(IMainFrameWindow* frame);
// Posts WM_INSTALL_PROGRESS with the percentage to the installer window, if any.
void PostInstallProgress(int percent);
