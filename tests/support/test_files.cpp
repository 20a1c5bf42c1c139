#include "test_files.h"

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/removal.h"
#include "folder_links.h"

#include <windows.h>

#include "foundation/handles.h"

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    DWORD written = 0;
    return WriteFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool WriteText(const std::wstring& path, const std::string& text) {
    return WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> ReadBytes(const std::wstring& path) {
    std::vector<uint8_t> bytes;
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return bytes;
    uint8_t chunk[65536];
    DWORD read = 0;
    while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) bytes.insert(bytes.end(), chunk, chunk + read);
    return bytes;
}

std::vector<std::string> ReadLines(const std::wstring& path) {
    std::vector<std::string> lines;
    std::string line;
    for (uint8_t byte : ReadBytes(path)) {
        if (byte == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (byte != '\r') {
            line += static_cast<char>(byte);
        }
    }
    if (!line.empty()) lines.push_back(line);
    return lines;
}

bool FileExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}


namespace {

// The folder above the last name of a path, and that name.
bool SplitLastName(const std::wstring& path, std::wstring& parent, std::wstring& name) {
    std::wstring whole = LongFormOf(path);
    while (whole.size() > 3 && (whole.back() == L'\\' || whole.back() == L'/')) whole.pop_back();
    const size_t slash = whole.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= whole.size()) return false;
    parent = whole.substr(0, slash == 2 ? 3 : slash);
    name = whole.substr(slash + 1);
    return true;
}

}  // namespace

namespace {

// Wine cannot remove a folder link as a link (the programs leave one, logged):
// a test's own links go first, by the host's "rm", so that what a test made
// is removed whole.
void RemoveLinksBelowUnderWine(const std::wstring& folder, int depth) {
    if (!GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") || depth > 64) return;
    const DWORD attributes = GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        RemoveFolderLink(folder);
        return;
    }
    WIN32_FIND_DATAW found{};
    HANDLE search = FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::wstring name = found.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = folder + L"\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) RemoveFolderLink(child);
            else RemoveFileLink(child);
        } else if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            RemoveLinksBelowUnderWine(child, depth + 1);
        }
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

}  // namespace

int RemoveFolderAt(const std::wstring& path, int mode) {
    if (mode == 0) RemoveLinksBelowUnderWine(path, 0);
    std::wstring parent, name;
    if (!SplitLastName(path, parent, name)) return 0;
    const CheckedFolder folder = CheckedFolder::Open(parent);
    return folder ? CrtRecurseRemoveDirectory(folder, name, mode) : 0;
}

int DeleteFileAt(const std::wstring& path) {
    std::wstring parent, name;
    if (!SplitLastName(path, parent, name)) return 0;
    const CheckedFolder folder = CheckedFolder::Open(parent);
    return folder ? DeleteFileForce(folder, name) : 0;
}
