// Clearing the client's logs folder before an installation while keeping what
// an administrator reads after a deployment: the setup program's and the
// uninstaller's own logs of their last runs.
#pragma once

#include <string>
#include <vector>

#include "foundation/checked_folder.h"

// How many of the programs' own logs stay.
inline constexpr size_t kKeptProgramLogs = 10;

// True for the name of a log of the setup program or the uninstaller
// ("KestranoSetup_<pid>_<tick>.log", "KestranoUninstall_<pid>_<tick>.log").
bool IsProgramLogName(const std::wstring& name);

// Of the entries in a logs folder, with their last-write times, the names to
// remove: everything but the newest kKeptProgramLogs of the programs' own logs.
struct LogsFolderEntry {
    std::wstring name;
    bool plainFile;
    unsigned long long lastWrite;
};
std::vector<std::wstring> LogsFolderEntriesToRemove(std::vector<LogsFolderEntry> entries);

// Clears the "logs" folder of the data root that way; a link at its name goes
// as a link.
void ClearLogsFolder(const CheckedFolder& dataRoot);
