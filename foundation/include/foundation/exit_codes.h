// The exit codes both programs end with, for whoever started them (a
// deployment tool decides from them whether the work was done). Where one
// fits, the value is the one the Windows Installer and Windows use for the
// same outcome, so that the tools already know it.
#pragma once

// The work is done (or the usage was shown).
inline constexpr int kExitSuccess = 0;
// The installation or removal failed (the payload could not be unpacked, the
// window could not be shown, a file of the client stayed), or the user closed
// the window after a failure or after the no-rights message; an earlier
// installation is left as it was.
inline constexpr int kExitFailed = 1603;
// The user left the installer window before anything was installed.
inline constexpr int kExitUserCancelled = 1602;
// Another copy of either program is running, or a program of the client runs
// and "/nokill" was given (only what the installation would end counts: the
// client's programs in the recorded or the chosen install folder, and
// "Kestrano.exe" anywhere): the tools retry later by themselves.
inline constexpr int kExitAlreadyRunning = 1618;
// The program needs administrator rights and has none.
inline constexpr int kExitNotAdministrator = 740;
// The install folder was refused (too long, no such drive, cannot be created).
inline constexpr int kExitFolderRefused = 267;
// The install folder's drive has not enough free space.
inline constexpr int kExitDiskFull = 112;
// The install folder is there and someone other than the administrators owns
// it or can change what is in it (or it is a link): the programs in it would
// run with administrator rights ("Access is denied" of Windows).
inline constexpr int kExitFolderNotAdminOnly = 5;
// A newer version is already installed (and /force was not given).
inline constexpr int kExitNewerVersionInstalled = 1638;
// The client is installed in another folder than "/D=" names (and /force,
// which installs into the recorded folder, was not given).
inline constexpr int kExitInstalledElsewhere = 183;
// The uninstaller found no installation to remove: no uninstall entry, and
// no install folder (the recorded one, else the folder the command line names
// as its first argument that is no switch) that holds the client's programs;
// nothing was removed ("This action is only valid for products that are
// currently installed" of the Windows Installer).
inline constexpr int kExitNotInstalled = 1605;
// The command line holds a switch the program does not know ("/NORESTART",
// "/SUPPRESSMSGBOXES" and NSIS's "/NCRC" are known and change nothing), or
// asks for the window where no one can see it (system account, session 0):
// "/S" is needed.
inline constexpr int kExitBadCommandLine = 1639;
