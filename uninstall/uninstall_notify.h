// The uninstaller window's side of an uninstallation: told once, on the
// uninstall thread, that the removal has finished.
#pragma once

class IUnInstallNotify {
public:
    virtual ~IUnInstallNotify() = default;
    // 1: the uninstall thread has finished its work.
    virtual void OnUnInstallEnd(int result) = 0;
};
