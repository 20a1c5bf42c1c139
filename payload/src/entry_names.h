// What an archive entry's stored name and attributes mean on Windows: whether
// the name stays inside the destination folder, and which of the stored
// attribute bits are Windows attributes.
#pragma once

#include <windows.h>

#include <string>

// False for an archive entry name that would leave the destination folder
// (absolute, with a drive or stream colon, or with a ".." component) or would
// not be written under its own name: a part that ends in a dot or a blank, or
// that is a DOS device name.
bool IsSafeArchiveEntryName(const std::wstring& name);
// True for a name part that Windows takes for a device, with or without an
// extension: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9 (case ignored,
// blanks before the extension ignored).
bool IsDosDeviceName(const std::wstring& part);
// The Windows attributes of an entry's stored attribute value (archives made
// on Unix carry the Unix mode in the high word, flagged by 0x8000).
DWORD WindowsAttributesOf(UINT32 storedAttributes);
