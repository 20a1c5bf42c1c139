#include "payload/payload.h"

#include <shlwapi.h>

#include "foundation/handles.h"
#include "payload/folders.h"
#include "payload_archive.h"
#include "unpack_run.h"
#include "unzip_log.h"

extern "C" {
#include <lzma-sdk/7zCrc.h>
}

bool Unzip7z(const wchar_t* archivePath, const wchar_t* destFolder, const UnzipProgressHandler* handler,
             const UnzipLogHandler* logHandler) {
    if (!archivePath || !destFolder || !PathFileExistsW(archivePath) || !PathFileExistsW(destFolder)) return false;

    UnzipLog log(logHandler);
    PayloadArchive archive;
    if (!archive.OpenFile(archivePath)) {
        log.Write(L"InFile_OpenW fail szZipFile=%s", archivePath);
        return false;
    }
    CrcGenerateTable();
    if (archive.OpenDatabase() != SZ_OK) return false;

    return UnpackAllEntries(archive, archivePath, destFolder, handler, log) == SZ_OK;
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
