// The uninstaller's removal of the client's files from the install folder:
// what the installation recorded it unpacked, or, for an installation made
// before such records were kept, the client's own names. Files a user put
// into the folder stay, and so does the folder that holds them. An earlier
// installation an update kept aside beside the folder goes too.
#pragma once

#include <string>
#include <vector>

#include "foundation/checked_folder.h"

// What a removal of the client's files left.
struct ClientFilesRemoval {
    // False when some file of the client is there and could not be removed
    // (held by a program, for example), or the folder was refused.
    bool complete = true;
    // The client's files and folders that are there and could not be
    // removed, relative to the install folder, in the order they were met.
    std::vector<std::wstring> kept;
};

// Removes the client's files from the install folder, opened and checked by
// the caller with DELETE, and the folder itself when nothing else is left in
// it (it goes when this closes the folder's handle), then what an update kept
// aside beside it; logs what it kept. keepUninstaller leaves "uninst.exe" (a
// waiting original that runs from there).
ClientFilesRemoval RemoveClientFiles(CheckedFolder& installFolder, bool keepUninstaller = false);
// The install folder the uninstaller acts in, opened once for RemoveClientFiles.
CheckedFolder OpenInstallFolderToRemove(const std::wstring& installFolder);
