// The names a payload archive unpacks, read from its database without
// unpacking anything: what the installation records as its own files.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "payload/payload.h"

// Files and folders of the archive, relative to the destination folder, with
// backslashes. False when the archive cannot be opened or names an entry
// the unpacking would refuse.
bool ReadPayloadEntryNames(const ArchiveSource& source, std::vector<std::wstring>& files,
                           std::vector<std::wstring>& folders);

// The bytes the archive's files take once unpacked, and how many files there
// are, read from its database. False when it cannot be opened.
bool ReadPayloadUnpackedSize(const ArchiveSource& source, ULONGLONG& bytes, ULONGLONG& fileCount);
