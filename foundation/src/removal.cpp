#include "foundation/removal.h"

#include <shlwapi.h>

#include <string>

#include "foundation/handles.h"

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

}  // namespace

int CrtRecurseRemoveDirectory(const wchar_t* path, int mode) {
    if (!path) return 0;
    size_t length = wcslen(path);
    if (length < 2 || length > MAX_PATH) return 0;
    std::wstring folder(path);
    if (folder.back() == L'\\' || folder.back() == L'/') folder.pop_back();

    WIN32_FIND_DATAW entry;
    int result = 1;
    {
        FindHandle search(FindFirstFileW((folder + L"\\*.*").c_str(), &entry));
        if (!search.Valid()) return 0;
        do {
            if (IsDotEntry(entry.cFileName)) continue;
            std::wstring child = folder + L"\\" + entry.cFileName;
            if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
                    // A junction or folder link: remove the link, never what it points to.
                    result = mode == kRemoveFilesOnly ? result : RemoveDirectoryW(child.c_str());
                } else {
                    result = CrtRecurseRemoveDirectory(child.c_str(), mode);
                }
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
