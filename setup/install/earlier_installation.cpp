#include "earlier_installation.h"

#include <windows.h>

#include <algorithm>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "install_folder.h"
#include "install_manager.h"
#include "kept_entries.h"
#include "payload/folders.h"

namespace {

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool Contains(const std::vector<std::wstring>& names, const std::wstring& name) {
    return std::any_of(names.begin(), names.end(), [&](const std::wstring& n) { return SameName(n, name); });
}

// The folder the earlier installation is kept in: made by handle beside the
// install folder, with the administrators-only descriptor.
bool MakeKeptFolder(const std::wstring& installFolder) {
    CheckedFolder parent = OpenFolderHoldingInstallFolder(installFolder, FILE_ADD_SUBDIRECTORY);
    std::wstring kept = KeptFolderFor(installFolder);
    kept.pop_back();
    return CreateAdminOnlyFolder(parent, kept.substr(kept.find_last_of(L'\\') + 1)).Valid();
}

// The install folder made again for a put-back, by handle.
void MakeInstallFolderAgain(const std::wstring& folder) {
    CreateInstallFolder(folder, !IsUsersOwnInstallFolder(folder));
}

const wchar_t* StageName(JournalStage stage) {
    switch (stage) {
        case JournalStage::KeepingAside: return L"keeping aside";
        case JournalStage::Unpacking: return L"unpacking";
        case JournalStage::Unpacked: return L"unpacked";
        case JournalStage::PuttingBack: return L"putting back";
    }
    return L"";
}

// Every path acted on is the install folder or the kept folder followed by a
// plain name the journal holds or a listing shows; the install folder may not
// be a link, and a kept folder that is one goes as a link, so nothing outside
// them is moved or deleted.
//
// The order makes the rollback safe to repeat, however often it is cut short:
// what the failed installation unpacked is removed only while the journal
// says "unpacking" (every earlier entry then is aside, complete, or left in
// place and named as left); the journal then says "putting back" before the
// first entry moves back, and a run that finds that stage only moves back
// what is still aside and deletes nothing else.
bool RollBack(InstallJournal journal) {
    const std::wstring folder = journal.installFolder;
    const std::wstring kept = KeptFolderFor(folder);
    if (IsLink(folder)) {
        WriteLog(3, L"not rolling back %s: it is a link", folder.c_str());
        return false;
    }
    if (IsLink(kept)) {
        WriteLog(3, L"removing %s: a link, not the earlier installation (removed as a link)", kept.c_str());
        RemoveEntry(kept);
    }
    const bool keptExists = IsPlainFolder(kept);
    if (journal.stage == JournalStage::Unpacking) {
        if (IsPlainFolder(folder)) RemoveUnpackedEntries(folder, journal.stayedNames, journal.leftPaths);
        journal.stage = JournalStage::PuttingBack;
        if (!WriteInstallJournal(journal)) {
            const DWORD error = GetLastError();
            WriteLog(3, L"could not write the journal %s, %s; the earlier installation stays in %s for the "
                        L"next run", JournalPathFor(folder).c_str(), WindowsErrorText(error).c_str(), kept.c_str());
            return false;
        }
    }
    // Only once nothing was unpacked does an entry still in place win over its kept copy.
    const bool replace = journal.stage != JournalStage::KeepingAside;
    bool restored = true;
    if (keptExists) {
        if (!IsPlainFolder(folder)) {
            WriteLog(3, L"making the install folder %s again to put the earlier installation back", folder.c_str());
            MakeInstallFolderAgain(folder);
        }
        for (const std::wstring& name : journal.keptNames)
            restored = MoveEntryBack(kept + name, folder + name, replace) && restored;
    }
    if (!restored) {
        WriteLog(3, L"the earlier installation is partly still in %s; the next run puts the rest back", kept.c_str());
        return false;
    }
    if (keptExists) RemoveEntry(kept);
    DeleteInstallJournal(folder);
    WriteLog(3, L"restored the earlier installation in %s", folder.c_str());
    return true;
}

}  // namespace

CEarlierInstallation::CEarlierInstallation(const std::wstring& installFolder) {
    journal_.installFolder = installFolder;
}

