// The registry view both programs read and write HKEY_LOCAL_MACHINE\SOFTWARE
// in: always the 32-bit one, whatever the build's bitness, so that a 64-bit
// build finds exactly what the shipped 32-bit programs wrote on 64-bit
// Windows (under "WOW6432Node") and deployment tools find it where the
// documentation says. Keys of HKEY_CURRENT_USER and other roots keep the
// program's own view.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

inline constexpr REGSAM kMachineRegistryView = KEY_WOW64_32KEY;

// kMachineRegistryView for HKEY_LOCAL_MACHINE, 0 for any other root.
REGSAM RegistryViewFor(HKEY root);

// RegOpenKeyExW in the view of the root; null when it cannot be opened.
HKEY OpenRegistryKey(HKEY root, const wchar_t* subKey, REGSAM access);
// True when the key is there (and can be read).
bool IsRegistryKeyPresent(HKEY root, const wchar_t* subKey);
// Reads a value (strings come back terminated); a null or empty name reads the default value.
LSTATUS GetRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD* type, void* data,
                         DWORD* bytes);
// Writes a value, creating the key; a null or empty name writes the default value.
LSTATUS SetRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD type, const void* data,
                         DWORD bytes);
// Deletes one value; a null or empty name deletes the default value.
LSTATUS DeleteRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name);
// Deletes a key with all its subkeys and values.
LSTATUS DeleteRegistryTree(HKEY root, const wchar_t* subKey);
// A text value (REG_SZ or REG_EXPAND_SZ, not expanded); nullopt when missing.
std::optional<std::wstring> ReadRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* name);
// A REG_DWORD value; nullopt when missing or of another type.
std::optional<DWORD> ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* name);
