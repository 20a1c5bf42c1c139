// Removal of what a list of installed files names inside one folder, for the
// uninstaller: every listed path is walked down from the folder by handle and
// never through a link, the files are deleted through their own handles, the
// listed folders go when they are left empty, and everything else stays.
#pragma once

#include <string>
#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/installed_files.h"

struct ListedRemovalResult {
    bool folderRefused = false;  // a protected folder, a link, or one whose real place is unknown
    size_t removed = 0;          // files and whole earlier version folders that went
    size_t failed = 0;           // listed entries that are there and could not be removed
    std::vector<std::wstring> failedPaths;  // those entries' paths, in the order they were met
    size_t skipped = 0;          // listed entries reached only through a link, or of another kind
    bool folderRemoved = false;  // the folder itself went, being empty at the end
};

// Removes the listed entries of folder (a drive path): files, then whole
// trees ("\*" entries) with CrtRecurseRemoveDirectory, then the listed folders
// and the folders above listed files that are left empty, deepest first, and
// at last the folder itself when it is empty. Entries that are not there count
// as neither removed nor failed. Every refusal and failure is logged.
// The folder is opened and checked (with DELETE) here; a folder that is not
// there gives an empty result.
ListedRemovalResult RemoveListedEntries(const std::wstring& folder, const std::vector<ListedPath>& entries);
// The same in a folder opened and checked by the caller (with DELETE, so that
// it can go at the end; it goes when the caller closes it). A protected
// folder is refused.
ListedRemovalResult RemoveListedEntries(const CheckedFolder& folder, const std::vector<ListedPath>& entries);
