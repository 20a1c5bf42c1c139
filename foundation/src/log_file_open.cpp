#include "foundation/log_file_open.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/log_record.h"
#include "foundation/protected_folders.h"

namespace {

bool IsLinkByName(const wchar_t* path) {
    DWORD attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool StartsWithLogRecord(HANDLE file) {
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file, &size)) return false;
    if (size.QuadPart == 0) return true;
    uint32_t magic = 0;
    DWORD read = 0;
    LARGE_INTEGER zero{};
    bool ok = SetFilePointerEx(file, zero, nullptr, FILE_BEGIN) && ReadFile(file, &magic, sizeof(magic), &read, nullptr) &&
              read == sizeof(magic) && magic == kLogRecordMagic;
    SetFilePointerEx(file, zero, nullptr, FILE_BEGIN);
    return ok;
}

}  // namespace

bool IsOwnLogFile(HANDLE file, const std::wstring& path) {
    DWORD attributes = AttributesOfHandle(file);
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)))
        return false;
    if (LinkCountOfHandle(file) != 1) return false;
    // A link anywhere above the file leads its real place away from its path.
    const std::wstring finalPath = FinalPathOfHandle(file);
    if (finalPath.empty() || !SamePath(finalPath, NormaliseFolderPath(path.c_str()))) return false;
    return StartsWithLogRecord(file);
}

HANDLE OpenLogFileForWriting(const std::wstring& path) {
    // The folder: the path itself when it has no extension or is a folder, else its parent.
    if (path.size() >= MAX_PATH) return INVALID_HANDLE_VALUE;
    wchar_t folder[MAX_PATH] = {};
    lstrcpynW(folder, path.c_str(), MAX_PATH);
    if (*PathFindExtensionW(folder) != L'\0' && !PathIsDirectoryW(folder)) PathRemoveFileSpecW(folder);
    if (!folder[0] || SamePath(folder, path)) return INVALID_HANDLE_VALUE;
    if (IsLinkByName(folder)) return INVALID_HANDLE_VALUE;
    // The missing folders are made by handle, each relative to the one above,
    // and the file is opened relative to the logs folder's own handle, opened
    // without following a link: a link swapped in for a folder after it was
    // looked at cannot lead the folders or the file elsewhere.
    const CheckedFolder logs = CreateInheritingFolderPath(folder, FILE_ADD_FILE);
    if (!logs) return INVALID_HANDLE_VALUE;
    const std::wstring name = path.substr(wcslen(folder) + (path[wcslen(folder)] == L'\\' ? 1 : 0));
    UniqueHandle file = OpenOrCreateChildFile(logs.Handle(), name, GENERIC_READ | GENERIC_WRITE,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE);
    if (!file || !IsOwnLogFile(file.Get(), path)) return INVALID_HANDLE_VALUE;
    return file.Release();
}
