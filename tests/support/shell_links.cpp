#include "shell_links.h"

#include <shlobj.h>

#include <vector>

#include "foundation/handles.h"

std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path) {
    ScopedCoInit com(COINIT_APARTMENTTHREADED);
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return std::nullopt;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) return std::nullopt;
    if (FAILED(file->Load(path.c_str(), STGM_READ))) return std::nullopt;
    ShortcutInfo info;
    wchar_t buffer[MAX_PATH * 2] = {};
    if (SUCCEEDED(link->GetPath(buffer, MAX_PATH * 2, nullptr, SLGP_RAWPATH))) info.target = buffer;
    buffer[0] = 0;
    if (SUCCEEDED(link->GetArguments(buffer, MAX_PATH * 2))) info.arguments = buffer;
    buffer[0] = 0;
    if (SUCCEEDED(link->GetWorkingDirectory(buffer, MAX_PATH * 2))) info.workingFolder = buffer;
    buffer[0] = 0;
    if (SUCCEEDED(link->GetDescription(buffer, MAX_PATH * 2))) info.description = buffer;
    link->GetShowCmd(&info.showCommand);
    return info;
}

namespace {
// The programs keep HKEY_LOCAL_MACHINE in the 32-bit view whatever their
// build: the tests look there, named here rather than taken from the programs.
REGSAM ViewOf(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? KEY_WOW64_32KEY : 0;
}
}  // namespace

std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::wstring& key, const wchar_t* name) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | ViewOf(root), &handle) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0, size = 0;
    LONG status = RegQueryValueExW(handle, name, nullptr, &type, nullptr, &size);
    std::optional<RegistryValue> result;
    if (status == ERROR_SUCCESS) {
        std::vector<BYTE> data(size + sizeof(wchar_t), 0);
        if (RegQueryValueExW(handle, name, nullptr, &type, data.data(), &size) == ERROR_SUCCESS) {
            RegistryValue value;
            value.type = type;
            if (type == REG_SZ) value.text = reinterpret_cast<const wchar_t*>(data.data());
            if (type == REG_DWORD && size == sizeof(DWORD)) value.number = *reinterpret_cast<const DWORD*>(data.data());
            result = value;
        }
    }
    RegCloseKey(handle);
    return result;
}

bool RegistryKeyExists(HKEY root, const std::wstring& key) {
    HKEY handle = nullptr;
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_READ | ViewOf(root), &handle) != ERROR_SUCCESS) return false;
    RegCloseKey(handle);
    return true;
}
