#include "foundation/installed_files.h"

#include <windows.h>

#include "foundation/file_names.h"
#include "foundation/handles.h"

namespace {

constexpr size_t kLongestListedPath = 32000;
constexpr DWORD kLargestList = 64 * 1024 * 1024;

bool IsSafePart(const std::wstring& part) {
    if (part.empty() || part == L"." || part == L"..") return false;
    if (part.back() == L'.' || part.back() == L' ') return false;
    for (wchar_t c : part) {
        if (c < 32 || wcschr(L"<>:\"/|?*", c)) return false;
    }
    return !IsDosDeviceName(part);
}

std::string Utf8Of(const std::wstring& text) {
    if (text.empty()) return std::string();
    int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &utf8[0], size, nullptr, nullptr);
    return utf8;
}

std::wstring WideOf(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), static_cast<int>(utf8.size()), &wide[0], size);
    return wide;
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
        const DWORD attributes = found.dwFileAttributes;
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            IsVersionFolderName(found.cFileName))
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
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > kLargestList) return false;
    std::string text(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!text.empty() && (!ReadFile(file.Get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) ||
                          read != text.size()))
        return false;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        ListedPath entry;
        if (ParseListLine(WideOf(line), entry)) {
            entries.push_back(entry);
        } else if (refused) {
            ++*refused;
        }
    }
    return true;
}

bool WriteInstalledFilesList(const std::wstring& path, const std::vector<ListedPath>& entries) {
    std::string text = "# Installed by Kestrano Setup; the uninstaller removes these and leaves other files.\r\n";
    for (const ListedPath& entry : entries) text += Utf8Of(ListLineOf(entry)) + "\r\n";
    const std::wstring temporary = path + L".new";
    {
        UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) return false;
        DWORD written = 0;
        if (!WriteFile(file.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) ||
            written != text.size() || !FlushFileBuffers(file.Get())) {
            file.Reset();
            DeleteFileW(temporary.c_str());
            return false;
        }
    }
    if (MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    DeleteFileW(temporary.c_str());
    return false;
}
