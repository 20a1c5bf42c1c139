#include "foundation/listed_removal.h"

#include <windows.h>

#include <algorithm>
#include <map>
#include <set>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/protected_folders.h"
#include "foundation/removal.h"

namespace {

size_t DepthOf(const std::wstring& path) {
    return static_cast<size_t>(std::count(path.begin(), path.end(), L'\\'));
}

enum class Reach { Reached, Missing, ThroughLink };

// A child folder opened relative to its parent and checked (a real folder
// found where its name says); throughLink tells a link or a moved folder
// from one that is not there.
CheckedFolder OpenRealFolder(const CheckedFolder& parent, const std::wstring& name, DWORD access, bool& throughLink) {
    CheckedFolder folder = parent.OpenChild(name, access);
    throughLink = !folder && folder.Refusal() != FolderRefusal::Missing;
    return folder;
}

// The folder that holds a listed path's last part, opened by walking down
// from the top folder's handle one real folder at a time. The folders opened
// on the way are kept for the next paths.
class ListedWalk {
public:
    explicit ListedWalk(const CheckedFolder& top) : top_(top) {}

    // On Reached, parent is the checked folder that holds the entry.
    Reach OpenParentOf(const std::wstring& relative, const CheckedFolder*& parent) {
        const size_t slash = relative.rfind(L'\\');
        parent = &top_;
        if (slash == std::wstring::npos) return Reach::Reached;
        const std::wstring folder = relative.substr(0, slash);
        auto known = folders_.find(folder);
        if (known != folders_.end()) {
            if (!known->second) return Reach::ThroughLink;
            parent = &known->second;
            return Reach::Reached;
        }
        const CheckedFolder* above = nullptr;
        Reach reach = OpenParentOf(folder, above);
        if (reach != Reach::Reached) return reach;
        bool throughLink = false;
        CheckedFolder opened = OpenRealFolder(*above, folder.substr(folder.rfind(L'\\') + 1), 0, throughLink);
        if (!opened && !throughLink) return Reach::Missing;
        auto placed = folders_.emplace(folder, std::move(opened)).first;
        parent = &placed->second;
        return throughLink ? Reach::ThroughLink : Reach::Reached;
    }

    // Lets every folder go, so that emptied ones can be deleted.
    void Forget() { folders_.clear(); }

private:
    const CheckedFolder& top_;
    std::map<std::wstring, CheckedFolder, PathNameLess> folders_;
};

std::wstring LastPartOf(const std::wstring& relative) {
    size_t slash = relative.rfind(L'\\');
    return slash == std::wstring::npos ? relative : relative.substr(slash + 1);
}

void CountFailed(ListedRemovalResult& result, const std::wstring& path) {
    ++result.failed;
    result.failedPaths.push_back(path);
}

}  // namespace

ListedRemovalResult RemoveListedEntries(const std::wstring& folder, const std::vector<ListedPath>& entries) {
    if (IsProtectedFolder(folder.c_str())) return RemoveListedEntries(CheckedFolder(), entries);
    CheckedFolder top = CheckedFolder::Open(folder, DELETE);
    if (!top && top.Refusal() == FolderRefusal::Missing) return ListedRemovalResult();  // not there, or not ours to open
    return RemoveListedEntries(top, entries);
}

ListedRemovalResult RemoveListedEntries(const CheckedFolder& top, const std::vector<ListedPath>& entries) {
    ListedRemovalResult result;
    if (!top || top.IsProtected()) {
        WriteLog(3, L"installed files not removed: %s is a link, protected, or its real place is unknown",
                 top ? top.FinalPath().c_str() : L"the install folder");
        result.folderRefused = true;
        return result;
    }

    ListedWalk walk(top);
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
        const CheckedFolder* parent = nullptr;
        Reach reach = walk.OpenParentOf(entry.path, parent);
        if (reach == Reach::Missing) continue;
        if (reach == Reach::ThroughLink) {
            WriteLog(3, L"installed file not removed, the way to it is no longer a folder: %s", entry.path.c_str());
            ++result.skipped;
            continue;
        }
        const std::wstring name = LastPartOf(entry.path);
        if (entry.kind == ListedKind::FolderTree) {
            bool throughLink = false;
            // The folder checked here is the one removed, through this handle.
            CheckedFolder tree = OpenRealFolder(*parent, name, FILE_WRITE_ATTRIBUTES | DELETE, throughLink);
            if (throughLink) {
                WriteLog(3, L"earlier version folder not removed, it is no longer a folder: %s", entry.path.c_str());
                ++result.skipped;
                continue;
            }
            if (!tree) continue;
            if (RemoveCheckedFolder(tree, kRemoveFilesAndFolders)) {
                ++result.removed;
            } else {
                const DWORD error = GetLastError();
                CountFailed(result, entry.path);
                WriteLog(3, L"earlier version folder not removed: %s: %s", entry.path.c_str(),
                         WindowsErrorText(error).c_str());
            }
            continue;
        }
        UniqueHandle file = OpenChildToDelete(parent->Handle(), parent->FinalPath(), name,
                                              FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | DELETE);
        if (!file) {
            // Gone already, or held without sharing its deletion.
            const DWORD openError = GetLastError();
            UniqueHandle look = OpenChildWithoutFollowing(parent->Handle(), name, FILE_READ_ATTRIBUTES);
            if (look) {
                CountFailed(result, entry.path);
                WriteLog(3, L"installed file not removed, it is in use: %s: %s", entry.path.c_str(),
                         WindowsErrorText(openError).c_str());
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
            const DWORD error = GetLastError();
            CountFailed(result, entry.path);
            WriteLog(3, L"installed file not removed: %s: %s", entry.path.c_str(), WindowsErrorText(error).c_str());
        }
    }

    // Folders left empty, deepest first; a folder that still holds something stays.
    std::vector<std::wstring> byDepth(folders.begin(), folders.end());
    std::stable_sort(byDepth.begin(), byDepth.end(),
                     [](const std::wstring& a, const std::wstring& b) { return DepthOf(a) > DepthOf(b); });
    walk.Forget();
    for (const std::wstring& relative : byDepth) {
        const CheckedFolder* parent = nullptr;
        if (walk.OpenParentOf(relative, parent) != Reach::Reached) continue;
        bool throughLink = false;
        CheckedFolder child = OpenRealFolder(*parent, LastPartOf(relative), DELETE, throughLink);
        if (child) DeleteByHandle(child.Handle());
        child.Close();
        // The folders opened on the way hold this one's parent open, too.
        walk.Forget();
    }
    result.folderRemoved = DeleteByHandle(top.Handle());
    return result;
}
