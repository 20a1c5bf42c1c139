#include "foundation/listed_removal.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/protected_folders.h"
#include "foundation/removal.h"

namespace {

constexpr DWORD kWalkAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES;

size_t DepthOf(const std::wstring& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), L'\\'));
}

enum class Reach { Reached, Missing, ThroughLink };

// A child folder's handle when both its handle and its name show a real
// folder: Windows shows a link through the handle, Wine (which opens what a
// link leads to) only through the name.
UniqueHandle OpenRealFolder(HANDLE parent, const std::wstring& parentPath, const std::wstring& name, DWORD access,
                            bool& throughLink) {
    throughLink = false;
    UniqueHandle folder = OpenChildWithoutFollowing(parent, name, access);
    if (!folder) return folder;
    const DWORD named = GetFileAttributesW(LongFormOf(parentPath + L"\\" + name).c_str());
    if (!IsRealFolderAttributes(AttributesOfHandle(folder.Get())) || IsLinkAttributes(named)) {
        throughLink = true;
        folder.Reset();
    }
    return folder;
}

// The folder that holds a listed path's last part, opened by walking down
// from the top folder's handle one real folder at a time. The folders opened
// on the way are kept for the next paths.
class ListedWalk {
public:
    ListedWalk(HANDLE top, const std::wstring& topPath) : top_(top), topPath_(topPath) {}

    // On Reached, parent is the folder's handle and parentPath its path.
    Reach OpenParentOf(const std::wstring& relative, HANDLE& parent, std::wstring& parentPath) {
        const size_t slash = relative.rfind(L'\\');
        parent = top_;
        parentPath = topPath_;
        if (slash == std::wstring::npos) return Reach::Reached;
        const std::wstring folder = relative.substr(0, slash);
        auto known = folders_.find(folder);
        if (known != folders_.end()) {
            if (!known->second) return Reach::ThroughLink;
            parent = known->second.Get();
            parentPath = topPath_ + L"\\" + folder;
            return Reach::Reached;
        }
        HANDLE above = nullptr;
        std::wstring abovePath;
        Reach reach = OpenParentOf(folder, above, abovePath);
        if (reach != Reach::Reached) return reach;
        bool throughLink = false;
        UniqueHandle opened = OpenRealFolder(above, abovePath, folder.substr(folder.rfind(L'\\') + 1), kWalkAccess,
                                             throughLink);
        if (!opened && !throughLink) return Reach::Missing;
        parent = opened.Get();
        parentPath = topPath_ + L"\\" + folder;
        folders_.emplace(folder, std::move(opened));
        return throughLink ? Reach::ThroughLink : Reach::Reached;
    }

    // Lets every folder go, so that emptied ones can be deleted.
    void Forget() { folders_.clear(); }

private:
    HANDLE top_;
    std::wstring topPath_;
    std::map<std::wstring, UniqueHandle, PathNameLess> folders_;
};

std::wstring LastPartOf(const std::wstring& relative) {
    size_t slash = relative.rfind(L'\\');
    return slash == std::wstring::npos ? relative : relative.substr(slash + 1);
}

}  // namespace

