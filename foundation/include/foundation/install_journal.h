// The small file that says an installation has set the earlier installation
// aside: which entries of the install folder it moved, which it had to leave
// where they were, and how far it got. Written before the first move and
// replaced at each stage, so that a setup program ended by force (or a
// machine that lost power) leaves behind what the next run needs to put the
// earlier installation back or to finish.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/checked_folder.h"

enum class JournalStage {
    KeepingAside,  // moving the earlier installation aside; nothing unpacked yet
    Unpacking,     // what is named is aside; the new files are being unpacked
    Unpacked,      // the new installation is complete; what is aside can go
    PuttingBack,   // the new files are gone; what is aside moves back, nothing is deleted
};

struct InstallJournal {
    std::wstring installFolder;             // with its trailing backslash
    JournalStage stage = JournalStage::KeepingAside;
    std::vector<std::wstring> keptNames;    // top-level names moved aside
    std::vector<std::wstring> stayedNames;  // top-level names that were not ours to move
    // Paths below a kept name ("1.26.0.700\res\data.txt") that could not be
    // moved aside and stayed where they were: a rollback never deletes them.
    std::vector<std::wstring> leftPaths;
};

// What reading the journal of an install folder found.
enum class JournalRead {
    None,        // no journal: nothing was left aside
    Read,        // a journal of this folder, acted on
    Unreadable,  // something stands at the journal's name that is not a journal
                 // of this folder: never acted on, and never a reason to delete
};

// Where the journal and the folder of the kept-aside installation live: beside
// the install folder ("C:\Program Files\Kestrano\" gives
// "C:\Program Files\Kestrano.KestranoSetup-journal" and
// "C:\Program Files\Kestrano.KestranoSetup-kept\"). Same volume, so the
// earlier installation moves by renaming.
std::wstring JournalPathFor(const std::wstring& installFolder);
std::wstring KeptFolderFor(const std::wstring& installFolder);

// The largest journal written or read.
inline constexpr size_t kMaxJournalBytes = 64 * 1024;

// A name of one entry directly in a folder: not empty, not "." or "..", no
// separator, colon or wildcard. Every name read back from a journal must be one.
bool IsPlainEntryName(const std::wstring& name);
// A path of plain entry names joined by backslashes.
bool IsPlainRelativePath(const std::wstring& path);

// Replaces the journal in one rename (a link in its place is replaced, never
// followed); false when it cannot be written, or when it would be larger than
// kMaxJournalBytes or hold a name that cannot be read back as it was.
bool WriteInstallJournal(const InstallJournal& journal);
// Reads the journal of an install folder. A journal that is not a plain small
// file, names another folder (compared by where both really are, not by
// spelling), or holds a name that is not a plain entry name is Unreadable.
JournalRead ReadInstallJournal(const std::wstring& installFolder, InstallJournal& journal);
// The folder that holds the install folder (where the journal and the kept
// folder lie), opened without following a link with the rights given besides
// the checked folder's own; name (may be null) receives the install folder's
// own name.
CheckedFolder OpenFolderHoldingInstallFolder(const std::wstring& installFolder, DWORD access,
                                             std::wstring* name = nullptr);
// Deletes the journal through its own handle, opened relative to the handle
// of the folder that holds it; true when it is gone or was not there.
bool DeleteInstallJournal(const std::wstring& installFolder);

// Removes the earlier installation kept aside beside an install folder
// through the handle of the folder that holds both (see kept_removal.h), never
// following a link, and then the journal; while anything kept is left (a
// program still running from it) the journal stays, for the next run.
void RemoveKeptInstallation(const std::wstring& installFolder);
