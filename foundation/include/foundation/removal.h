// Removal helpers: recursive folder removal, forced file deletion and
// registry key deletion with all subkeys.
#pragma once

#include <windows.h>

// Modes of CrtRecurseRemoveDirectory.
inline constexpr int kRemoveFilesAndFolders = 0;
inline constexpr int kRemoveFilesOnly = 1;
inline constexpr int kRemoveEmptyFoldersOnly = 2;

// Nonzero on success. Paths shorter than 2 or longer than 260 characters give 0
// without touching anything; a trailing backslash or slash is ignored. A drive
// root or protected folder (see IsProtectedFolder: also network and device
// paths and everything below the Windows folder), named as such or reached
// through a link above the folder, and a folder whose real place cannot be
// learnt, are refused with a log line and give 0. The walk goes by handle:
// each folder is opened without following a link, checked through its handle,
// listed through it, each child is opened below its parent's real place and
// acted on only when its handle shows it is still there, and deleted through
// its handle. A junction or symbolic link, whether the folder given or one met
// on the way, is removed as a link, never followed.
int CrtRecurseRemoveDirectory(const wchar_t* path, int mode);
// DeleteFileW, then once more after clearing the read-only attribute.
BOOL DeleteFileForce(const wchar_t* path);
// Deletes a key with all its subkeys and values (HKEY_LOCAL_MACHINE keys in
// the 32-bit view, foundation/registry_view.h).
bool DeleteRegTree(HKEY root, const wchar_t* subKey);
