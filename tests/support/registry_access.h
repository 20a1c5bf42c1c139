// Access lists of HKEY_LOCAL_MACHINE keys in the programs' 32-bit view, for
// tests that make a key unwritable to see a registration fail.
#pragma once

#include <windows.h>

// Sets the key's DACL from its SDDL text; false when the key cannot be opened
// or the DACL not set.
bool SetMachineKeyAccess(const wchar_t* subKey, const wchar_t* sddl);
// Whether a value can be set in the key now (a probe value, removed again).
bool CanSetMachineKeyValue(const wchar_t* subKey);
