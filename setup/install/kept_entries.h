// Moving entries of the install folder aside into the folder that keeps the
// earlier installation, and back. Both folders are held open as checked
// folders (opened once without following a link, checked through their
// handles), and every entry is reached relative to the handle of the folder
// it lies in: opened without following a link, renamed through its own handle
// into the other folder's handle, deleted through its own handle. No path is
// acted on after a check, so no folder swapped for a link in between leads
// anywhere else. Renames stay on one volume; a folder is moved entry by
// entry, so that one file in use stops nothing else. No installation of ours
// holds links (junctions, symbolic links): one met on the way is removed as a
// link, never entered or moved. Folders of the kept tree are made by handle
// with the administrators-only descriptor; a file that has to be copied is
// read and written through handles.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/checked_folder.h"

// The rights a folder the entries are moved out of or into is opened with.
// (No DELETE: a folder another program holds open without sharing its
// deletion can still be emptied; an emptied folder is deleted through a
// handle of its own.)
inline constexpr DWORD kKeptFolderAccess = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES;

// Moves the entry "name" of folder (file, link or folder) into kept under the
// same name, which must not exist yet. relative is its path below the install
// folder, for left. A file that cannot be renamed (in use) is copied under a
// temporary name, flushed and renamed into place, and stays where it is as
// well; one that cannot be copied either, or a folder that cannot be made in
// the kept folder, stays where it is, unchanged, and its relative path is
// added to left. True when anything of the entry is aside.
bool MoveEntryAside(const CheckedFolder& folder, const CheckedFolder& kept, const std::wstring& name,
                    const std::wstring& relative, std::vector<std::wstring>& left);

// Puts the entry "name" of kept back into folder. replace: what stands there
// (the new installation's) goes first; otherwise an entry still in place wins
// and the kept one is dropped (nothing was unpacked yet: what is in place is
// the earlier installation's own). A copy never completed (its temporary
// name) is never put back. False when anything could not be put back (it
// stays aside, logged).
bool MoveEntryBack(const CheckedFolder& kept, const CheckedFolder& folder, const std::wstring& name, bool replace);

// Removes what an installation that did not complete unpacked: every entry of
// the folder except the stayed top-level names and the left paths (and what is
// below them).
void RemoveUnpackedEntries(const CheckedFolder& folder, const std::vector<std::wstring>& stayedNames,
                           const std::vector<std::wstring>& leftPaths);

// Removes the entry "name" of folder: a file, a link (as a link) or a folder
// with everything in it. Files that cannot be removed (in use) stay.
void RemoveEntryOf(const CheckedFolder& folder, const std::wstring& name);

// The attributes of the entry "name" of folder itself, never of what a link
// leads to; INVALID_FILE_ATTRIBUTES when there is none.
DWORD EntryAttributesOf(const CheckedFolder& folder, const std::wstring& name);

// The names of the entries directly in a folder, without "." and "..".
std::vector<std::wstring> FolderEntries(const CheckedFolder& folder);

// The suffix of a copy made at keeping-aside until it is complete.
inline constexpr wchar_t kIncompleteCopySuffix[] = L".KestranoSetup-copy";
