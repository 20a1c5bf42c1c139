#include "registry_access.h"

#include <sddl.h>

bool SetMachineKeyAccess(const wchar_t* subKey, const wchar_t* sddl) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, WRITE_DAC | READ_CONTROL | KEY_WOW64_32KEY, &key) !=
        ERROR_SUCCESS)
        return false;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    bool set = ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor, nullptr) &&
               RegSetKeySecurity(key, DACL_SECURITY_INFORMATION, descriptor) == ERROR_SUCCESS;
    LocalFree(descriptor);
    RegCloseKey(key);
    return set;
}

bool CanSetMachineKeyValue(const wchar_t* subKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, subKey, 0, KEY_SET_VALUE | KEY_WOW64_32KEY, &key) != ERROR_SUCCESS)
        return false;
    const DWORD one = 1;
    bool set = RegSetValueExW(key, L"Probe", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), sizeof(one)) ==
               ERROR_SUCCESS;
    if (set) RegDeleteValueW(key, L"Probe");
    RegCloseKey(key);
    return set;
}