ListedRemovalResult RemoveListedEntries(const std::wstring& folder, const std::vector<ListedPath>& entries) {
    ListedRemovalResult result;
    std::wstring topName = folder;
    while (topName.size() > 3 && (topName.back() == L'\\' || topName.back() == L'/')) topName.pop_back();
    auto refuse = [&] {
        WriteLog(3, L"installed files not removed: %s is a link, protected, or its real place is unknown",
                 folder.c_str());
        result.folderRefused = true;
        return result;
    };
    if (IsProtectedFolder((topName + L"\\").c_str())) return refuse();
    UniqueHandle top = OpenWithoutFollowing(topName, kWalkAccess | DELETE);
    if (!top) return result;  // not there, or not ours to open
    const DWORD topAttributes = AttributesOfHandle(top.Get());
    const DWORD namedAttributes = GetFileAttributesW(LongFormOf(topName).c_str());
    const std::wstring topPath = FinalPathOfHandle(top.Get());
    if (!IsRealFolderAttributes(topAttributes) || IsLinkAttributes(namedAttributes) || topPath.empty() || IsProtectedFolder(topPath.c_str()))
        return refuse();

    ListedWalk walk(top.Get(), topPath);
    std::set<std::wstring, PathNameLess> folders;
    for (const ListedPath& entry : entries) {
        // Every folder above a listed entry is ours too, once it is empty.
        for (size_t slash = entry.path.find(L'\\'); slash != std::wstring::npos;
             slash = entry.path.find(L'\\', slash + 1))
            folders.insert(entry.path.substr(0, slash));
        if (entry.kind == ListedKind::Folder) {
            folders.insert(entry.path);
            continue;
        }
        HANDLE parent = nullptr;
        std::wstring parentPath;
        Reach reach = walk.OpenParentOf(entry.path, parent, parentPath);
        if (reach == Reach::Missing) continue;
        if (reach == Reach::ThroughLink) {
            WriteLog(3, L"installed file not removed, the way to it is no longer a folder: %s", entry.path.c_str());
            ++result.skipped;
            continue;
        }
        const std::wstring name = LastPartOf(entry.path);
        if (entry.kind == ListedKind::FolderTree) {
            bool throughLink = false;
            UniqueHandle tree = OpenRealFolder(parent, parentPath, name, FILE_READ_ATTRIBUTES, throughLink);
            if (throughLink) {
                WriteLog(3, L"earlier version folder not removed, it is no longer a folder: %s", entry.path.c_str());
                ++result.skipped;
                continue;
            }
            if (!tree) continue;
            tree.Reset();
            // The recursive removal opens the folder again without following a
            // link and checks where it really is.
            if (CrtRecurseRemoveDirectory((parentPath + L"\\" + name).c_str(), kRemoveFilesAndFolders)) {
                ++result.removed;
            } else {
                ++result.failed;
                WriteLog(3, L"earlier version folder not removed: %s", entry.path.c_str());
            }
            continue;
        }
        UniqueHandle file = OpenChildToDelete(parent, parentPath, name,
                                              FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE);
        if (!file) {
            // Gone already, or held without sharing its deletion.
            UniqueHandle look = OpenChildWithoutFollowing(parent, name, FILE_READ_ATTRIBUTES);
            if (look) {
                ++result.failed;
                WriteLog(3, L"installed file not removed, it is in use: %s", entry.path.c_str());
            }
            continue;
        }
        const DWORD attributes = AttributesOfHandle(file.Get());
        if (IsRealFolderAttributes(attributes)) {
            WriteLog(3, L"installed file not removed, it is a folder now: %s", entry.path.c_str());
            ++result.skipped;
            continue;
        }
        // A link put where our file was goes as a link, never followed.
        ClearReadOnlyByHandle(file.Get());
        if (DeleteByHandle(file.Get())) {
            ++result.removed;
        } else {
            ++result.failed;
            WriteLog(3, L"installed file not removed: %s", entry.path.c_str());
        }
    }

    // Folders left empty, deepest first; a folder that still holds something stays.
    std::vector<std::wstring> byDepth(folders.begin(), folders.end());
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const std::wstring& a, const std::wstring& b) { return DepthOf(a) > DepthOf(b); });
    walk.Forget();
    for (const std::wstring& relative : byDepth) {
        HANDLE parent = nullptr;
        std::wstring parentPath;
        if (walk.OpenParentOf(relative, parent, parentPath) != Reach::Reached) continue;
        bool throughLink = false;
        UniqueHandle child = OpenRealFolder(parent, parentPath, LastPartOf(relative), kWalkAccess | DELETE, throughLink);
        if (child) DeleteByHandle(child.Get());
        // The folders opened on the way hold this one's parent open, too.
        walk.Forget();
    }
    result.folderRemoved = DeleteByHandle(top.Get());
    return result;
}
