// The installation's record of the files it unpacked, written into the install
// folder beside the uninstaller, which removes those and leaves the rest.
#pragma once

#include <string>

#include "payload/payload.h"

// Writes the list of what the payload archive unpacked into installFolder.
// Entries of an earlier list (kept aside beside the folder, or in it) that
// are still there are kept
// (an update leaves the version folder before it in place); an earlier
// installation without a list contributes its version folders whole. False,
// with a log line, when nothing could be recorded.
bool RecordInstalledFiles(const std::wstring& installFolder, const ArchiveSource& archive);
