// Reading shortcut files back through IShellLinkW, and reading registry values.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

struct ShortcutInfo {
    std::wstring target, arguments, workingFolder, description;
    int showCommand = 0;
};

// The shortcut's fields; nothing when the file cannot be loaded.
std::optional<ShortcutInfo> ReadShortcut(const std::wstring& path);

struct RegistryValue {
    DWORD type = 0;
    std::wstring text;  // for REG_SZ
    DWORD number = 0;   // for REG_DWORD
};
// A value of a key; nothing when the key or value is missing. A null name reads the default value.
std::optional<RegistryValue> ReadRegistryValue(HKEY root, const std::wstring& key, const wchar_t* name);
bool RegistryKeyExists(HKEY root, const std::wstring& key);
