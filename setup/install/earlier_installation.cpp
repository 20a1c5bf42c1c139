#include "earlier_installation.h"

#include <windows.h>

#include <algorithm>

#include "foundation/log.h"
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

const wchar_t* StageName(JournalStage stage) {
    switch (stage) {
        case JournalStage::KeepingAside: return L"keeping aside";
        case JournalStage::Unpacking: return L"unpacking";
        case JournalStage::Unpacked: return L"unpacked";
    }
    return L"";
}

// Every path acted on is the install folder or the kept folder followed by a
// plain name the journal holds or a listing shows; neither folder may be a
// link, so nothing outside them is moved or deleted.
bool RollBack(const InstallJournal& journal) {
    const std::wstring folder = journal.installFolder;
    const std::wstring kept = KeptFolderFor(folder);
    const bool folderExists = GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES;
    const bool keptExists = GetFileAttributesW(kept.c_str()) != INVALID_FILE_ATTRIBUTES;
    if ((folderExists && !IsPlainFolder(folder)) || (keptExists && !IsPlainFolder(kept))) {
        WriteLog(3, L"not rolling back %s: it or %s is not a plain folder", folder.c_str(), kept.c_str());
        return false;
    }
    if (journal.stage != JournalStage::KeepingAside && folderExists) {
        for (const std::wstring& name : FolderEntries(folder)) {
            if (Contains(journal.stayedNames, name)) continue;
            WriteLog(3, L"removing %s%s of the installation that did not complete", folder.c_str(), name.c_str());
            RemoveEntry(folder + name);
        }
    }
    bool restored = true;
    if (keptExists) {
        for (const std::wstring& name : journal.keptNames) restored = MoveEntryBack(kept + name, folder + name) && restored;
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
    return KeepAside(names, false);
}

bool CEarlierInstallation::KeepAsideEverything() {
    return KeepAside({}, true);
}

bool CEarlierInstallation::KeepAside(const std::vector<std::wstring>& names, bool everything) {
    const std::wstring& folder = journal_.installFolder;
    FinishInterruptedInstallation(folder);
    if (ReadInstallJournal(folder, journal_)) {
        WriteLog(3, L"an earlier installation is still aside in %s; nothing installed", KeptFolderFor(folder).c_str());
        return false;
    }
    journal_.installFolder = folder;
    const std::wstring kept = KeptFolderFor(folder);
    if (GetFileAttributesW(kept.c_str()) != INVALID_FILE_ATTRIBUTES) {
        // Left without a journal: nothing of it can be put back any more.
        WriteLog(3, L"removing %s, left by an earlier run without its journal", kept.c_str());
        RemoveEntry(kept);
    }
    CreateFolderPath(folder.c_str());
    if (!IsPlainFolder(folder)) {
        WriteLog(3, L"the install folder %s is not a plain folder; nothing installed", folder.c_str());
        return false;
    }
    journal_.stage = JournalStage::KeepingAside;
    journal_.keptNames.clear();
    journal_.stayedNames.clear();
    for (const std::wstring& name : FolderEntries(folder)) {
        if (everything || Contains(names, name))
            journal_.keptNames.push_back(name);
        else
            journal_.stayedNames.push_back(name);
    }
    if (!WriteInstallJournal(journal_)) {
        WriteLog(3, L"could not write the journal %s, error %lu; nothing installed", JournalPathFor(folder).c_str(),
                 GetLastError());
        return false;
    }
    active_ = true;
    if (!journal_.keptNames.empty() && !CreateDirectoryW(kept.c_str(), nullptr)) {
        WriteLog(3, L"could not create %s, error %lu; nothing installed", kept.c_str(), GetLastError());
        PutBack();
        return false;
    }
    for (const std::wstring& name : journal_.keptNames) {
        MoveEntryAside(folder + name, kept + name);
        WriteLog(3, L"kept aside %s%s in %s", folder.c_str(), name.c_str(), kept.c_str());
    }
    journal_.stage = JournalStage::Unpacking;
    if (!WriteInstallJournal(journal_)) {
        WriteLog(3, L"could not write the journal %s, error %lu; nothing installed", JournalPathFor(folder).c_str(),
                 GetLastError());
        journal_.stage = JournalStage::KeepingAside;  // nothing unpacked yet
        PutBack();
        return false;
    }
    return true;
}

void CEarlierInstallation::MarkUnpacked() {
    if (!active_) return;
    journal_.stage = JournalStage::Unpacked;
    if (!WriteInstallJournal(journal_))
        WriteLog(3, L"could not write the journal %s, error %lu", JournalPathFor(journal_.installFolder).c_str(),
                 GetLastError());
}

void CEarlierInstallation::PutBack() {
    if (!active_) return;
    active_ = false;
    RollBack(journal_);
}

void CEarlierInstallation::RemoveKept() {
    if (!active_) return;
    active_ = false;
    RemoveKeptInstallation(journal_.installFolder);
}

void FinishInterruptedInstallation(const std::wstring& installFolder) {
    InstallJournal journal;
    if (!ReadInstallJournal(installFolder, journal)) return;
    WriteLog(3, L"found the journal %s of an installation that did not end (%s)",
             JournalPathFor(installFolder).c_str(), StageName(journal.stage));
    if (journal.stage == JournalStage::Unpacked)
        RemoveKeptInstallation(installFolder);
    else
        RollBack(journal);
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
