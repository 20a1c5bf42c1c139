#include "folder_tree.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "entry_names.h"
#include "foundation/file_handles.h"
#include "foundation/host_quirks.h"

namespace {

std::wstring UpperCase(std::wstring text) {
    if (!text.empty()) CharUpperBuffW(&text[0], static_cast<DWORD>(text.size()));
    return text;
}

}  // namespace

std::vector<std::wstring> FoldersOfArchive(const PayloadArchive& archive) {
    std::vector<std::wstring> folders;
    std::unordered_set<std::wstring> seen;
    for (UInt32 entry = 0; entry < archive.EntryCount(); ++entry) {
        const std::wstring name = archive.Name(entry);
        if (!IsSafeArchiveEntryName(name)) continue;
        std::wstring folder, leaf;
        if (!SplitEntryName(name, folder, leaf)) continue;
        // A folder entry is a folder itself; a file's folders end above it.
        if (archive.IsDir(entry)) folder = folder.empty() ? leaf : folder + L"\\" + leaf;
        if (folder.empty()) continue;
        for (size_t cut = folder.find(L'\\');; cut = folder.find(L'\\', cut + 1)) {
            std::wstring above = folder.substr(0, cut);
            if (seen.insert(UpperCase(above)).second) folders.push_back(std::move(above));
            if (cut == std::wstring::npos) break;
        }
    }
    // A folder's name is shorter than the names below it.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const std::wstring& a, const std::wstring& b) { return a.size() < b.size(); });
    return folders;
}

OutputFolders::OutputFolders(const CheckedFolder& destination, std::wstring logPath)
    : destination_{destination.Handle(), destination.FinalPath()}, logPath_(std::move(logPath)) {
    while (logPath_.size() > 3 && logPath_.back() == L'\\') logPath_.pop_back();
}

bool OutputFolders::Create(const std::vector<std::wstring>& folders, const UnzipLog& log) {
    folders_.reserve(folders.size());
    held_.reserve(folders.size());
    for (const std::wstring& folder : folders) {
        const size_t slash = folder.rfind(L'\\');
        const OutputFolder* parent = Find(slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash));
        if (!parent) continue;
        const std::wstring name = slash == std::wstring::npos ? folder : folder.substr(slash + 1);
        // FILE_OPEN_IF: an earlier installation's folder is used as it is.
        // The name itself is opened, never what a link there leads to.
        UniqueHandle opened = CreateChildByHandle(parent->handle, name, kOutputFolderAccess, FILE_OPEN_IF,
                                                  FILE_DIRECTORY_FILE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        if (!opened) continue;
        OutputFolder made{opened.Get(), parent->PathOf(name)};
        // Windows shows a link through the handle; Wine opens what a folder
        // link leads to, and only the name's attributes show the link.
        if (!IsRealFolderAttributes(AttributesOfHandle(made.handle)) ||
            (RunningUnderWine() && IsLinkAttributes(GetFileAttributesW(LongFormOf(made.path).c_str())))) {
            log.Write(L"payload folder refused, it is a link or not where it should be: %s",
                      (logPath_ + L"\\" + folder).c_str());
            return false;
        }
        held_.push_back(std::move(opened));
        folders_.emplace(UpperCase(folder), std::move(made));
    }
    return true;
}

const OutputFolder* OutputFolders::Find(const std::wstring& folder) const {
    if (folder.empty()) return &destination_;
    const auto found = folders_.find(UpperCase(folder));
    return found == folders_.end() ? nullptr : &found->second;
}
