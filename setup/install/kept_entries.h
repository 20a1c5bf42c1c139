// Moving entries of the install folder aside into the folder that keeps the
// earlier installation, and back. Renames on the same volume; a folder is
// moved entry by entry, so that one file in use stops nothing else. No
// installation of ours holds links (junctions, symbolic links): one met on
// the way is removed as a link, never entered or moved.
#pragma once

#include <string>
#include <vector>

// Moves one entry (file, link or folder) from "from" to "to", which must not
// exist yet. A file that cannot be renamed (in use) is copied instead and
// stays where it is; one that cannot be copied either stays where it is,
// unchanged, and the unpacking will meet it. Each such file is logged.
void MoveEntryAside(const std::wstring& from, const std::wstring& to);

// Puts an entry moved aside back at "to", replacing what the new installation
// put there. False when any file could not be put back (it stays aside, logged).
bool MoveEntryBack(const std::wstring& from, const std::wstring& to);

// Removes a file, link or folder with everything in it; a link is removed as
// a link. Files that cannot be removed (in use) stay.
void RemoveEntry(const std::wstring& path);

// The names of the entries directly in a folder, without "." and "..".
std::vector<std::wstring> FolderEntries(const std::wstring& folder);

// True for an existing folder that is no link.
bool IsPlainFolder(const std::wstring& path);
