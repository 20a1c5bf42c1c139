#include "payload/payload.h"

#include <shlwapi.h>

#include "folder_tree.h"
#include "foundation/checked_folder.h"
#include "foundation/handles.h"
#include "payload/folders.h"
#include "payload_archive.h"
#include "unpack_run.h"
#include "unzip_log.h"

extern "C" {
#include <lzma-sdk/7zCrc.h>
}

bool Unzip7zFrom(const ArchiveSource& source, const wchar_t* destFolder, const UnzipProgressHandler* handler,
                 const UnzipLogHandler* logHandler) {
    if (!destFolder) return false;
    // Opened once: everything is made relative to this handle.
    CheckedFolder destination = CheckedFolder::Open(destFolder, kOutputFolderAccess);
    if (!destination) {
        if (destination.Refusal() != FolderRefusal::Missing)
            UnzipLog(logHandler).Write(L"payload folder refused, it is a link or not where it should be: %s", destFolder);
        return false;
    }
    return Unzip7zInto(source, destination, handler, logHandler);
}

bool Unzip7zInto(const ArchiveSource& source, const CheckedFolder& destination, const UnzipProgressHandler* handler,
                 const UnzipLogHandler* logHandler) {
    if (!destination) return false;
    if (!source.InMemory() && (!source.path || !PathFileExistsW(source.path))) return false;
    // Log lines name the folder as a drive path.
    const std::wstring& finalPath = destination.FinalPath();
    const std::wstring destFolderText = (finalPath.compare(0, 4, L"\\\\?\\") == 0 ? finalPath.substr(4) : finalPath) + L"\\";
    const wchar_t* destFolder = destFolderText.c_str();

    UnzipLog log(logHandler);
    PayloadArchive archive;
    if (!archive.Open(source)) {
        log.Write(L"InFile_OpenW fail szZipFile=%s", source.Description());
        return false;
    }
    CrcGenerateTable();
    if (archive.OpenDatabase() != SZ_OK) return false;

    return UnpackAllEntries(archive, source, destination, destFolder, handler, log) == SZ_OK;
}

bool Unzip7z(const wchar_t* archivePath, const wchar_t* destFolder, const UnzipProgressHandler* handler,
             const UnzipLogHandler* logHandler) {
    if (!archivePath) return false;
    return Unzip7zFrom(ArchiveSource::File(archivePath), destFolder, handler, logHandler);
}

bool FindPayloadResource(HMODULE module, UINT resourceId, const wchar_t* resourceType, ArchiveSource& source) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), resourceType);
    if (!resource) return false;
    const DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = size ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return false;
    source = ArchiveSource::Memory(bytes, size);
    return true;
}

