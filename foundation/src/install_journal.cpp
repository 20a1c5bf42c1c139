#include "foundation/install_journal.h"

#include <windows.h>

#include <cstring>
#include <cwctype>

#include "foundation/file_handles.h"
#include "foundation/checked_folder.h"
#include "foundation/folder_security.h"
#include "foundation/kept_removal.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/protected_folders.h"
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

std::wstring WithoutLongPrefix(const std::wstring& path) {
    return path.compare(0, 4, L"\\\\?\\") == 0 ? path.substr(4) : path;
}

// The journal's own name beside the install folder's ("Kestrano" gives
// "Kestrano.KestranoSetup-journal").
std::wstring JournalNameFor(const std::wstring& installName) {
    const std::wstring path = JournalPathFor(installName);
    return path.substr(path.find_last_of(L'\\') + 1);
}

// The folder a journal's folder line names, made from its text alone (never
// opened: a network name would have the system account authenticate to its
// server): a drive path made full as "\\?\C:\...", without a trailing
// separator. Empty for anything else: a network or device path, a relative one.
std::wstring FolderNamedByLine(const std::wstring& text) {
    if (text.empty() || IsNetworkOrDevicePath(text.c_str())) return std::wstring();
    const std::wstring path = WithoutLongPrefix(text);
    if (path.size() < 3 || !iswalpha(path[0]) || path[1] != L':' || (path[2] != L'\\' && path[2] != L'/'))
        return std::wstring();
    // Made full from the text only: "." and ".." steps and "/" as Windows reads them.
    std::wstring full(path.size() + MAX_PATH, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), &full[0], nullptr);
    if (length == 0 || length >= full.size()) return std::wstring();
    full.resize(length);
    return L"\\\\?\\" + WithoutTrailingBackslash(full);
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
    std::wstring installName;
    const CheckedFolder holder = OpenFolderHoldingInstallFolder(
        journal.installFolder, FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE, &installName);
    if (!holder) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    // The folder as it really is: what the next run compares the line with.
    const std::wstring folder = WithoutLongPrefix(holder.PathOf(installName)) + L"\\";
    std::string text = std::string(kJournalHeader) + "\n";
    text += "folder=" + WideToUtf8(folder) + "\n";
    text += std::string("stage=") + StageText(journal.stage) + "\n";
    for (const std::wstring& name : journal.keptNames) text += "kept=" + WideToUtf8(name) + "\n";
    for (const std::wstring& name : journal.stayedNames) text += "stayed=" + WideToUtf8(name) + "\n";
    for (const std::wstring& path : journal.leftPaths) text += "left=" + WideToUtf8(path) + "\n";
    // What could not be read back is not written: a journal the next run
    // would refuse is no journal at all.
    bool readable = text.size() <= kMaxJournalBytes && SurvivesUtf8(folder);
    for (const auto* names : {&journal.keptNames, &journal.stayedNames, &journal.leftPaths})
        for (const std::wstring& name : *names) readable = readable && SurvivesUtf8(name);
    if (!readable) {
        WriteLog(3, L"the journal of %s is not written: over %u bytes, or a name that cannot be read back",
                 journal.installFolder.c_str(), static_cast<unsigned>(kMaxJournalBytes));
        SetLastError(ERROR_INVALID_DATA);
        return false;
    }
    std::vector<BYTE> descriptor;
    if (!BuildAdminOnlyFileDescriptor(descriptor)) return false;
    return ReplaceWholeFileIn(holder, JournalNameFor(installName), text, descriptor.data());
}

JournalRead ReadInstallJournal(const std::wstring& installFolder, InstallJournal& journal) {
    const std::wstring path = JournalPathFor(installFolder);
    auto refuse = [&](const wchar_t* why) {
        WriteLog(3, L"the journal %s cannot be read (%s): not acted on", path.c_str(), why);
        return JournalRead::Unreadable;
    };
    auto distrust = [&](const wchar_t* why) {
        WriteLog(3, L"the journal %s is not trusted (%s): not acted on", path.c_str(), why);
        return JournalRead::NotTrusted;
    };
    std::wstring installName;
    const CheckedFolder holder = OpenFolderHoldingInstallFolder(installFolder, 0, &installName);
    if (!holder) {
        if (holder.Refusal() == FolderRefusal::Missing) return JournalRead::None;
        return refuse(L"the folder that holds it cannot be opened");
    }
    std::string text;
    switch (ReadAdminOnlyFileIn(holder, JournalNameFor(installName), kMaxJournalBytes, text)) {
        case AdminFileRead::Missing: return JournalRead::None;
        case AdminFileRead::NotAdminOnly:
            return distrust(L"not a plain file that only administrators can change: a link, a folder, a second "
                            L"name, or an access list or owner that lets others change it");
        case AdminFileRead::TooLarge: return refuse(L"over 64 KiB");
        case AdminFileRead::Failed: {
            const std::wstring why = L"it could not be opened or read, " + WindowsErrorText(GetLastError());
            return refuse(why.c_str());
        }
        case AdminFileRead::Read: break;
    }
    std::vector<std::string> lines = SplitLines(text);
    if (lines.size() < 3 || lines[0] != kJournalHeader) return refuse(L"no journal header");
    InstallJournal read;
    const std::string folderPrefix = "folder=", stagePrefix = "stage=";
    if (lines[1].compare(0, folderPrefix.size(), folderPrefix) != 0) return refuse(L"no folder line");
    // The journal belongs to the folder it lies beside, and to no other: the
    // line is compared as text with where that folder really is.
    const std::wstring named = FolderNamedByLine(Utf8ToWide(lines[1].substr(folderPrefix.size())));
    if (named.empty()) return distrust(L"it names no folder on a drive");
    if (!SamePath(named, holder.PathOf(installName))) return distrust(L"it names another folder");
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

bool RemoveUntrustedJournal(const std::wstring& installFolder) {
    std::wstring installName;
    const CheckedFolder holder = OpenFolderHoldingInstallFolder(installFolder, 0, &installName);
    if (!holder) return false;
    const std::wstring name = JournalNameFor(installName);
    UniqueHandle look = OpenChildWithoutFollowing(holder.Handle(), name, FILE_READ_ATTRIBUTES);
    if (!look) return GetLastError() == ERROR_FILE_NOT_FOUND;
    const DWORD attributes = AttributesOfHandle(look.Get());
    look.Reset();
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    // A link goes as a link, a folder with what is in it (never followed).
    RemoveListedEntryOf(holder, FolderEntry{name, attributes}, kRemoveFilesAndFolders);
    look = OpenChildWithoutFollowing(holder.Handle(), name, FILE_READ_ATTRIBUTES);
    return !look && GetLastError() == ERROR_FILE_NOT_FOUND;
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
