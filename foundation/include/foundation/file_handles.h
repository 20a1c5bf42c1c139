// Files and folders through their handles, for code that runs with
// administrator rights in folders other users can write: an entry is opened
// without following a link, checked through its handle (attributes, where it
// really is) and changed or deleted through that same handle, so that nothing
// swapped in between a check and an action is acted on.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"

// The full path of a drive path in its long form ("\\?\C:\..."), which
// no length limit applies to; other paths as they are.
std::wstring LongFormOf(const std::wstring& path);

// True for a full path on a drive as text ("C:\...", "\\?\C:\..."): not
// relative to a current folder, not a network or device path.
bool IsFullDrivePathText(const std::wstring& path);

// Opens a file or folder itself, never what a link leads to
// (FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS), sharing
// reading, writing and deleting with others, by the long form of its path.
// Invalid when it cannot be opened.
UniqueHandle OpenWithoutFollowing(const std::wstring& path, DWORD access);

// The native create (NtCreateFile) of the entry "name" of an opened folder,
// named relative to that folder's handle, never what a link at the name leads
// to (FILE_OPEN_REPARSE_POINT is always added to options, and synchronous
// access). disposition: FILE_OPEN, FILE_CREATE, FILE_OPEN_IF, ...; descriptor
// (may be null: what the folder passes on) for what is created. Invalid when
// it fails (with the last error set) or the name is empty or holds a
// backslash; status (may be null) receives the native result.
UniqueHandle CreateChildByHandle(HANDLE folder, const std::wstring& name, DWORD access, ULONG disposition,
                                 ULONG options, DWORD sharing, DWORD fileAttributes = 0,
                                 PSECURITY_DESCRIPTOR descriptor = nullptr, LONG* status = nullptr);

// Opens the entry of an opened folder (which needs FILE_TRAVERSE) by its name
// relative to that folder's handle, so that no folder above can be swapped for
// a link on the way; the entry itself is opened, never what a link leads to.
// Invalid when it cannot be opened or the name is not a single name.
UniqueHandle OpenChildWithoutFollowing(HANDLE folder, const std::wstring& name, DWORD access);

// Opens the file of that name inside an opened folder (FILE_TRAVERSE, and
// FILE_ADD_FILE to create it), relative to the folder's handle, creating it
// when it is missing; never a folder, never what a link leads to. Invalid when
// it cannot be opened or the name is not a single name.
UniqueHandle OpenOrCreateChildFile(HANDLE folder, const std::wstring& name, DWORD access, DWORD sharing);

// OpenChildWithoutFollowing for a file about to be deleted. Windows opens a
// read-only file for deletion and refuses only the deletion itself; Wine, run
// as an ordinary user, refuses the open. Under Wine only, when the open fails
// on a read-only file, the attribute is cleared by name (parentPath names the
// folder) and the open tried once more: that changes nothing but the
// attribute, wherever the name leads, and the entry is still opened relative
// to its parent. On Windows nothing is done by name.
UniqueHandle OpenChildToDelete(HANDLE folder, const std::wstring& parentPath, const std::wstring& name, DWORD access);

// The attributes of the opened entry; INVALID_FILE_ATTRIBUTES when they cannot be read.
DWORD AttributesOfHandle(HANDLE handle);
// True for the attributes of a link (junction or symbolic link), and for those
// of a folder that is no link; false for INVALID_FILE_ATTRIBUTES.
bool IsLinkAttributes(DWORD attributes);
bool IsRealFolderAttributes(DWORD attributes);
// Where the opened entry really is, as "\\?\C:\..." (every link on the way
// resolved); empty when Windows cannot tell, or the entry has no drive path.
std::wstring FinalPathOfHandle(HANDLE handle);
// The number of names (hard links) the opened file has; 0 when unknown.
DWORD LinkCountOfHandle(HANDLE handle);
// Clears the read-only attribute when it is set (the handle needs FILE_WRITE_ATTRIBUTES).
bool ClearReadOnlyByHandle(HANDLE handle);
// Gives the opened entry these attributes (FILE_WRITE_ATTRIBUTES), its times unchanged.
bool SetAttributesByHandle(HANDLE handle, DWORD attributes);
// Marks the opened entry for deletion (the handle needs DELETE); it goes when
// its last handle closes. A folder must be empty, a link goes as a link.
bool DeleteByHandle(HANDLE handle);

// Gives the opened entry (opened with DELETE) the single name "name" in the
// opened folder (which needs FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY), named
// relative to that folder's handle, so that no folder on the way can be
// swapped for a link. replace: an entry already at that name is replaced
// (never a folder). Same volume only. Sets the last error when it fails.
bool RenameIntoFolderByHandle(HANDLE entry, HANDLE folder, const std::wstring& name, bool replace);

// Copies the bytes of an opened file (read access) into a new file "name"
// created relative to an opened folder's handle (FILE_ADD_FILE), never over
// an existing entry, and flushes it to the disk. The new file is returned
// open, not shared, with DELETE and the access given besides writing; invalid
// when any step fails (a file it made is then deleted).
UniqueHandle CopyIntoFolderByHandle(HANDLE source, HANDLE folder, const std::wstring& name, DWORD access);

struct FolderEntry {
    std::wstring name;
    DWORD attributes;
};
// The entries of an opened folder (FILE_LIST_DIRECTORY), without "." and "..".
bool ListFolderByHandle(HANDLE folder, std::vector<FolderEntry>& entries);

// True when both paths name the same place, ignoring case and a "\\?\" prefix.
bool SamePath(const std::wstring& a, const std::wstring& b);
