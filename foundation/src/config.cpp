#include "foundation/config.h"

#include <shlwapi.h>

#include "foundation/acl.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/system_info.h"

void CreateFolderChainWithUsersAccess(const std::wstring& folder) {
    // Walk the path from the drive down; "C:" itself is never created.
    for (size_t pos = folder.find(L'\\'); ; pos = folder.find(L'\\', pos + 1)) {
        std::wstring prefix = folder.substr(0, pos);
        if (!prefix.empty() && prefix.back() != L':' && !PathIsDirectoryW(prefix.c_str())) {
            if (CreateDirectoryW(prefix.c_str(), nullptr) && IsVistaOrLater()) GrantUsersFullAccess(prefix.c_str());
        }
        if (pos == std::wstring::npos) break;
    }
}

BOOL WriteIniValue(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file) {
    if (!file) return FALSE;
    bool existed = PathFileExistsW(file) != FALSE;
    BOOL written = WritePrivateProfileStringW(section, key, value, file);
    if (!written) {
        if (GetLastError() != ERROR_PATH_NOT_FOUND) return FALSE;
        wchar_t folder[MAX_PATH] = {};
        lstrcpynW(folder, file, MAX_PATH);
        PathRemoveFileSpecW(folder);
        CreateFolderChainWithUsersAccess(folder);
        written = WritePrivateProfileStringW(section, key, value, file);
        if (!written) return FALSE;
    }
    if (!existed) GrantUsersFullAccess(file);
    return written;
}

bool IsOldVersionFolderName(const std::wstring& name) {
    int numbers = 0;
    size_t digits = 0;
    for (wchar_t c : name) {
        if (c >= L'0' && c <= L'9') {
            if (++digits > 5) return false;
        } else if (c == L'.' && digits > 0) {
            ++numbers;
            digits = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || numbers + 1 != 4) return false;
    return CompareStringOrdinal(name.c_str(), -1, kVersionText, -1, TRUE) != CSTR_EQUAL;
}

std::wstring ReadIniString(const wchar_t* section, const wchar_t* key, const wchar_t* file) {
    wchar_t buffer[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, L"", buffer, MAX_PATH, file);
    return buffer;
}

int ReadLogLevelSetting() {
    return static_cast<int>(
        GetPrivateProfileIntW(kConfigSectionDefault, kConfigKeyLogLevel, 3, GetConfigIniPath().c_str()));
}
