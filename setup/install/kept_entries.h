// Moving entries of the install folder aside into the folder that keeps the
// earlier installation, and back. Renames on the same volume; a folder is
// moved entry by entry, so that one file in use stops nothing else. No
// installation of ours holds links (junctions, symbolic links): one met on
// the way is removed as a link, never entered or moved. Every path is used in
// its long form, so that no depth of the install folder stops a move; an
// entry is renamed and deleted through its own handle (opened without
// following a link), renamed relative to the handle of the folder it goes
// into, checked to be a folder and no link. Folders of the kept tree are made
// by handle with the administrators-only descriptor; a file that has to be
// copied is read and written through handles; attributes are set through
// handles.
#pragma once

#include <string>
#include <vector>

// Moves the entry at folder + relative (file, link or folder) to kept +
// relative, which must not exist yet. A file that cannot be renamed (in use)
// is copied under a temporary name, flushed and renamed into place, and stays
// where it is as well; one that cannot be copied either, or a folder that
// cannot be made in the kept folder, stays where it is, unchanged, and its
// relative path is added to left. True when anything of the entry is aside.
bool MoveEntryAside(const std::wstring& folder, const std::wstring& kept, const std::wstring& relative,
                    std::vector<std::wstring>& left);

// Puts an entry moved aside back at "to". replace: what stands at "to" (the
// new installation's) goes first; otherwise an entry still in place wins and
// the kept one is dropped (nothing was unpacked yet: what is in place is the
// earlier installation's own). A copy never completed (its temporary name) is
// never put back. False when anything could not be put back (it stays aside,
// logged).
bool MoveEntryBack(const std::wstring& from, const std::wstring& to, bool replace);

// Removes what an installation that did not complete unpacked: every entry of
// the folder except the stayed top-level names and the left paths (and what is
// below them).
void RemoveUnpackedEntries(const std::wstring& folder, const std::vector<std::wstring>& stayedNames,
                           const std::vector<std::wstring>& leftPaths);

// Removes a file, link or folder with everything in it; a link is removed as
// a link. Files that cannot be removed (in use) stay.
void RemoveEntry(const std::wstring& path);

// The names of the entries directly in a folder, without "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// True for an existing folder that is no link; for a link.
bool IsPlainFolder(const std::wstring& path);
bool IsLink(const std::wstring& path);

// The suffix of a copy made at keeping-aside until it is complete.
inline constexpr wchar_t kIncompleteCopySuffix[] = L".KestranoSetup-copy";
