#include "foundation/shell_folders.h"

#include <shlobj.h>

#include "foundation/log.h"

namespace {

CheckedFolder OpenMachineShellFolder(int csidl, DWORD access) {
    wchar_t path[MAX_PATH] = {};
    // Windows makes the folder when it is missing, as it would for any program.
    if (!SHGetSpecialFolderPathW(nullptr, path, csidl, TRUE) || !path[0])
        return CheckedFolder::Refused(FolderRefusal::Missing);
    CheckedFolder folder = CheckedFolder::Open(path, access);
    if (!folder) WriteLog(3, L"the shell folder %s cannot be opened; left alone", path);
    return folder;
}

}  // namespace

CheckedFolder OpenCommonDesktop(DWORD access) {
    return OpenMachineShellFolder(CSIDL_COMMON_DESKTOPDIRECTORY, access);
}

CheckedFolder OpenCommonPrograms(DWORD access) {
    return OpenMachineShellFolder(CSIDL_COMMON_PROGRAMS, access);
}

CheckedFolder OpenUserDesktop(DWORD access) {
    return CheckedFolder::OpenShellFolder(CSIDL_DESKTOPDIRECTORY, access);
}
