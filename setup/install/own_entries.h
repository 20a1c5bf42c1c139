// Which top-level entries of an install folder an installation takes as the
// client's own, to keep aside and replace: the payload's top-level names, read
// from the archive about to be unpacked, and what the earlier installation
// recorded as its files (without a record, the client's own names). Anything
// else in the folder is the user's and stays where it is on every road.
#pragma once

#include <string>
#include <vector>

#include "payload/payload.h"

// The first part of every entry of the payload archive; false when the
// archive's names cannot be read.
bool PayloadTopLevelNamesOf(const ArchiveSource& archive, std::vector<std::wstring>& names);

// The payload's top-level names, the top-level names of installed-files.txt in
// installFolder (or, without that list, "Launch.exe", "uninst.exe" and the
// version folders found there) and the list's own name.
std::vector<std::wstring> OwnTopLevelNames(const std::wstring& installFolder,
                                           const std::vector<std::wstring>& payloadNames);
