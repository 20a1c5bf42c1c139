// The exit codes both programs end with, for whoever started them (a
// deployment tool decides from them whether the work was done). Where one
// fits, the value is the one the Windows Installer and Windows use for the
// same outcome, so that the tools already know it.
#pragma once

// The work is done (or the user chose to end it).
inline constexpr int kExitSuccess = 0;
// The installation or removal failed (the payload could not be unpacked, the
// window could not be shown); an earlier installation is left as it was.
inline constexpr int kExitFailed = 1603;
// Another copy of the program is running.
inline constexpr int kExitAlreadyRunning = 1618;
// The program needs administrator rights and has none.
inline constexpr int kExitNotAdministrator = 740;
// The install folder was refused (too long, no such drive, not enough space,
// cannot be created).
inline constexpr int kExitFolderRefused = 267;
// The install folder is there and someone other than the administrators owns
// it or can change what is in it (or it is a link): the programs in it would
// run with administrator rights ("Access is denied" of Windows).
inline constexpr int kExitFolderNotAdminOnly = 5;
// A newer version is already installed (and /force was not given).
inline constexpr int kExitNewerVersionInstalled = 1638;
// The command line holds a switch the program does not know.
inline constexpr int kExitBadCommandLine = 1639;
