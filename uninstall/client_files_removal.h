// The uninstaller's removal of the client's files from the install folder:
// what the installation recorded it unpacked, or, for an installation made
// before such records were kept, the client's own names. Files a user put
// into the folder stay, and so does the folder that holds them. An earlier
// installation an update kept aside beside the folder goes too.
#pragma once

#include <string>

// Removes the client's files from installFolder and the folder itself when
// nothing else is left in it; logs what it kept. False when some file of the
// client is there and could not be removed (held by a program, for example).
// keepUninstaller leaves "uninst.exe" (a waiting original that runs from there).
bool RemoveClientFiles(const std::wstring& installFolder, bool keepUninstaller = false);
