// The "UPDATE" keys of config.ini that name the installed version folder and
// the one before it.
#include <shlwapi.h>

#include "foundation/checked_folder.h"
#include "foundation/config.h"
#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/removal.h"
#include "install_manager.h"

namespace {

// "KestranoOld" names an earlier version folder of the install folder.
// config.ini is writable by the user while the setup program runs elevated,
// so only the name of an earlier version may steer the removal, which goes
// through the install folder's handle and never follows a link.
void RemoveOldVersionFolder(const std::wstring& installFolder, const std::wstring& oldVersion) {
    if (!IsOldVersionFolderName(oldVersion)) {
        if (!oldVersion.empty()) WriteLog(3, L"KestranoOld is no earlier version folder, nothing removed: %s", oldVersion.c_str());
        return;
    }
    CheckedFolder folder = CheckedFolder::Open(installFolder);
    if (!folder) return;
    UniqueHandle look = OpenChildWithoutFollowing(folder.Handle(), oldVersion, FILE_READ_ATTRIBUTES);
    if (!look) return;
    look.Reset();
    RemoveListedEntryOf(folder, FolderEntry{oldVersion, FILE_ATTRIBUTE_DIRECTORY}, kRemoveFilesAndFolders);
}

}  // namespace

bool CKVInstallMgr::WriteVersionKeys() {
    std::wstring ini = GetConfigIniPath();
    bool written = WriteIniValue(kConfigSectionUpdate, kConfigKeyNewVersion, kVersionText, ini.c_str());
    written = WriteIniValue(kConfigSectionUpdate, kConfigKeyOldVersion, L"", ini.c_str()) && written;
    if (!written) WriteLog(3, L"the version keys could not be written to %s", ini.c_str());
    return written;
}

bool CKVInstallMgr::RotateVersionKeys() {
    bool written = true;
    std::wstring ini = GetConfigIniPath();
    if (PathFileExistsW(ini.c_str())) {
        std::wstring newVersion = ReadIniString(kConfigSectionUpdate, kConfigKeyNewVersion, ini.c_str());
        std::wstring oldVersion = ReadIniString(kConfigSectionUpdate, kConfigKeyOldVersion, ini.c_str());
        RemoveOldVersionFolder(installFolder_, oldVersion);
        written = WriteIniValue(kConfigSectionUpdate, kConfigKeyOldVersion, newVersion.c_str(), ini.c_str());
    } else {
        written = WriteIniValue(kConfigSectionUpdate, kConfigKeyOldVersion, L"", ini.c_str());
    }
    written = WriteIniValue(kConfigSectionUpdate, kConfigKeyNewVersion, kVersionText, ini.c_str()) && written;
    if (!written) WriteLog(3, L"the version keys could not be written to %s", ini.c_str());
    return written;
}
