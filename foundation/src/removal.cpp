#include "foundation/removal.h"

#include <shlwapi.h>

#include <string>
#include <vector>

#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/protected_folders.h"
#include "foundation/registry_view.h"

namespace {

// The rights an entry is opened with: deletion only where the mode deletes
// entries of its kind, so that mode 1 also empties folders held open by others.
DWORD AccessFor(bool folder, int mode) {
    DWORD access = FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    if (folder) access |= FILE_LIST_DIRECTORY | FILE_TRAVERSE;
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

int RemoveEntry(HANDLE parent, const std::wstring& parentPath, const FolderEntry& entry, int mode);

// Empties an opened real folder (not a link) as the mode says, and in modes 0
// and 2 deletes it. It is listed through its handle, each entry is opened
// relative to it and acted on through the entry's own handle; folderPath only
// names the folder in log lines and for Wine's links (see RemoveEntry).
int RemoveOpenedFolder(UniqueHandle& folder, const std::wstring& folderPath, int mode) {
    std::vector<FolderEntry> entries;
    if (!ListFolderByHandle(folder.Get(), entries)) return 0;
    int result = 1;
    for (const FolderEntry& entry : entries) {
        if (!IsFolder(entry.attributes) && mode == kRemoveEmptyFoldersOnly) continue;
        // A folder link kept in mode 1 is no failure.
        if (IsFolder(entry.attributes) && IsLinkAttributes(entry.attributes) && mode == kRemoveFilesOnly) continue;
        result = RemoveEntry(folder.Get(), folderPath, entry, mode);
    }
    if (mode == kRemoveFilesOnly) return result;
    return DeleteAndClose(folder);
}

int RemoveEntry(HANDLE parent, const std::wstring& parentPath, const FolderEntry& entry, int mode) {
    const std::wstring path = parentPath + L"\\" + entry.name;
    const bool listedAsFolder = IsFolder(entry.attributes);
    UniqueHandle child = listedAsFolder
                             ? OpenChildWithoutFollowing(parent, entry.name, AccessFor(true, mode))
                             : OpenChildToDelete(parent, parentPath, entry.name, AccessFor(false, mode));
    const DWORD attributes = child ? AttributesOfHandle(child.Get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES) return 0;
    if (IsLinkAttributes(entry.attributes) && !IsLinkAttributes(attributes)) {
        // Listed as a link but opened as what it leads to (Wine cannot open a
        // link itself), or swapped for a folder since the listing: only the
        // name goes, by RemoveDirectoryW, which takes a link or an empty
        // folder and never what a link leads to.
        child.Reset();
        if (listedAsFolder) return RemoveDirectoryW(LongFormOf(path).c_str()) ? 1 : 0;
        WriteLog(3, L"CrtRecurseRemoveDirectory skipped %s: not the link that was listed", path.c_str());
        return 0;
    }
    if (IsLinkAttributes(attributes)) {
        // A junction or symbolic link goes as a link, never followed.
        if (IsFolder(attributes) && mode == kRemoveFilesOnly) return 1;
        return DeleteAndClose(child);
    }
    if (IsFolder(attributes)) return RemoveOpenedFolder(child, path, mode);
    if (mode == kRemoveEmptyFoldersOnly) return 1;
    return DeleteAndClose(child);
}

}  // namespace

int CrtRecurseRemoveDirectory(const wchar_t* path, int mode) {
    if (!path) return 0;
    size_t length = wcslen(path);
    if (length < 2 || length > MAX_PATH) return 0;
    std::wstring folder(path);
    if (folder.back() == L'\\' || folder.back() == L'/') folder.pop_back();

    // Checked as the walk uses the path: "C:" names the root. Network and
    // device paths count as protected.
    if (IsProtectedFolder((folder + L"\\").c_str())) {
        LogRefusal(path);
        return 0;
    }
    const DWORD namedAttributes = GetFileAttributesW(LongFormOf(folder).c_str());
    UniqueHandle top = OpenWithoutFollowing(folder, AccessFor(true, mode));
    if (!top) return 0;
    const DWORD attributes = AttributesOfHandle(top.Get());
    if (!IsFolder(attributes)) return 0;
    if (IsLinkAttributes(attributes) || IsLinkAttributes(namedAttributes)) {
        // The folder given is itself a link: it goes as a link.
        if (mode == kRemoveFilesOnly) return 1;
        if (IsLinkAttributes(attributes)) return DeleteAndClose(top);
        top.Reset();
        return RemoveDirectoryW(LongFormOf(folder).c_str()) ? 1 : 0;
    }
    // Where the folder really is, with every link above it followed; a place
    // that cannot be learnt is refused like a protected one.
    const std::wstring finalPath = FinalPathOfHandle(top.Get());
    if (finalPath.empty() || IsProtectedFolder(finalPath.c_str())) {
        LogRefusal(path);
        return 0;
    }
    return RemoveOpenedFolder(top, finalPath, mode);
}

BOOL DeleteFileForce(const wchar_t* path) {
    if (DeleteFileW(path)) return TRUE;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileW(path);
}

bool DeleteRegTree(HKEY root, const wchar_t* subKey) {
    return DeleteRegistryTree(root, subKey) == ERROR_SUCCESS;
}
