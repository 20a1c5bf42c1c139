// Removal helpers: recursive folder removal, forced file deletion and
// registry key deletion with all subkeys.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/file_handles.h"

class CheckedFolder;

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
// The walk goes at most kMaxRemovalDepth folders deep: what lies deeper stays
// (logged), and so do the folders that hold it, and the call gives 0.
int CrtRecurseRemoveDirectory(const wchar_t* path, int mode);

// Deeper than any installation of ours or any of the client's data folders.
inline constexpr int kMaxRemovalDepth = 64;

// CrtRecurseRemoveDirectory on a folder already opened and checked: empties
// it as the mode says and, in modes 0 and 2, deletes it through its handle
// (it goes when the handle closes; it needs DELETE). A protected folder is
// refused with a log line and gives 0.
int RemoveCheckedFolder(CheckedFolder& folder, int mode);
// Removes one entry of a checked folder as a listing showed it: a real folder
// as a whole tree (as the mode says), a link as a link, a file. The entry is
// opened relative to the folder's handle and acted on through its own handle,
// only when that handle shows it is the entry at that place; an entry that is
// no longer what the listing showed is acted on as what it is now, never
// followed. Nonzero on success.
int RemoveListedEntryOf(const CheckedFolder& parent, const FolderEntry& listed, int mode);
// Deletes the file at path, read-only or not: its folder is opened and
// checked once, the file opened relative to it without following a link and
// deleted through its own handle (a link goes as a link). A folder at that
// name is left. False when nothing was deleted.
BOOL DeleteFileForce(const wchar_t* path);
// Deletes a key with all its subkeys and values (HKEY_LOCAL_MACHINE keys in
// the 32-bit view, foundation/registry_view.h).
bool DeleteRegTree(HKEY root, const wchar_t* subKey);
