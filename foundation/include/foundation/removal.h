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
// root or protected folder (see IsProtectedFolder), named as such or reached
// through a link above the folder, is refused with a log line and gives 0. A
// folder that is a junction or symbolic link is removed as a link, never
// followed, whether it is the one given or one met on the way.
int CrtRecurseRemoveDirectory(const wchar_t* path, int mode);
// DeleteFileW, then once more after clearing the read-only attribute.
BOOL DeleteFileForce(const wchar_t* path);
// Deletes a key with all its subkeys and values.
bool DeleteRegTree(HKEY root, const wchar_t* subKey);
