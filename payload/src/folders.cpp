#include "payload/folders.h"

#include <shlwapi.h>

#include <string>

HANDLE CreateFileForWrite(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition, DWORD attributes) {
    HANDLE file = CreateFileW(path, access, sharing, nullptr, disposition, attributes, nullptr);
    bool opensExistingReadOnly = disposition == OPEN_EXISTING && !(access & (FILE_WRITE_DATA | GENERIC_WRITE));
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND && !opensExistingReadOnly) {
        std::wstring parent(path);
        size_t slash = parent.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            parent.resize(slash);
            CreateFolderPath(parent.c_str());
            file = CreateFileW(path, access, sharing, nullptr, disposition, attributes, nullptr);
        }
    }
    return file;
}

void CreateFolderPath(const wchar_t* path) {
    if (!path || PathIsDirectoryW(path)) return;
    wchar_t copy[MAX_PATH] = {};
    lstrcpynW(copy, path, MAX_PATH);
    wchar_t* slash = wcschr(copy, L'\\');
    if (!slash) return;
    for (slash = wcschr(slash + 1, L'\\'); slash; slash = wcschr(slash + 1, L'\\')) {
        *slash = L'\0';
        if (!PathIsDirectoryW(copy)) CreateDirectoryW(copy, nullptr);
        *slash = L'\\';
    }
    if (!PathIsDirectoryW(copy)) CreateDirectoryW(copy, nullptr);
}
