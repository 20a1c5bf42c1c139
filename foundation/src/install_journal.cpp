#include "foundation/install_journal.h"

#include <windows.h>

#include "foundation/folder_security.h"
#include "foundation/log.h"
#include "foundation/removal.h"
#include "foundation/text.h"
#include "foundation/whole_files.h"

namespace {

constexpr char kJournalHeader[] = "Kestrano setup journal 1";
constexpr DWORD kMaxJournalBytes = 64 * 1024;

std::wstring WithoutTrailingBackslash(const std::wstring& folder) {
    std::wstring path = folder;
    while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

const char* StageText(JournalStage stage) {
    switch (stage) {
        case JournalStage::KeepingAside: return "keeping-aside";
        case JournalStage::Unpacking: return "unpacking";
        case JournalStage::Unpacked: return "unpacked";
    }
    return "";
}

bool ParseStage(const std::string& text, JournalStage& stage) {
    for (JournalStage candidate : {JournalStage::KeepingAside, JournalStage::Unpacking, JournalStage::Unpacked}) {
        if (text == StageText(candidate)) {
            stage = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace

std::wstring JournalPathFor(const std::wstring& installFolder) {
    return WithoutTrailingBackslash(installFolder) + L".KestranoSetup-journal";
}

std::wstring KeptFolderFor(const std::wstring& installFolder) {
    return WithoutTrailingBackslash(installFolder) + L".KestranoSetup-kept\\";
}

bool IsPlainEntryName(const std::wstring& name) {
    if (name.empty() || name == L"." || name == L"..") return false;
    return name.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

bool WriteInstallJournal(const InstallJournal& journal) {
    std::string text = std::string(kJournalHeader) + "\n";
    text += "folder=" + WideToUtf8(journal.installFolder) + "\n";
    text += std::string("stage=") + StageText(journal.stage) + "\n";
    for (const std::wstring& name : journal.keptNames) text += "kept=" + WideToUtf8(name) + "\n";
    for (const std::wstring& name : journal.stayedNames) text += "stayed=" + WideToUtf8(name) + "\n";
    return ReplaceWholeFile(JournalPathFor(journal.installFolder), text);
}

bool ReadInstallJournal(const std::wstring& installFolder, InstallJournal& journal) {
    std::string text;
    // A journal someone other than the administrators owns was planted: not acted on.
    if (!ReadWholeAdministratorsFile(JournalPathFor(installFolder), kMaxJournalBytes, text)) return false;
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 3 || lines[0] != kJournalHeader) return false;
    InstallJournal read;
    const std::string folderPrefix = "folder=", stagePrefix = "stage=", keptPrefix = "kept=", stayedPrefix = "stayed=";
    if (lines[1].compare(0, folderPrefix.size(), folderPrefix) != 0) return false;
    read.installFolder = Utf8ToWide(lines[1].substr(folderPrefix.size()));
    // The journal belongs to the folder it lies beside, and to no other.
    if (CompareStringOrdinal(read.installFolder.c_str(), -1, installFolder.c_str(), -1, TRUE) != CSTR_EQUAL)
        return false;
    if (lines[2].compare(0, stagePrefix.size(), stagePrefix) != 0) return false;
    if (!ParseStage(lines[2].substr(stagePrefix.size()), read.stage)) return false;
    for (size_t i = 3; i < lines.size(); ++i) {
        const bool kept = lines[i].compare(0, keptPrefix.size(), keptPrefix) == 0;
        const bool stayed = lines[i].compare(0, stayedPrefix.size(), stayedPrefix) == 0;
        if (!kept && !stayed) return false;
        std::wstring name = Utf8ToWide(lines[i].substr(kept ? keptPrefix.size() : stayedPrefix.size()));
        if (!IsPlainEntryName(name)) return false;
        (kept ? read.keptNames : read.stayedNames).push_back(name);
    }
    journal = read;
    return true;
}

bool DeleteInstallJournal(const std::wstring& installFolder) {
    return DeleteFileW(JournalPathFor(installFolder).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
}

void RemoveKeptInstallation(const std::wstring& installFolder) {
    const std::wstring kept = KeptFolderFor(installFolder);
    if (GetFileAttributesW(kept.c_str()) != INVALID_FILE_ATTRIBUTES) {
        CrtRecurseRemoveDirectory(kept.c_str(), kRemoveFilesAndFolders);
        if (GetFileAttributesW(kept.c_str()) != INVALID_FILE_ATTRIBUTES) {
            WriteLog(3, L"could not remove all of the earlier installation kept aside in %s; the next run removes the rest",
                     kept.c_str());
            return;
        }
        WriteLog(3, L"removed the earlier installation kept aside in %s", kept.c_str());
    }
    DeleteInstallJournal(installFolder);
}
