// The switches deployment tools give both programs: "/S" (no window, no
// message box, an exit code), "/D=<folder>" (the setup program's folder: last
// on the line, the rest of it, spaces included, no quotes), "/log=<file>" (a
// plain text copy of the log) and "/force" (install over a newer version).
// Switches are whole words, read as Windows splits a command line, in any case.
#pragma once

#include <string>
#include <vector>

struct ProgramSwitches {
    bool silent = false;         // "/S"
    bool force = false;          // "/force"
    bool updaterSilent = false;  // "/Silentinstall" (the client's updater), as a word
    std::wstring folder;         // "/D=": the rest of the line, blanks around it trimmed
    std::wstring logCopy;        // "/log="
    std::vector<std::wstring> arguments;  // words that are no switch
    std::vector<std::wstring> unknown;    // "/..." words that are no switch of ours
};

// Reads the arguments of a command line without the program's own name (what
// wWinMain is given).
ProgramSwitches ParseProgramSwitches(const wchar_t* arguments);
