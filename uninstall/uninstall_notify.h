// The uninstaller window's side of an uninstallation: told once, on the
// uninstall thread, that the removal has finished and what it left.
#pragma once

#include <string>
#include <vector>

inline constexpr int kUninstallDone = 1;
inline constexpr int kUninstallFilesLeft = 2;

// How a removal ended.
struct UninstallEnd {
    // kUninstallDone: the uninstall thread has finished its work;
    // kUninstallFilesLeft: it has, but the client's programs are still in the
    // install folder (held by another program).
    int result = kUninstallDone;
    // The client's files and folders that were there and could not be
    // removed, relative to the install folder, in the order they were met.
    std::vector<std::wstring> kept;
};

class IUnInstallNotify {
public:
    virtual ~IUnInstallNotify() = default;
    virtual void OnUnInstallEnd(const UninstallEnd& end) = 0;
};
