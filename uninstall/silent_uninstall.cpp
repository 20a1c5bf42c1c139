#include "silent_uninstall.h"

#include <shlwapi.h>

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/product.h"
#include "uninstall_manager.h"

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrano";

std::wstring RecordedInstallFolder() {
    wchar_t path[MAX_PATH] = {};
    DWORD size = sizeof(path) - sizeof(wchar_t);
    if (SHGetValueW(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", nullptr, path, &size) != ERROR_SUCCESS)
        return std::wstring();
    return path;
}

// The client's own programs still in the folder after the removal.
bool ClientProgramsLeft(const std::wstring& folder) {
    if (folder.empty()) return false;
    for (const wchar_t* name : {kLauncherExeName, kVersionText}) {
        wchar_t path[MAX_PATH] = {};
        if (PathCombineW(path, folder.c_str(), name) && PathFileExistsW(path)) return true;
    }
    return false;
}

}  // namespace

int RunSilentUninstall() {
    WriteLog(3, L"silent removal (/S)");
    std::wstring folder = RecordedInstallFolder();
    CKVUnInstallMgr manager;
    manager.Uninstall();
    if (ClientProgramsLeft(folder)) {
        WriteLog(3, L"silent removal left the client's programs in %s; exit code %d", folder.c_str(), kExitFailed);
        return kExitFailed;
    }
    WriteLog(3, L"silent removal finished; exit code %d", kExitSuccess);
    return kExitSuccess;
}
