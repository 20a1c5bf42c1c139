// The small file that says an installation has set the earlier installation
// aside: which entries of the install folder it moved, which it had to leave
// where they were, and how far it got. Written before the first move and
// replaced at each stage, so that a setup program ended by force (or a
// machine that lost power) leaves behind what the next run needs to put the
// earlier installation back or to finish. Only administrators can change it
// (it is created with their descriptor), and the next run acts on nothing
// else at its name.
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
    Unreadable,  // a journal only administrators could have written, of this
                 // folder, that cannot be understood: never acted on, and never a
                 // reason to delete (what it may stand for waits for an administrator)
    NotTrusted,  // something at the journal's name that others could have made or
                 // changed (see IsAdminOnlyFile), a link or folder, or a journal of
                 // another folder: never acted on, and removed (RemoveUntrustedJournal)
                 // so that it blocks no installation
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
// followed), with the administrators-only file descriptor (see
// BuildAdminOnlyFileDescriptor); its folder line is the install folder's
// real place. False when it cannot be written, or when it would be larger
// than kMaxJournalBytes or hold a name that cannot be read back as it was.
bool WriteInstallJournal(const InstallJournal& journal);
// Reads the journal of an install folder, opened relative to the handle of
// the folder that holds it. Not trusted: anything but a plain file that only
// administrators can change, and a journal whose folder line, read as text
// and never opened, names anything but the install folder's real place (a
// network name, another folder). Unreadable: a trusted journal over the
// bound, without its header or lines, or with a name that is no plain entry
// name. Either is logged and never acted on.
JournalRead ReadInstallJournal(const std::wstring& installFolder, InstallJournal& journal);
// Removes what stands at the journal's name, through the handle of the
// folder that holds it (a link as a link, a folder with what is in it, never
// followed): for an entry ReadInstallJournal does not trust. True when
// nothing is left there.
bool RemoveUntrustedJournal(const std::wstring& installFolder);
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
