// The install manager's unpacking step: the payload unpacked into the install
// folder straight from the program's own resource, as Windows mapped it with
// the program. No temporary archive is written: a file in the install folder
// (which a per-user installation's user can write) could be changed between
// its writing and its unpacking, and writing it cost the payload's size once more.
#include <shlwapi.h>

#include "foundation/log.h"
#include "install_folder.h"
#include "install_manager.h"
#include "installed_files_record.h"
#include "payload/payload.h"
#include "unzip_progress.h"

bool CKVInstallMgr::FindPayload() {
    if (payload_.InMemory()) return true;
    if (FindPayloadResource(GetModuleHandleW(nullptr), kPayloadResourceId, kPayloadResourceType, payload_)) return true;
    WriteLog(3, L"the payload is missing from the program's resources");
    return false;
}

bool CKVInstallMgr::UnpackPayload(bool withProgress) {
    if (!FindPayload()) return false;
    UnzipProgressHandler handler{WindowedUnzipProgress, nullptr};
    // Into the folder this run holds (looked at again: a rollback of an
    // earlier run may have made it anew), else by its path.
    bool unpacked = target_.Held() && target_.Reopen()
                        ? Unzip7zInto(payload_, target_.Folder(), withProgress ? &handler : nullptr)
                        : Unzip7zFrom(payload_, installFolder_.c_str(), withProgress ? &handler : nullptr);
    WriteLog(3, L"~~~Unzip7zip, res = %d", unpacked ? 1 : 0);
    // Without the record the uninstaller could not tell the client's files
    // from the user's: an installation that cannot write it has failed.
    if (unpacked && !RecordInstalledFiles(installFolder_, payload_)) unpacked = false;
    return unpacked;
}

bool CKVInstallMgr::ExtractPayload(bool withProgress) {
    if (!target_.Held() && PrepareInstallTarget(GetInstallPath()) != FolderCheck::Accepted) return false;
    return UnpackPayload(withProgress);
}
