#include "earlier_installation.h"

#include <windows.h>

#include <algorithm>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "install_folder.h"
#include "install_target.h"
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

// The folder that holds the install folder (opened once and checked), and
// the names the install folder and the kept folder have in it: everything
// moved, made or removed beside or in the install folder is reached through
// this folder's handle.
struct InstallPlaces {
    CheckedFolder holder;
    std::wstring installName;
    std::wstring keptName;

    explicit InstallPlaces(const std::wstring& installFolder) {
        holder = OpenFolderHoldingInstallFolder(installFolder, FILE_ADD_SUBDIRECTORY | FILE_ADD_FILE | FILE_DELETE_CHILD,
                                                &installName);
        std::wstring kept = KeptFolderFor(installFolder);
        kept.pop_back();
        keptName = kept.substr(kept.find_last_of(L'\\') + 1);
    }
    DWORD InstallAttributes() const { return EntryAttributesOf(holder, installName); }
    DWORD KeptAttributes() const { return EntryAttributesOf(holder, keptName); }
    CheckedFolder OpenInstall() const { return holder.OpenChild(installName, kKeptFolderAccess); }
    CheckedFolder OpenKept() const { return holder.OpenChild(keptName, kKeptFolderAccess); }
};

// The install folder made again for a put-back, by handle.
void MakeInstallFolderAgain(const std::wstring& folder) {
    InstallTarget again;
    again.Prepare(folder, IsUsersOwnInstallFolder(folder));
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
    const std::wstring keptPath = KeptFolderFor(folder);
    const InstallPlaces places(folder);
    if (!places.holder) {
        WriteLog(3, L"not rolling back %s: the folder that holds it cannot be opened", folder.c_str());
        return false;
    }
    if (IsLinkAttributes(places.InstallAttributes())) {
        WriteLog(3, L"not rolling back %s: it is a link", folder.c_str());
        return false;
    }
    if (IsLinkAttributes(places.KeptAttributes())) {
        WriteLog(3, L"removing %s: a link, not the earlier installation (removed as a link)", keptPath.c_str());
        RemoveEntryOf(places.holder, places.keptName);
    }
    CheckedFolder kept = places.OpenKept();
    if (journal.stage == JournalStage::Unpacking) {
        RemoveUnpackedEntries(places.OpenInstall(), journal.stayedNames, journal.leftPaths);
        journal.stage = JournalStage::PuttingBack;
        if (!WriteInstallJournal(journal)) {
            const DWORD error = GetLastError();
            WriteLog(3, L"could not write the journal %s, %s; the earlier installation stays in %s for the "
                        L"next run", JournalPathFor(folder).c_str(), WindowsErrorText(error).c_str(), keptPath.c_str());
            return false;
        }
    }
    // Only once nothing was unpacked does an entry still in place win over its kept copy.
    const bool replace = journal.stage != JournalStage::KeepingAside;
    bool restored = true;
    if (kept) {
        CheckedFolder install = places.OpenInstall();
        if (!install && places.InstallAttributes() == INVALID_FILE_ATTRIBUTES) {
            WriteLog(3, L"making the install folder %s again to put the earlier installation back", folder.c_str());
            MakeInstallFolderAgain(folder);
            install = places.OpenInstall();
        }
        if (!install) {
            WriteLog(3, L"the install folder %s cannot be opened; the earlier installation stays in %s", folder.c_str(),
                     keptPath.c_str());
            return false;
        }
        for (const std::wstring& name : journal.keptNames)
            restored = MoveEntryBack(kept, install, name, replace) && restored;
    }
    if (!restored) {
        WriteLog(3, L"the earlier installation is partly still in %s; the next run puts the rest back", keptPath.c_str());
        return false;
    }
    if (kept) {
        kept.Close();
        RemoveEntryOf(places.holder, places.keptName);
    }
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
    const std::wstring keptPath = KeptFolderFor(folder);
    // A new install folder is made first, with every folder above it.
    if (!InstallPlaces(folder).holder) MakeInstallFolderAgain(folder);
    const InstallPlaces places(folder);
    if (!places.holder) {
        WriteLog(3, L"the folder that holds %s cannot be opened; nothing installed", folder.c_str());
        return false;
    }
    const DWORD keptAttributes = places.KeptAttributes();
    if (keptAttributes != INVALID_FILE_ATTRIBUTES) {
        // Left without a journal: nothing of it can be put back any more.
        WriteLog(3, L"removing %s, left by an earlier run without its journal%s", keptPath.c_str(),
                 IsLinkAttributes(keptAttributes) ? L" (a link, removed as a link)" : L"");
        RemoveEntryOf(places.holder, places.keptName);
    }
    if (places.InstallAttributes() == INVALID_FILE_ATTRIBUTES) MakeInstallFolderAgain(folder);
    const CheckedFolder install = places.OpenInstall();
    if (!install) {
        WriteLog(3, L"the install folder %s is not a plain folder; nothing installed", folder.c_str());
        return false;
    }
    journal_ = InstallJournal();
    journal_.installFolder = folder;
    journal_.stage = JournalStage::KeepingAside;
    for (const std::wstring& name : FolderEntries(install)) {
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
    CheckedFolder kept;
    if (!journal_.keptNames.empty()) {
        kept = CreateAdminOnlyFolder(places.holder, places.keptName, kKeptFolderAccess);
        if (!kept) {
            const DWORD error = GetLastError();
            WriteLog(3, L"could not create %s, %s; nothing installed", keptPath.c_str(), WindowsErrorText(error).c_str());
            PutBack();
            return false;
        }
    }
    // The journal names only what really moved: an entry that stayed in place
    // is left, and no rollback deletes it.
    std::vector<std::wstring> moved;
    for (const std::wstring& name : journal_.keptNames) {
        if (MoveEntryAside(install, kept, name, name, journal_.leftPaths)) {
            moved.push_back(name);
            WriteLog(3, L"kept aside %s%s in %s", folder.c_str(), name.c_str(), keptPath.c_str());
        }
    }
    journal_.keptNames = moved;
    journal_.stage = JournalStage::Unpacking;
    if (!WriteInstallJournal(journal_)) {
        const DWORD error = GetLastError();
        WriteLog(3, L"could not write the journal %s, %s; nothing installed", JournalPathFor(folder).c_str(),
                 WindowsErrorText(error).c_str());
        journal_.stage = JournalStage::KeepingAside;  // nothing unpacked yet
        kept.Close();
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
        case JournalRead::NotTrusted:
            // No run of ours wrote it for this folder: what it says is never
            // acted on, and it goes so that no installation waits for it.
            if (!RemoveUntrustedJournal(installFolder)) {
                WriteLog(3, L"could not remove %s, which no installation of this folder wrote; nothing beside %s is "
                            L"rolled back or removed",
                         JournalPathFor(installFolder).c_str(), installFolder.c_str());
                return false;
            }
            WriteLog(3, L"removed %s, which no installation of this folder wrote; nothing in it was acted on",
                     JournalPathFor(installFolder).c_str());
            return true;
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
