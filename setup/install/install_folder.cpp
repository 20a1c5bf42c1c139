#include "install_folder.h"

#include <shlobj.h>
#include <shlwapi.h>
#include <userenv.h>

#include <cwctype>

#include "foundation/checked_folder.h"
#include "foundation/folder_security.h"
#include "foundation/host_quirks.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/protected_folders.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "install_manager.h"
#include "payload/folders.h"

namespace {

constexpr size_t kMaxFolderChars = 200;
constexpr size_t kMinFolderChars = 3;

// A full path on a drive: "X:\...". Relative paths, paths
// relative to a drive's current folder ("C:Apps") or to the current drive
// ("\Apps"), and network or device paths ("\\server\share") are not.
bool IsFullDrivePath(const std::wstring& path) {
    return path.size() >= 3 && std::iswalpha(path[0]) && path[0] < 0x80 && path[1] == L':' &&
           path[2] == L'\\';
}

std::wstring ProgramFilesFolder() {
    wchar_t folder[MAX_PATH] = {};
    // The 32-bit programs' folder ("Program Files (x86)" on 64-bit Windows)
    // whatever the build: the shipped program is a 32-bit one.
    SHGetSpecialFolderPathW(nullptr, folder, CSIDL_PROGRAM_FILESX86, TRUE);
    std::wstring path = folder;
    if (path.empty() || path.back() != L'\\') path += L'\\';
    return path;
}

}  // namespace

bool IsUsersOwnInstallFolder(const std::wstring& folder) {
    const std::wstring appData = GetRoamingAppDataDir();
    return !appData.empty() && (IsSameFolder(folder, appData) || IsPathInsideFolder(folder, appData));
}

std::wstring TrimFolderText(const std::wstring& text) {
    size_t first = 0, last = text.size();
    while (first < last && std::iswspace(text[first])) ++first;
    while (last > first && std::iswspace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

std::wstring RecordedInstallFolder() {
    std::wstring recorded = ReadRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath").value_or(L"");
    // Longer than a path can be is no folder of ours.
    return recorded.size() < MAX_PATH ? recorded : std::wstring();
}

std::wstring MachineInstallFolder() {
    return ProgramFilesFolder() + kProductFolderCompletion;
}

bool IsInsideAProfile(const std::wstring& folder) {
    wchar_t profiles[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    if (!GetProfilesDirectoryW(profiles, &size) || !profiles[0]) return false;
    return IsPathInsideFolder(folder, profiles);
}

std::wstring ProposedInstallFolder() {
    std::wstring recorded = RecordedInstallFolder();
    return recorded.empty() ? MachineInstallFolder() : recorded;
}

FolderCheck CheckInstallFolder(const std::wstring& folder, CKVInstallMgr& manager, FolderCompletion completion) {
    if (folder.size() > kMaxFolderChars) return FolderCheck::TooLong;
    std::wstring trimmed = TrimFolderText(folder);
    if (trimmed.size() < kMinFolderChars) return FolderCheck::Incorrect;
    ULONGLONG freeMB = 0;
    if (!IsFullDrivePath(trimmed) || !manager.GetDiskFreeMB(trimmed, freeMB)) return FolderCheck::NoPartition;
    ULONGLONG freeBytes = 0;
    const ULONGLONG needed = manager.NeededFreeBytes();
    if (!manager.GetDiskFreeBytes(trimmed, freeBytes) || freeBytes < needed) {
        WriteLog(3, L"not enough free space for %s: %I64u bytes needed, %I64u free", trimmed.c_str(), needed, freeBytes);
        return FolderCheck::NoSpace;
    }
    return manager.PrepareInstallTarget(completion == FolderCompletion::Product ? InstallTarget::CompletedFolder(trimmed)
                                                                                : trimmed);
}
