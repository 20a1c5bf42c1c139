#include "folder_tree.h"

#include <shlwapi.h>

#include <algorithm>
#include <unordered_set>

#include "entry_names.h"

namespace {

std::wstring UpperCase(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

std::vector<std::wstring> FoldersOfArchive(const PayloadArchive& archive, const wchar_t* destFolder) {
    std::vector<std::wstring> folders;
    std::unordered_set<std::wstring> seen;
    for (UInt32 entry = 0; entry < archive.EntryCount(); ++entry) {
        std::wstring name = archive.Name(entry);
        if (!IsSafeArchiveEntryName(name)) continue;
        // A folder entry is a folder itself; a file's folders end at its last separator.
        size_t end = archive.IsDir(entry) ? name.size() : name.rfind(L'\\');
        if (end == std::wstring::npos || end == 0) continue;
        for (size_t cut = name.find(L'\\'); ; cut = name.find(L'\\', cut + 1)) {
            size_t length = cut == std::wstring::npos || cut > end ? end : cut;
            wchar_t joined[MAX_PATH] = {};
            if (PathCombineW(joined, destFolder, name.substr(0, length).c_str())) {
                std::wstring folder(joined);
                while (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
                if (seen.insert(UpperCase(folder)).second) folders.push_back(folder);
            }
            if (length == end) break;
        }
    }
    // A folder's path is shorter than the paths below it.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::wstring& a, const std::wstring& b) { return a.size() < b.size(); });
    return folders;
}

void CreateFolderTree(const std::vector<std::wstring>& folders) {
    for (const std::wstring& folder : folders) CreateDirectoryW(folder.c_str(), nullptr);
}
