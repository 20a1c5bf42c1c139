#include "foundation/install_journal.h"

#include <windows.h>

#include <cstring>

#include "foundation/file_handles.h"
#include "foundation/checked_folder.h"
#include "foundation/folder_security.h"
#include "foundation/kept_removal.h"
#include "foundation/log.h"
#include "foundation/removal.h"
#include "foundation/text.h"
#include "foundation/whole_files.h"

namespace {

constexpr char kJournalHeader[] = "Kestrano setup journal 1";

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
        case JournalStage::PuttingBack: return "putting-back";
    }
    return "";
}

bool ParseStage(const std::string& text, JournalStage& stage) {
    for (JournalStage candidate : {JournalStage::KeepingAside, JournalStage::Unpacking, JournalStage::Unpacked,
                                   JournalStage::PuttingBack}) {
        if (text == StageText(candidate)) {
            stage = candidate;
            return true;
        }
    }
    return false;
}

// Where a folder really is ("\\?\C:\Program Files\Kestrano"), whatever the
// spelling it was given in (8.3 names, doubled separators, "\\?\"): the
// folder's own final path, or its parent's with its name when it is missing
// (a rollback that found it gone). Empty when neither can be learnt.
std::wstring FinalFolderPath(const std::wstring& folder) {
    const std::wstring path = WithoutTrailingBackslash(LongFormOf(WithoutTrailingBackslash(folder)));
    UniqueHandle opened = OpenWithoutFollowing(path, FILE_READ_ATTRIBUTES);
    if (opened) return FinalPathOfHandle(opened.Get());
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos || slash + 1 >= path.size()) return std::wstring();
    UniqueHandle parent = OpenWithoutFollowing(path.substr(0, slash), FILE_READ_ATTRIBUTES);
    if (!parent) return std::wstring();
    const std::wstring parentPath = FinalPathOfHandle(parent.Get());
    if (parentPath.empty()) return std::wstring();
    return WithoutTrailingBackslash(parentPath) + L"\\" + path.substr(slash + 1);
}

bool SameFolderInPlace(const std::wstring& a, const std::wstring& b) {
    const std::wstring left = FinalFolderPath(a), right = FinalFolderPath(b);
    return !left.empty() && SamePath(left, right);
}

