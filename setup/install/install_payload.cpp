// The install manager's unpacking step: the payload resource to a temporary
// archive in the install folder, unpacked there, the archive deleted again.
#include <shlwapi.h>

#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/removal.h"
#include "install_manager.h"
#include "installed_files_record.h"
#include "payload/folders.h"
#include "payload/payload.h"
#include "unzip_progress.h"

std::wstring CKVInstallMgr::PayloadArchivePath() const {
    return installFolder_ + kPayloadTempFileName;
}

bool CKVInstallMgr::WritePayloadArchive(bool hidden) {
    const std::wstring archive = PayloadArchivePath();
    if (!PathIsDirectoryW(installFolder_.c_str())) CreateFolderPath(installFolder_.c_str());
    DeleteFileForce(LongFormOf(archive).c_str());
    if (!ExtractResourceToFile(archive.c_str(), GetModuleHandleW(nullptr), kPayloadResourceId, kPayloadResourceType)) {
        WriteLog(3, L"the payload could not be written to %s, error %lu", archive.c_str(), GetLastError());
        DeleteFileForce(LongFormOf(archive).c_str());
        return false;
    }
    if (hidden) SetFileAttributesW(archive.c_str(), FILE_ATTRIBUTE_HIDDEN);
    return true;
}

void CKVInstallMgr::DeletePayloadArchive() {
    DeleteFileForce(LongFormOf(PayloadArchivePath()).c_str());
}

bool CKVInstallMgr::UnpackPayloadArchive(bool withProgress) {
    const std::wstring archive = PayloadArchivePath();
    UnzipProgressHandler handler{WindowedUnzipProgress, nullptr};
    bool unpacked = Unzip7z(archive.c_str(), installFolder_.c_str(), withProgress ? &handler : nullptr);
    WriteLog(3, L"~~~Unzip7zip, res = %d", unpacked ? 1 : 0);
    // Without the record the uninstaller could not tell the client's files
    // from the user's: an installation that cannot write it has failed.
    if (unpacked && !RecordInstalledFiles(installFolder_, archive.c_str())) unpacked = false;
    DeletePayloadArchive();
    return unpacked;
}

bool CKVInstallMgr::ExtractPayload(bool withProgress) {
    return WritePayloadArchive(withProgress) && UnpackPayloadArchive(withProgress);
}
