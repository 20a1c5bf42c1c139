#include "foundation/log_file_open.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/file_handles.h"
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
    wchar_t folder[MAX_PATH] = {};
    lstrcpynW(folder, path.c_str(), MAX_PATH);
    if (*PathFindExtensionW(folder) != L'\0' && !PathIsDirectoryW(folder)) PathRemoveFileSpecW(folder);
    if (folder[0]) {
        if (IsLinkByName(folder)) return INVALID_HANDLE_VALUE;
        SHCreateDirectoryExW(nullptr, folder, nullptr);
    }
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return file;
    if (!IsOwnLogFile(file, path)) {
        CloseHandle(file);
        return INVALID_HANDLE_VALUE;
    }
    return file;
}
