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

// Removes the folder "name" inside parent, a checked folder: a real folder as
// a whole tree as the mode says, a junction or symbolic link as a link (in
// mode 1 it stays), never followed. Nonzero on success; 0 when nothing is
// there, when it is a file, and for a protected folder (see IsProtectedFolder:
// also everything below the Windows folder), refused with a log line. The walk
// goes by handle: each folder is opened relative to its parent's handle
// without following a link, checked through its handle, listed through it, and
// each child acted on only when its handle shows it is still there, deleted
// through its own handle. The walk goes at most kMaxRemovalDepth folders deep:
// what lies deeper stays (logged), and so do the folders that hold it, and the
// call gives 0.
int CrtRecurseRemoveDirectory(const CheckedFolder& parent, const std::wstring& name, int mode);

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
// Deletes the file "name" of a checked folder, read-only or not: opened
// relative to the folder's handle without following a link and deleted
// through its own handle (a link goes as a link). A folder at that name is
// left. False when nothing was deleted.
BOOL DeleteFileForce(const CheckedFolder& folder, const std::wstring& name);
// Deletes a key with all its subkeys and values (HKEY_LOCAL_MACHINE keys in
// the 32-bit view, foundation/registry_view.h).
bool DeleteRegTree(HKEY root, const wchar_t* subKey);
