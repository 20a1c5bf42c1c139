#include "foundation/folder_answer.h"

#include <cwchar>

namespace {

std::string BytesOf(const std::wstring& text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (wchar_t c : text) {
        const unsigned value = static_cast<unsigned>(c) & 0xFFFFu;
        bytes.push_back(static_cast<char>(value & 0xFF));
        bytes.push_back(static_cast<char>(value >> 8));
    }
    return bytes;
}

bool IsDriveLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool IsForbiddenInName(wchar_t c) { return c < 0x20 || c == 0x7F || std::wcschr(L"<>:\"/|?*", c) != nullptr; }

}  // namespace

std::string EncodeChosenFolder(const std::wstring& folder) { return BytesOf(kFolderAnswerChosenTag + folder); }

std::string EncodeCancelled() { return BytesOf(kFolderAnswerCancelled); }

bool IsPlainDrivePath(const std::wstring& folder) {
    if (folder.size() < 3 || folder.size() > kFolderAnswerMaxFolder) return false;
    if (!IsDriveLetter(folder[0]) || folder[1] != L':' || folder[2] != L'\\') return false;
    // The names after the root; one trailing backslash ends the last.
    size_t start = 3;
    while (start < folder.size()) {
        size_t end = folder.find(L'\\', start);
        if (end == std::wstring::npos) end = folder.size();
        const std::wstring name = folder.substr(start, end - start);
        if (name.empty() || name == L"." || name == L"..") return false;
        for (wchar_t c : name) {
            if (IsForbiddenInName(c)) return false;
        }
        start = end + 1;
    }
    return true;
}

FolderAnswer ParseFolderAnswer(const std::string& bytes) {
    FolderAnswer answer;
    if (bytes.empty() || bytes.size() > kFolderAnswerMaxBytes || bytes.size() % 2 != 0) return answer;
    std::wstring text;
    text.reserve(bytes.size() / 2);
    for (size_t at = 0; at < bytes.size(); at += 2) {
        const wchar_t c = static_cast<wchar_t>(static_cast<unsigned char>(bytes[at]) |
                                               (static_cast<unsigned char>(bytes[at + 1]) << 8));
        if (c == L'\0') return answer;
        text += c;
    }
    if (text == kFolderAnswerCancelled) {
        answer.kind = FolderAnswerKind::Cancelled;
        return answer;
    }
    const std::wstring tag = kFolderAnswerChosenTag;
    if (text.compare(0, tag.size(), tag) != 0) return answer;
    std::wstring folder = text.substr(tag.size());
    if (!IsPlainDrivePath(folder)) return answer;
    answer.kind = FolderAnswerKind::Chosen;
    answer.folder = std::move(folder);
    return answer;
}
