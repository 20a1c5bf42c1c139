#include "foundation/removal.h"

#include <shlwapi.h>

#include <string>

#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/protected_folders.h"

namespace {

void ClearReadOnly(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
        SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

bool IsDotEntry(const wchar_t* name) {
    return wcscmp(name, L".") == 0 || wcscmp(name, L"..") == 0;
}

int RemoveFolderWithAttributes(const wchar_t* folder, DWORD attributes, int mode);

// Empties a real folder (not a link) as the mode says and, in modes 0 and 2,
// removes it.
int RemoveFolderContent(const std::wstring& folder, int mode) {
    WIN32_FIND_DATAW entry;
    int result = 1;
    {
        FindHandle search(FindFirstFileW((folder + L"\\*.*").c_str(), &entry));
        if (!search.Valid()) return 0;
        do {
            if (IsDotEntry(entry.cFileName)) continue;
            std::wstring child = folder + L"\\" + entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                int childResult = RemoveFolderWithAttributes(child.c_str(), entry.dwFileAttributes, mode);
                // A link kept in mode 1 is no failure.
                if (mode != kRemoveFilesOnly || !(entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                    result = childResult;
            } else if (mode != kRemoveEmptyFoldersOnly) {
                ClearReadOnly(child);
                result = DeleteFileW(child.c_str());
            }
        } while (FindNextFileW(search.Get(), &entry));
    }

    if (mode == kRemoveFilesOnly) return result;
    ClearReadOnly(folder);
    return RemoveDirectoryW(folder.c_str());
}

// Where a folder path really leads, with the links on its way followed; empty
// when the folder cannot be opened.
std::wstring FinalPathOf(const std::wstring& folder) {
    UniqueHandle handle(CreateFileW(folder.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) return std::wstring();
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle.Get(), &path[0], static_cast<DWORD>(path.size()), 0);
    if (length >= path.size()) {
        path.assign(length + 1, L'\0');
        length = GetFinalPathNameByHandleW(handle.Get(), &path[0], static_cast<DWORD>(path.size()), 0);
        if (length >= path.size()) return std::wstring();
    }
    path.resize(length);
    return path;
}

// A drive root or protected folder, named directly or reached through a link
// on the way (a planted junction above the folder).
bool IsProtectedTarget(const std::wstring& folder, DWORD attributes) {
    // Checked as the walk uses the path: "C:" lists "C:\*.*", the root.
    if (IsProtectedFolder((folder + L"\\").c_str())) return true;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) return false;
    std::wstring finalPath = FinalPathOf(folder);
    return !finalPath.empty() && IsProtectedFolder(finalPath.c_str());
}

// One folder whose attributes are already known (from a search or from
// GetFileAttributesW), as the removal treats every folder it meets: a link is
// removed as a link (or kept in mode 1), any other folder is walked. 0 for
// invalid attributes or a file.
int RemoveFolderWithAttributes(const wchar_t* folder, DWORD attributes, int mode) {
    if (!folder || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return 0;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // A junction or folder link: remove the link itself, never what it points to.
        if (mode == kRemoveFilesOnly) return 1;
        return RemoveDirectoryW(folder);
    }
    return RemoveFolderContent(folder, mode);
}

}  // namespace

int CrtRecurseRemoveDirectory(const wchar_t* path, int mode) {
    if (!path) return 0;
    size_t length = wcslen(path);
    if (length < 2 || length > MAX_PATH) return 0;
    std::wstring folder(path);
    if (folder.back() == L'\\' || folder.back() == L'/') folder.pop_back();

    DWORD attributes = GetFileAttributesW(folder.c_str());
    if (IsProtectedTarget(folder, attributes)) {
        WriteLog(3, L"CrtRecurseRemoveDirectory refused %s: a drive root or protected folder", path);
        return 0;
    }
    return RemoveFolderWithAttributes(folder.c_str(), attributes, mode);
}

BOOL DeleteFileForce(const wchar_t* path) {
    if (DeleteFileW(path)) return TRUE;
    DWORD attributes = GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return FALSE;
    SetFileAttributesW(path, attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileW(path);
}

bool DeleteRegTree(HKEY root, const wchar_t* subKey) {
    return SHDeleteKeyW(root, subKey) == ERROR_SUCCESS;
}
