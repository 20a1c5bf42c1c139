// What an archive entry's stored name and attributes mean on Windows: whether
// the name stays inside the destination folder, and which of the stored
// attribute bits are Windows attributes.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/file_names.h"

// False for an archive entry name that would leave the destination folder
// (absolute, with a drive or stream colon, or with a ".." component) or would
// not be written under its own name: a part that ends in a dot or a blank, or
// that is a DOS device name.
bool IsSafeArchiveEntryName(const std::wstring& name);
// The Windows attributes of an entry's stored attribute value (archives made
// on Unix carry the Unix mode in the high word, flagged by 0x8000).
DWORD WindowsAttributesOf(UINT32 storedAttributes);
