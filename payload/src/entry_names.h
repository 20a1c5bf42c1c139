// What an archive entry's stored name and attributes mean on Windows: whether
// the name stays inside the destination folder, how it falls into a folder
// and a name within that folder, and which of the stored attribute bits are
// Windows attributes.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/file_names.h"

// False for an archive entry name that would leave the destination folder
// (absolute, with a drive or stream colon, or with a ".." component) or would
// not be written under its own name: a part that ends in a dot or a blank, or
// that is a DOS device name.
bool IsSafeArchiveEntryName(const std::wstring& name);
// The folder of a safe entry name relative to the destination folder, its
// parts joined by backslashes ("" for the destination itself), and its own
// last part; "." and empty parts are left out, as a path would drop them.
// False when no part is left.
bool SplitEntryName(const std::wstring& name, std::wstring& folder, std::wstring& leaf);
// The Windows attributes of an entry's stored attribute value (archives made
// on Unix carry the Unix mode in the high word, flagged by 0x8000).
DWORD WindowsAttributesOf(UINT32 storedAttributes);
