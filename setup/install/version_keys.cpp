// The "UPDATE" keys of config.ini that name the installed version folder and
// the one before it.
#include <shlwapi.h>

#include "foundation/config.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/removal.h"
#include "install_manager.h"

namespace {

// "KestranoOld" names a subfolder of the install folder. config.ini is
// writable by the user while the setup program runs elevated, so only a
// plain folder name may steer the recursive removal.
bool IsPlainFolderName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    return name.find_first_of(L"\\/:") == std::wstring::npos;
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
        if (IsPlainFolderName(oldVersion)) {
            wchar_t oldFolder[MAX_PATH] = {};
            _snwprintf(oldFolder, MAX_PATH - 1, L"%s\\%s", installFolder_.c_str(), oldVersion.c_str());
            if (PathIsDirectoryW(oldFolder)) CrtRecurseRemoveDirectory(oldFolder, kRemoveFilesAndFolders);
        }
        written = WriteIniValue(kConfigSectionUpdate, kConfigKeyOldVersion, newVersion.c_str(), ini.c_str());
    } else {
        written = WriteIniValue(kConfigSectionUpdate, kConfigKeyOldVersion, L"", ini.c_str());
    }
    written = WriteIniValue(kConfigSectionUpdate, kConfigKeyNewVersion, kVersionText, ini.c_str()) && written;
    if (!written) WriteLog(3, L"the version keys could not be written to %s", ini.c_str());
    return written;
}
