#include "foundation/install_journal.h"

#include <windows.h>

#include "foundation/handles.h"
#include "foundation/text.h"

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

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
    // A new file only: whatever stands at the temporary name (a link, a
    // planted file) is deleted first, never opened.
    DeleteFileW(path.c_str());
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    DWORD written = 0;
    if (!WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return false;
    return FlushFileBuffers(file.Get()) != FALSE;
}

bool ReadSmallPlainFile(const std::wstring& path, std::string& bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info)) return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow > kMaxJournalBytes) return false;
    bytes.resize(info.nFileSizeLow);
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.Get(), &bytes[0], info.nFileSizeLow, &read, nullptr) || read != bytes.size()))
        return false;
    return true;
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
    const std::wstring path = JournalPathFor(journal.installFolder);
    const std::wstring fresh = path + L".new";
    if (!WriteWholeFile(fresh, text)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    if (!MoveFileExW(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    return true;
}

bool ReadInstallJournal(const std::wstring& installFolder, InstallJournal& journal) {
    std::string text;
    if (!ReadSmallPlainFile(JournalPathFor(installFolder), text)) return false;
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
