// The small file that says an installation has set the earlier installation
// aside: which top-level names of the install folder it moved and how far it
// got. Written before the first move and replaced at each stage, so that a
// setup program ended by force leaves behind what the next run needs to put
// the earlier installation back or to finish.
#pragma once

#include <string>
#include <vector>

enum class JournalStage {
    KeepingAside,  // moving the earlier installation aside; nothing unpacked yet
    Unpacking,     // everything named is aside; the new files are being unpacked
    Unpacked,      // the new installation is complete; what is aside can go
};

struct InstallJournal {
    std::wstring installFolder;          // with its trailing backslash
    JournalStage stage = JournalStage::KeepingAside;
    std::vector<std::wstring> keptNames;    // top-level names moved aside
    std::vector<std::wstring> stayedNames;  // top-level names that were not ours to move
};

// Where the journal and the folder of the kept-aside installation live: beside
// the install folder ("C:\Program Files\Kestrano\" gives
// "C:\Program Files\Kestrano.KestranoSetup-journal" and
// "C:\Program Files\Kestrano.KestranoSetup-kept\"). Same volume, so the
// earlier installation moves by renaming.
std::wstring JournalPathFor(const std::wstring& installFolder);
std::wstring KeptFolderFor(const std::wstring& installFolder);

// A name of one entry directly in a folder: not empty, not "." or "..", no
// separator, colon or wildcard. Every name read back from a journal must be one.
bool IsPlainEntryName(const std::wstring& name);

// Replaces the journal in one rename (a link in its place is replaced, never
// followed); false when it cannot be written.
bool WriteInstallJournal(const InstallJournal& journal);
// Reads the journal of an install folder. False when there is none, or when it
// is not a plain small file, names another folder, or holds a name that is not
// a plain entry name: such a journal is not acted on.
bool ReadInstallJournal(const std::wstring& installFolder, InstallJournal& journal);
bool DeleteInstallJournal(const std::wstring& installFolder);

// Removes the earlier installation kept aside beside an install folder, never
// following a link, and then the journal; while anything kept is left (a
// program still running from it) the journal stays, for the next run.
void RemoveKeptInstallation(const std::wstring& installFolder);
