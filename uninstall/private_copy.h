// The uninstaller's private copy. Started from the install folder, the
// uninstaller cannot delete its own file while it runs, so it copies itself
// into a new protected folder of its own beside the install folder (on the
// same volume; the temporary folder where none can be made there) and lets the
// copy do the whole removal: the original passes its command line on (with the
// install folder added as the last argument), waits for the copy and ends
// with the copy's exit code, so that whoever started it (a deployment tool)
// learns the outcome. The copy moves the waiting original out of the install
// folder into its own folder, so that nothing of the installation stays; the
// copy's file is deleted by the original as soon as the copy ends, and the
// folder with the moved original by the next run. Nothing is ever scheduled
// for deletion at a restart.
#pragma once

#include <windows.h>

#include <string>

// The last argument of a copy's command line: the install folder it works on.
inline constexpr wchar_t kInstallFolderArgument[] = L"/InstallFolder=";

// What the command line says of this run.
struct UninstallerRun {
    bool isPrivateCopy = false;
    // The original's install folder (copies only), without a trailing backslash.
    std::wstring installFolder;
    // The command line as the original got it: for a copy, its own without
    // the install-folder argument, with the original's program in front.
    std::wstring commandLine;
};
// Reads a command line (the process's own in the programs).
UninstallerRun ReadUninstallerRun(const std::wstring& commandLine, const std::wstring& ownProgram);

// The arguments of a command line: all that follows the program's name.
std::wstring ArgumentsOf(const std::wstring& commandLine);
// The command line a copy is started with.
std::wstring PrivateCopyCommandLine(const std::wstring& copyProgram, const std::wstring& originalCommandLine,
                                    const std::wstring& installFolder);

// True when the program runs from the install folder: its folder is the
// recorded "InstallPath", or, with none recorded, holds the launcher too.
bool RunsFromInstallFolder(const std::wstring& ownProgram, const std::wstring& recordedInstallPath);

// Makes the copy and runs it: creates a new folder of a fresh random name
// beside the install folder, else under the temporary folder (only
// administrators and the system may write it), copies the program into it,
// starts it and waits for it. True with the copy's exit code once it has run;
// false when no copy could be made or started (the caller then does the work
// itself). Afterwards the copy's file is deleted, and the folder when the
// original was not moved into it. Private folders earlier runs left are
// removed first.
// extraArguments (may be empty) follow the original's own arguments. The
// single-instance lock this process holds is passed on to the copy once it runs.
bool RunPrivateCopyAndWait(const std::wstring& ownProgram, const std::wstring& installFolder,
                           const std::wstring& extraArguments, int& exitCode);

// In the copy: moves the original program, which waits and so cannot be
// deleted, out of the install folder into the copy's own folder; where that
// cannot be done (another volume) it stays where it is. The path the original
// has afterwards, or empty.
std::wstring MoveOriginalOutOfInstallFolder(const std::wstring& installFolder, const std::wstring& ownProgram);
// Removes the private folders earlier runs left beside the install folder and
// in the temporary folder (foundation/uninstaller_copies.h: by handle, links
// never followed, only administrators-only folders that hold nothing but the
// uninstaller's copy); one whose original still runs stays.
void RemoveLeftPrivateFolders(const std::wstring& installFolder);
// In a copy whose removal failed: the uninstaller goes back into the install
// folder (a copy of this program) so that the uninstall entry can run it again.
bool PutUninstallerBack(const std::wstring& installFolder, const std::wstring& ownProgram);
// The path the copy moves the original to.
std::wstring MovedOriginalPath(const std::wstring& privateFolder, const std::wstring& programName);

// The process-wide run, read once from the process's command line.
const UninstallerRun& CurrentUninstallerRun();
// The program's own file.
std::wstring OwnProgramPath();
