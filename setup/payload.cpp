#include "payload.h"

#include <shlwapi.h>

#include <string>

#include "foundation/handles.h"
#include "foundation/log.h"
#include "payload_archive.h"
#include "unpack_run.h"

extern "C" {
#include <lzma-sdk/7zCrc.h>
}

namespace {

constexpr DWORD kUnixExtensionFlag = 0x8000;

}  // namespace

bool IsSafeArchiveEntryName(const std::wstring& name) {
    if (name.empty() || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find(L'\\', start);
        std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Windows ignores trailing dots and blanks, so ".. " and "..." also climb.
        size_t last = part.find_last_not_of(L". ");
        if (!part.empty() && last == std::wstring::npos && part.size() >= 2) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

DWORD WindowsAttributesOf(UINT32 storedAttributes) {
    if (storedAttributes & kUnixExtensionFlag) return storedAttributes & (kUnixExtensionFlag - 1);
    return storedAttributes;
}

bool Unzip7z(const wchar_t* archivePath, const wchar_t* destFolder, const UnzipProgressHandler* handler) {
    if (!archivePath || !destFolder || !PathFileExistsW(archivePath) || !PathFileExistsW(destFolder)) return false;

    PayloadArchive archive;
    if (!archive.OpenFile(archivePath)) {
        WriteLog(3, L"InFile_OpenW fail szZipFile=%s", archivePath);
        return false;
    }
    CrcGenerateTable();
    if (archive.OpenDatabase() != SZ_OK) return false;

    return UnpackAllEntries(archive, archivePath, destFolder, handler) == SZ_OK;
}

bool ExtractResourceToFile(const wchar_t* path, HMODULE module, UINT resourceId, const wchar_t* resourceType) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), resourceType);
    if (!resource) return false;
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = size ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return false;

    UniqueHandle file(CreateFileForWrite(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    if (!file) return false;
    DWORD written = 0;
    WriteFile(file.Get(), bytes, size, &written, nullptr);  // a short write shows up as a decoder error
    return true;
}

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
