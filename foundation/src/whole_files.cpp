#include "foundation/whole_files.h"

#include <windows.h>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/removal.h"

namespace {

constexpr int kTemporaryNameTries = 10;

bool WriteAndFlush(HANDLE file, const std::string& bytes) {
    DWORD written = 0;
    if (!bytes.empty() && (!WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
                           written != bytes.size()))
        return false;
    return FlushFileBuffers(file) != FALSE;
}

// Creates the temporary file next to name: never over an entry that stands at
// its name (that is removed first, a link as a link), and under a further
// name when that entry cannot be removed.
UniqueHandle CreateTemporaryBeside(const CheckedFolder& folder, const std::wstring& name,
                                   PSECURITY_DESCRIPTOR descriptor) {
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        const std::wstring temporary = name + L".new" + (attempt == 0 ? std::wstring() : std::to_wstring(attempt));
        UniqueHandle fresh = CreateChildByHandle(folder.Handle(), temporary, GENERIC_WRITE | DELETE, FILE_CREATE,
                                                 FILE_NON_DIRECTORY_FILE, 0, FILE_ATTRIBUTE_NORMAL, descriptor);
        if (fresh) return fresh;
        UniqueHandle left = OpenChildWithoutFollowing(folder.Handle(), temporary, FILE_READ_ATTRIBUTES);
        if (!left) continue;
        const DWORD attributes = AttributesOfHandle(left.Get());
        left.Reset();
        WriteLog(3, L"removing %s at a temporary name%s", folder.PathOf(temporary).c_str(),
                 IsLinkAttributes(attributes) ? L" (a link, removed as a link)" : L"");
        RemoveListedEntryOf(folder, FolderEntry{temporary, attributes}, kRemoveFilesAndFolders);
        fresh = CreateChildByHandle(folder.Handle(), temporary, GENERIC_WRITE | DELETE, FILE_CREATE,
                                    FILE_NON_DIRECTORY_FILE, 0, FILE_ATTRIBUTE_NORMAL, descriptor);
        if (fresh) return fresh;
        WriteLog(3, L"could not remove %s; another temporary name is taken", folder.PathOf(temporary).c_str());
    }
    return UniqueHandle();
}

}  // namespace

bool ReplaceWholeFileIn(const CheckedFolder& folder, const std::wstring& name, const std::string& bytes,
                        PSECURITY_DESCRIPTOR descriptor) {
    if (!folder) return false;
    UniqueHandle fresh = CreateTemporaryBeside(folder, name, descriptor);
    if (!fresh) return false;
    if (WriteAndFlush(fresh.Get(), bytes) && RenameIntoFolderByHandle(fresh.Get(), folder.Handle(), name, true))
        return true;
    const DWORD error = GetLastError();
    DeleteByHandle(fresh.Get());
    SetLastError(error);
    return false;
}

bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes, PSECURITY_DESCRIPTOR descriptor) {
    const size_t slash = path.find_last_of(L'\\');
    if (slash == std::wstring::npos) return false;
    const CheckedFolder folder =
        CheckedFolder::Open(path.substr(0, slash), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE);
    return ReplaceWholeFileIn(folder, path.substr(slash + 1), bytes, descriptor);
}

bool ReadWholePlainFile(const std::wstring& path, size_t largest, std::string& bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file.Get(), &info)) return false;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) return false;
    if (info.nFileSizeHigh != 0 || info.nFileSizeLow > largest) return false;
    bytes.resize(info.nFileSizeLow);
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.Get(), &bytes[0], info.nFileSizeLow, &read, nullptr) || read != bytes.size()))
        return false;
    return true;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}
