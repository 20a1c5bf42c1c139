#include "foundation/removal.h"

#include <shlwapi.h>

#include <string>
#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/host_quirks.h"
#include "foundation/log.h"
#include "foundation/protected_folders.h"
#include "foundation/registry_view.h"

namespace {

// The rights an entry is opened with: deletion only where the mode deletes
// entries of its kind, so that mode 1 also empties folders held open by others.
DWORD AccessFor(bool folder, int mode) {
    DWORD access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    if (folder) access |= CheckedFolder::kBaseAccess;
    if (folder ? mode != kRemoveFilesOnly : mode != kRemoveEmptyFoldersOnly) access |= DELETE;
    return access;
}

bool IsFolder(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

void LogRefusal(const wchar_t* path) {
    WriteLog(3, L"CrtRecurseRemoveDirectory refused %s: a drive root or protected folder", path);
}

// Clears the read-only attribute of the opened entry, marks it for deletion
// and closes it; 1 when it was marked (Windows refuses a folder that is not
// empty and an entry that others hold without sharing its deletion).
int DeleteAndClose(UniqueHandle& entry) {
    ClearReadOnlyByHandle(entry.Get());
    int result = DeleteByHandle(entry.Get()) ? 1 : 0;
    entry.Reset();
    return result;
}

// Wine opens what a folder link leads to even when the link itself is asked
// for, and deleting by its name (RemoveDirectoryW) deletes the folder it leads
// to when that is empty, never the link: under Wine a folder link stays where
// it is, logged, and is no success. Windows deletes the link through its handle.
int LeaveFolderLinkUnderWine(const std::wstring& path) {
    WriteLog(3, L"CrtRecurseRemoveDirectory left %s: a link, which Wine cannot remove as a link", path.c_str());
    return 0;
}

bool NameShowsLinkUnderWine(const std::wstring& path) {
    return RunningUnderWine() && IsLinkAttributes(GetFileAttributesW(LongFormOf(path).c_str()));
}

int RemoveEntry(const CheckedFolder& parent, const FolderEntry& listed, int mode, int depth);

// Empties an opened, checked real folder as the mode says, and in modes 0 and
// 2 deletes it through its handle. Each entry is opened relative to it and
// acted on through the entry's own handle.
int RemoveOpenedFolder(CheckedFolder& folder, int mode, int depth) {
    std::vector<FolderEntry> entries;
    if (!ListFolderByHandle(folder.Handle(), entries)) return 0;
    int result = 1;
    for (const FolderEntry& entry : entries) {
        if (!IsFolder(entry.attributes) && mode == kRemoveEmptyFoldersOnly) continue;
        // A folder link kept in mode 1 is no failure.
        if (IsFolder(entry.attributes) && IsLinkAttributes(entry.attributes) && mode == kRemoveFilesOnly) continue;
        if (!RemoveEntry(folder, entry, mode, depth)) result = 0;
    }
    if (mode == kRemoveFilesOnly) return result;
    ClearReadOnlyByHandle(folder.Handle());
    const bool marked = DeleteByHandle(folder.Handle());
    folder.Close();
    return marked ? result : 0;
}

int RemoveEntry(const CheckedFolder& parent, const FolderEntry& listed, int mode, int depth) {
    const std::wstring path = parent.PathOf(listed.name);
    const bool listedAsFolder = IsFolder(listed.attributes);
    UniqueHandle child = listedAsFolder
                             ? OpenChildWithoutFollowing(parent.Handle(), listed.name, AccessFor(true, mode))
                             : OpenChildToDelete(parent.Handle(), parent.FinalPath(), listed.name, AccessFor(false, mode));
    const DWORD attributes = child ? AttributesOfHandle(child.Get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if (IsLinkAttributes(attributes)) {
        // A junction or symbolic link goes as a link, never followed.
        if (IsFolder(attributes) && mode == kRemoveFilesOnly) return 1;
        return DeleteAndClose(child);
    }
    if (RunningUnderWine() && (IsLinkAttributes(listed.attributes) || NameShowsLinkUnderWine(path))) {
        // Under Wine the handle is of what the link leads to: only the name goes.
        child.Reset();
        if (!IsFolder(attributes)) {
            WriteLog(3, L"CrtRecurseRemoveDirectory skipped %s: a link", path.c_str());
            return 0;
        }
        if (mode == kRemoveFilesOnly) return 1;
        return LeaveFolderLinkUnderWine(path);
    }
    // The handle shows a real entry: whatever the listing said, it is acted on
    // as what it is now, through that handle.
    if (IsFolder(attributes)) {
        if (!listedAsFolder) {
            WriteLog(3, L"CrtRecurseRemoveDirectory skipped %s: a folder now, not the file that was listed", path.c_str());
            return 0;
        }
        if (depth + 1 > kMaxRemovalDepth) {
            WriteLog(3, L"CrtRecurseRemoveDirectory left %s: more than %d folders deep", path.c_str(), kMaxRemovalDepth);
            return 0;
        }
        CheckedFolder folder = CheckedFolder::Adopt(std::move(child), path);
        if (!folder) {
            WriteLog(3, L"CrtRecurseRemoveDirectory skipped %s: not the folder that was listed", path.c_str());
            return 0;
        }
        return RemoveOpenedFolder(folder, mode, depth + 1);
    }
    if (listedAsFolder) {
        WriteLog(3, L"CrtRecurseRemoveDirectory skipped %s: a file now, not the folder that was listed", path.c_str());
        return 0;
    }
    if (mode == kRemoveEmptyFoldersOnly) return 1;
    return DeleteAndClose(child);
}

}  // namespace

int RemoveCheckedFolder(CheckedFolder& folder, int mode) {
    if (!folder) return 0;
    if (folder.IsProtected()) {
        LogRefusal(folder.FinalPath().c_str());
        return 0;
    }
    return RemoveOpenedFolder(folder, mode, 0);
}

int RemoveListedEntryOf(const CheckedFolder& parent, const FolderEntry& listed, int mode) {
    if (!parent) return 0;
    const std::wstring path = parent.PathOf(listed.name);
    if (IsProtectedFolder(path.c_str())) {
        LogRefusal(path.c_str());
        return 0;
    }
    return RemoveEntry(parent, listed, mode, 0);
}

namespace {

// One name inside a folder: not empty, no separator, not "." or "..".
bool IsSingleName(const std::wstring& name) {
    return !name.empty() && name != L"." && name != L".." && name.find_first_of(L"\\/") == std::wstring::npos;
}

}  // namespace

int CrtRecurseRemoveDirectory(const CheckedFolder& parent, const std::wstring& name, int mode) {
    if (!parent || !IsSingleName(name)) return 0;
    return RemoveListedEntryOf(parent, FolderEntry{name, FILE_ATTRIBUTE_DIRECTORY}, mode);
}

BOOL DeleteFileForce(const CheckedFolder& folder, const std::wstring& name) {
    if (!folder || !IsSingleName(name)) return FALSE;
    return RemoveListedEntryOf(folder, FolderEntry{name, FILE_ATTRIBUTE_NORMAL}, kRemoveFilesAndFolders) != 0;
}

bool DeleteRegTree(HKEY root, const wchar_t* subKey) {
    return DeleteRegistryTree(root, subKey) == ERROR_SUCCESS;
}
