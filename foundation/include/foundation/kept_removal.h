// Removal of what an interrupted or finished update left beside an install
// folder (the earlier installation kept aside and the journal), through the
// handle of the folder that holds them: each is opened relative to it without
// following a link, checked and deleted through its own handle.
#pragma once

#include <string>

#include "foundation/checked_folder.h"

// Removes the kept-aside installation of the install folder named
// installFolderName inside parent, then the journal; while anything kept is
// left (a program still running from it) the journal stays, for the next run.
// True when nothing kept is left. logLeft: whether what is left is logged
// (a caller that tries again logs only its last try).
bool RemoveKeptInstallationIn(const CheckedFolder& parent, const std::wstring& installFolderName,
                              bool logLeft = true);
// Deletes the journal of that install folder through its handle; true when it
// is gone or was not there. A folder at its name is left alone.
bool DeleteInstallJournalIn(const CheckedFolder& parent, const std::wstring& installFolderName);