// True when the name reads back from the journal's UTF-8 as it is.
bool SurvivesUtf8(const std::wstring& name) {
    return Utf8ToWide(WideToUtf8(name)) == name;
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

bool IsPlainRelativePath(const std::wstring& path) {
    size_t start = 0;
    for (;;) {
        const size_t end = path.find(L'\\', start);
        if (!IsPlainEntryName(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start)))
            return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

bool WriteInstallJournal(const InstallJournal& journal) {
    std::string text = std::string(kJournalHeader) + "\n";
    text += "folder=" + WideToUtf8(journal.installFolder) + "\n";
    text += std::string("stage=") + StageText(journal.stage) + "\n";
    for (const std::wstring& name : journal.keptNames) text += "kept=" + WideToUtf8(name) + "\n";
    for (const std::wstring& name : journal.stayedNames) text += "stayed=" + WideToUtf8(name) + "\n";
    for (const std::wstring& path : journal.leftPaths) text += "left=" + WideToUtf8(path) + "\n";
    // What could not be read back is not written: a journal the next run
    // would refuse is no journal at all.
    bool readable = text.size() <= kMaxJournalBytes && SurvivesUtf8(journal.installFolder);
    for (const auto* names : {&journal.keptNames, &journal.stayedNames, &journal.leftPaths})
        for (const std::wstring& name : *names) readable = readable && SurvivesUtf8(name);
    if (!readable) {
        WriteLog(3, L"the journal of %s is not written: over %u bytes, or a name that cannot be read back",
                 journal.installFolder.c_str(), static_cast<unsigned>(kMaxJournalBytes));
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    return ReplaceWholeFile(JournalPathFor(journal.installFolder), text);
}

JournalRead ReadInstallJournal(const std::wstring& installFolder, InstallJournal& journal) {
    const std::wstring path = JournalPathFor(installFolder);
    if (GetFileAttributesW(LongFormOf(path).c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return JournalRead::None;
    }
    auto refuse = [&](const wchar_t* why) {
        WriteLog(3, L"the journal %s cannot be read (%s): not acted on", path.c_str(), why);
        return JournalRead::Unreadable;
    };
    std::string text;
    // A journal someone other than the administrators owns was planted: not acted on.
    if (!ReadWholeAdministratorsFile(path, kMaxJournalBytes, text))
        return refuse(L"not a plain file of at most 64 KiB that the administrators own");
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 3 || lines[0] != kJournalHeader) return refuse(L"no journal header");
    InstallJournal read;
    const std::string folderPrefix = "folder=", stagePrefix = "stage=";
    if (lines[1].compare(0, folderPrefix.size(), folderPrefix) != 0) return refuse(L"no folder line");
    read.installFolder = Utf8ToWide(lines[1].substr(folderPrefix.size()));
    // The journal belongs to the folder it lies beside, and to no other.
    if (!SameFolderInPlace(read.installFolder, installFolder)) return refuse(L"it names another folder");
    read.installFolder = installFolder;
    if (lines[2].compare(0, stagePrefix.size(), stagePrefix) != 0) return refuse(L"no stage line");
    if (!ParseStage(lines[2].substr(stagePrefix.size()), read.stage)) return refuse(L"an unknown stage");
    const struct {
        const char* prefix;
        std::vector<std::wstring>* names;
        bool (*plain)(const std::wstring&);
    } kinds[] = {{"kept=", &read.keptNames, IsPlainEntryName},
                 {"stayed=", &read.stayedNames, IsPlainEntryName},
                 {"left=", &read.leftPaths, IsPlainRelativePath}};
    for (size_t i = 3; i < lines.size(); ++i) {
        bool known = false;
        for (const auto& kind : kinds) {
            const size_t length = strlen(kind.prefix);
            if (lines[i].compare(0, length, kind.prefix) != 0) continue;
            std::wstring name = Utf8ToWide(lines[i].substr(length));
            if (!kind.plain(name)) return refuse(L"a name that is no plain entry of the folder");
            kind.names->push_back(name);
            known = true;
        }
        if (!known) return refuse(L"an unknown line");
    }
    journal = read;
    return JournalRead::Read;
}

CheckedFolder OpenFolderHoldingInstallFolder(const std::wstring& installFolder, DWORD access, std::wstring* name) {
    const std::wstring folder = WithoutTrailingBackslash(installFolder);
    const size_t slash = folder.find_last_of(L'\\');
    if (slash == std::wstring::npos) return CheckedFolder();
    if (name) *name = folder.substr(slash + 1);
    return CheckedFolder::Open(slash == 2 ? folder.substr(0, 3) : folder.substr(0, slash), access);
}

bool DeleteInstallJournal(const std::wstring& installFolder) {
    std::wstring name;
    CheckedFolder holder = OpenFolderHoldingInstallFolder(installFolder, 0, &name);
    return holder && DeleteInstallJournalIn(holder, name);
}

void RemoveKeptInstallation(const std::wstring& installFolder) {
    std::wstring name;
    CheckedFolder holder = OpenFolderHoldingInstallFolder(installFolder, 0, &name);
    if (!holder) return;
    // A program of the earlier installation started just before it was kept
    // aside (its uninstaller, which the lock then refuses) holds its file for
    // a moment more: a few tries before it is left to the next run.
    constexpr DWORD kHeldFileLimitMs = 5000;
    constexpr DWORD kRetryMs = 250;
    for (DWORD waited = 0; !RemoveKeptInstallationIn(holder, name, waited >= kHeldFileLimitMs); waited += kRetryMs) {
        if (waited >= kHeldFileLimitMs) return;
        Sleep(kRetryMs);
    }
}
