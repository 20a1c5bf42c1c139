// The switches deployment tools give both programs, as words in any case,
// each written with "/" or "-": "S" (no window, no message box, an exit code),
// "D=<folder>" (the setup program's install folder itself), "log=<file>" (a
// plain text copy of the log), "force" (install over a newer version or into
// another folder than the recorded one), "nokill" (a running client ends the
// run instead of being ended; only the client's own programs count: those
// the installation would end), "nodesktopshortcut" (kept for later runs, see
// setup/install/deployment_choices.h), "?" (the usage), and "NORESTART",
// "SUPPRESSMSGBOXES" and "NCRC", which change nothing (nothing here needs a
// restart, "S" shows no box, and the payload's checks, which NSIS's "NCRC"
// would skip, are always made). "/Silentinstall" (the client's updater,
// case-sensitive) is read as a word too. The uninstaller takes the install
// folder as its first argument that is no switch, where no entry records one.
//
// "D=" may stand in one pair of quotes, around the folder (/D="C:\Apps") or
// around the whole word ("/D=C:\Apps"); unquoted it runs to the end of the
// line or to the next blank that starts another switch, so a folder with
// blanks needs no quotes either.
#pragma once

#include <string>
#include <vector>

struct ProgramSwitches {
    bool silent = false;             // "S"
    bool force = false;              // "force"
    bool noKill = false;             // "nokill"
    bool noDesktopShortcut = false;  // "nodesktopshortcut"
    bool usage = false;              // "?"
    bool updaterSilent = false;      // "/Silentinstall" (the client's updater), as a word
    std::wstring folder;             // "D=", without its quotes and the blanks around it
    std::wstring logCopy;            // "log="
    std::vector<std::wstring> arguments;  // words that are no switch
    std::vector<std::wstring> unknown;    // "/..." and "-..." words that are no switch of ours
};

// Reads the arguments of a command line without the program's own name (what
// wWinMain is given).
ProgramSwitches ParseProgramSwitches(const wchar_t* arguments);

// A file a switch names ("log="), made a full path against the current
// folder, where the one who started the program meant it.
std::wstring FullPathOfSwitchFile(const std::wstring& given);

// The usage text "/?" shows, one switch a line, in the user's language.
const wchar_t* ProgramUsageText(bool uninstaller, bool chinese);
