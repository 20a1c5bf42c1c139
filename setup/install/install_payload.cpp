// The install manager's unpacking step: the payload resource to a temporary
// archive in the install folder, unpacked there, the archive deleted again.
#include <shlwapi.h>

#include "foundation/log.h"
#include "foundation/removal.h"
#include "install_manager.h"
#include "installed_files_record.h"
#include "payload/folders.h"
#include "payload/payload.h"
#include "unzip_progress.h"

bool CKVInstallMgr::ExtractPayload(bool withProgress) {
    wchar_t archive[MAX_PATH] = {};
    lstrcpynW(archive, installFolder_.c_str(), MAX_PATH);
    if (!PathIsDirectoryW(archive)) CreateFolderPath(archive);
    PathAppendW(archive, kPayloadTempFileName);
    DeleteFileForce(archive);

    if (!ExtractResourceToFile(archive, GetModuleHandleW(nullptr), kPayloadResourceId, kPayloadResourceType)) {
        DeleteFileForce(archive);
        return false;
    }
    if (withProgress) SetFileAttributesW(archive, FILE_ATTRIBUTE_HIDDEN);

    UnzipProgressHandler handler{WindowedUnzipProgress, nullptr};
    bool unpacked = Unzip7z(archive, installFolder_.c_str(), withProgress ? &handler : nullptr);
    WriteLog(3, L"~~~Unzip7zip, res = %d", unpacked ? 1 : 0);
    // Without the record the uninstaller still removes the client's own
    // names; the installation goes on.
    if (unpacked) RecordInstalledFiles(installFolder_, archive);
    DeleteFileForce(archive);
    return unpacked;
}
