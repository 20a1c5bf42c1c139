#include "foundation/installed_files.h"

#include <windows.h>

#include "foundation/file_handles.h"
#include "foundation/file_names.h"
#include "foundation/handles.h"
#include "foundation/text.h"
#include "foundation/whole_files.h"

namespace {

constexpr size_t kLongestListedPath = 32000;
constexpr size_t kLargestList = 64 * 1024 * 1024;

bool IsSafePart(const std::wstring& part) {
    if (part.empty() || part == L"." || part == L"..") return false;
    if (part.back() == L'.' || part.back() == L' ') return false;
    for (wchar_t c : part) {
        if (c < 32 || wcschr(L"<>:\"/|?*", c)) return false;
    }
    return !IsDosDeviceName(part);
}

}  // namespace

bool PathNameLess::operator()(const std::wstring& a, const std::wstring& b) const {
    return CompareStringOrdinal(a.c_str(), static_cast<int>(a.size()), b.c_str(), static_cast<int>(b.size()), TRUE) ==
           CSTR_LESS_THAN;
}

bool IsSafeRelativePath(const std::wstring& path) {
    if (path.empty() || path.size() > kLongestListedPath) return false;
    size_t start = 0;
    for (;;) {
        size_t end = path.find(L'\\', start);
        if (!IsSafePart(path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start))) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

bool IsVersionFolderName(const std::wstring& name) {
    int dots = 0;
    bool digitBefore = false;
    for (wchar_t c : name) {
        if (c == L'.') {
            if (!digitBefore) return false;
            ++dots;
            digitBefore = false;
        } else if (c >= L'0' && c <= L'9') {
            digitBefore = true;
        } else {
            return false;
        }
    }
    return dots == 3 && digitBefore;
}

std::vector<std::wstring> VersionFoldersIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    FindHandle search(FindFirstFileW((folder + L"*").c_str(), &found));
    if (!search.Valid()) return names;
    do {
        if (IsRealFolderAttributes(found.dwFileAttributes) && IsVersionFolderName(found.cFileName))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search.Get(), &found));
    return names;
}

std::wstring ListLineOf(const ListedPath& entry) {
    switch (entry.kind) {
        case ListedKind::Folder: return entry.path + L"\\";
        case ListedKind::FolderTree: return entry.path + L"\\*";
        default: return entry.path;
    }
}

bool ParseListLine(const std::wstring& line, ListedPath& entry) {
    std::wstring path = line;
    entry.kind = ListedKind::File;
    if (path.size() >= 2 && path.compare(path.size() - 2, 2, L"\\*") == 0) {
        path.resize(path.size() - 2);
        entry.kind = ListedKind::FolderTree;
    } else if (!path.empty() && path.back() == L'\\') {
        path.pop_back();
        entry.kind = ListedKind::Folder;
    }
    if (!IsSafeRelativePath(path)) return false;
    entry.path = path;
    return true;
}

bool ReadInstalledFilesList(const std::wstring& path, std::vector<ListedPath>& entries, size_t* refused) {
    entries.clear();
    if (refused) *refused = 0;
    std::string text;
    if (!ReadWholePlainFile(path, kLargestList, text)) return false;
    for (const std::string& line : SplitLines(text)) {
        if (line.empty() || line[0] == '#') continue;
        ListedPath entry;
        if (ParseListLine(Utf8ToWide(line), entry)) {
            entries.push_back(entry);
        } else if (refused) {
            ++*refused;
        }
    }
    return true;
}

bool WriteInstalledFilesList(const std::wstring& path, const std::vector<ListedPath>& entries) {
    std::string text = "# Installed by Kestrano Setup; the uninstaller removes these and leaves other files.\r\n";
    for (const ListedPath& entry : entries) text += WideToUtf8(ListLineOf(entry)) + "\r\n";
    return ReplaceWholeFile(path, text);
}
