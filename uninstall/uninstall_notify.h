// The uninstaller window's side of an uninstallation: told once, on the
// uninstall thread, that the removal has finished.
#pragma once

class IUnInstallNotify {
public:
    virtual ~IUnInstallNotify() = default;
    // kUninstallDone: the uninstall thread has finished its work;
    // kUninstallFilesLeft: it has, but the client's programs are still in the
    // install folder (held by another program).
    virtual void OnUnInstallEnd(int result) = 0;
};

inline constexpr int kUninstallDone = 1;
inline constexpr int kUninstallFilesLeft = 2;