bool CEarlierInstallation::KeepAside(const std::vector<std::wstring>& names) {
    const std::wstring folder = journal_.installFolder;
    if (!FinishInterruptedInstallation(folder)) {
        WriteLog(3, L"what an earlier run left beside %s is not finished; nothing installed", folder.c_str());
        return false;
    }
    const std::wstring kept = KeptFolderFor(folder);
    if (IsLink(kept) || IsPlainFolder(kept) || GetFileAttributesW(LongFormOf(kept).c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Left without a journal: nothing of it can be put back any more.
        WriteLog(3, L"removing %s, left by an earlier run without its journal%s", kept.c_str(),
                 IsLink(kept) ? L" (a link, removed as a link)" : L"");
        RemoveEntry(kept);
    }
    if (!IsPlainFolder(folder) && !IsLink(folder)) MakeInstallFolderAgain(folder);
    if (!IsPlainFolder(folder)) {
        WriteLog(3, L"the install folder %s is not a plain folder; nothing installed", folder.c_str());
        return false;
    }
    journal_ = InstallJournal();
    journal_.installFolder = folder;
    journal_.stage = JournalStage::KeepingAside;
    for (const std::wstring& name : FolderEntries(folder)) {
        if (Contains(names, name))
            journal_.keptNames.push_back(name);
        else
            journal_.stayedNames.push_back(name);
    }
    if (!WriteInstallJournal(journal_)) {
        const DWORD error = GetLastError();
        WriteLog(3, L"could not write the journal %s, %s; nothing installed", JournalPathFor(folder).c_str(),
                 WindowsErrorText(error).c_str());
        return false;
    }
    active_ = true;
    if (!journal_.keptNames.empty() && !MakeKeptFolder(folder)) {
        const DWORD error = GetLastError();
        WriteLog(3, L"could not create %s, %s; nothing installed", kept.c_str(), WindowsErrorText(error).c_str());
        PutBack();
        return false;
    }
    // The journal names only what really moved: an entry that stayed in place
    // is left, and no rollback deletes it.
    std::vector<std::wstring> moved;
    for (const std::wstring& name : journal_.keptNames) {
        if (MoveEntryAside(folder, kept, name, journal_.leftPaths)) {
            moved.push_back(name);
            WriteLog(3, L"kept aside %s%s in %s", folder.c_str(), name.c_str(), kept.c_str());
        }
    }
    journal_.keptNames = moved;
    journal_.stage = JournalStage::Unpacking;
    if (!WriteInstallJournal(journal_)) {
        const DWORD error = GetLastError();
        WriteLog(3, L"could not write the journal %s, %s; nothing installed", JournalPathFor(folder).c_str(),
                 WindowsErrorText(error).c_str());
        journal_.stage = JournalStage::KeepingAside;  // nothing unpacked yet
        PutBack();
        return false;
    }
    return true;
}

bool CEarlierInstallation::MarkUnpacked() {
    if (!active_) return true;
    journal_.stage = JournalStage::Unpacked;
    if (WriteInstallJournal(journal_)) return true;
    const DWORD error = GetLastError();
    WriteLog(3, L"could not write the journal %s, %s", JournalPathFor(journal_.installFolder).c_str(),
             WindowsErrorText(error).c_str());
    journal_.stage = JournalStage::Unpacking;
    return false;
}

bool CEarlierInstallation::PutBack() {
    if (!active_) return true;
    if (journal_.stage == JournalStage::Unpacked) {
        // A step after the unpacking failed. The journal says "unpacking"
        // again before anything new is removed: a run cut short from here on
        // is rolled back by the next one, not finished.
        journal_.stage = JournalStage::Unpacking;
        if (!WriteInstallJournal(journal_)) {
            const DWORD error = GetLastError();
            WriteLog(3, L"could not write the journal %s, %s; the new installation stays",
                     JournalPathFor(journal_.installFolder).c_str(), WindowsErrorText(error).c_str());
            journal_.stage = JournalStage::Unpacked;
            return false;
        }
    }
    active_ = false;
    return RollBack(journal_);
}

void CEarlierInstallation::RemoveKept() {
    if (!active_) return;
    active_ = false;
    RemoveKeptInstallation(journal_.installFolder);
}

bool FinishInterruptedInstallation(const std::wstring& installFolder) {
    InstallJournal journal;
    switch (ReadInstallJournal(installFolder, journal)) {
        case JournalRead::None: return true;
        case JournalRead::Unreadable:
            WriteLog(3, L"the journal %s cannot be read: nothing beside %s is rolled back or removed",
                     JournalPathFor(installFolder).c_str(), installFolder.c_str());
            return false;
        case JournalRead::Read: break;
    }
    WriteLog(3, L"found the journal %s of an installation that did not end (%s)",
             JournalPathFor(installFolder).c_str(), StageName(journal.stage));
    if (journal.stage == JournalStage::Unpacked) {
        RemoveKeptInstallation(installFolder);
        return ReadInstallJournal(installFolder, journal) == JournalRead::None;
    }
    return RollBack(journal);
}

void FinishInterruptedInstallations() {
    CKVInstallMgr manager;  // its folder without a choice: the recorded one or the updater's default
    std::vector<std::wstring> folders;
    for (const std::wstring& folder : {RecordedInstallFolder(), ProposedInstallFolder(), manager.GetInstallPath()}) {
        if (folder.empty() || Contains(folders, folder)) continue;
        folders.push_back(folder.back() == L'\\' ? folder : folder + L'\\');
    }
    for (const std::wstring& folder : folders) FinishInterruptedInstallation(folder);
}
