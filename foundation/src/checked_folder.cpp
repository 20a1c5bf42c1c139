#include "foundation/checked_folder.h"

#include "foundation/file_handles.h"
#include "foundation/host_quirks.h"
#include "foundation/protected_folders.h"
#include "foundation/trusted_roots.h"


#include <cwctype>

namespace {

std::wstring WithoutTrailingSeparator(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// Wine opens what a link leads to even when the link itself is asked for; its
// name still shows the link. Windows shows it through the handle, so there the
// name is not asked (it could have changed since the open without mattering).
bool NameShowsLinkUnderWine(const std::wstring& path) {
    return RunningUnderWine() && IsLinkAttributes(GetFileAttributesW(LongFormOf(path).c_str()));
}

}  // namespace

bool IsSameEntry(HANDLE a, HANDLE b) {
    BY_HANDLE_FILE_INFORMATION left{}, right{};
    if (!GetFileInformationByHandle(a, &left) || !GetFileInformationByHandle(b, &right)) return false;
    return left.dwVolumeSerialNumber == right.dwVolumeSerialNumber && left.nFileIndexHigh == right.nFileIndexHigh &&
           left.nFileIndexLow == right.nFileIndexLow;
}

CheckedFolder CheckedFolder::Adopt(UniqueHandle handle, const std::wstring& expectedPath) {
    if (!handle) return CheckedFolder(FolderRefusal::Missing);
    const DWORD attributes = AttributesOfHandle(handle.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES) return CheckedFolder(FolderRefusal::PlaceUnknown);
    if (IsLinkAttributes(attributes) || NameShowsLinkUnderWine(expectedPath)) return CheckedFolder(FolderRefusal::Link);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return CheckedFolder(FolderRefusal::NotAFolder);
    std::wstring finalPath = FinalPathOfHandle(handle.Get());
    // A link anywhere above leads the real place away from the path.
    if (finalPath.empty() || (!expectedPath.empty() && !SamePath(finalPath, expectedPath)))
        return CheckedFolder(FolderRefusal::PlaceUnknown);
    CheckedFolder folder(FolderRefusal::None);
    folder.handle_ = std::move(handle);
    folder.finalPath_ = WithoutTrailingSeparator(finalPath);
    return folder;
}

namespace {

// The long form of a drive path without a trailing separator ("\\?\C:" for
// the root); empty for anything else.
std::wstring LongDriveForm(const std::wstring& path) {
    // "\\?\C:" is how a walk names the root it starts from.
    const bool rootAsWalked = path.size() == 6 && path.compare(0, 4, L"\\\\?\\") == 0 && path[5] == L':';
    if (!rootAsWalked && !IsFullDrivePathText(path)) return {};
    std::wstring full = LongFormOf(path);
    while (full.size() > 6 && (full.back() == L'\\' || full.back() == L'/')) full.pop_back();
    if (full.compare(0, 4, L"\\\\?\\") != 0 || full.size() < 6 || full[5] != L':' || !iswalpha(full[4])) return {};
    if (full.size() > 6 && full[6] != L'\\') return {};
    return full;
}

// The names of a relative path, "." and empty names left out; false for "..".
bool SplitNames(const std::wstring& relative, std::vector<std::wstring>& names) {
    size_t start = 0;
    while (start <= relative.size()) {
        size_t end = relative.find_first_of(L"\\/", start);
        if (end == std::wstring::npos) end = relative.size();
        std::wstring name = relative.substr(start, end - start);
        if (name == L"..") return false;
        if (!name.empty() && name != L".") names.push_back(name);
        start = end + 1;
    }
    return true;
}

// True when the real place of a child is directly inside parentPath (its
// own name may be spelt otherwise: another case, a short name).
bool IsDirectlyInside(const std::wstring& childPath, const std::wstring& parentPath) {
    const size_t slash = childPath.rfind(L'\\');
    if (slash == std::wstring::npos || slash + 1 >= childPath.size()) return false;
    std::wstring holder = childPath.substr(0, slash);
    std::wstring parent = parentPath;
    while (!parent.empty() && parent.back() == L'\\') parent.pop_back();
    return SamePath(holder, parent);
}

}  // namespace

CheckedFolder CheckedFolder::OpenDriveRoot(const std::wstring& path, DWORD access) {
    const std::wstring full = LongDriveForm(path);
    if (full.empty()) return CheckedFolder(FolderRefusal::PlaceUnknown);
    const std::wstring root = full.substr(0, 6) + L"\\";
    UniqueHandle handle = OpenWithoutFollowing(root, kBaseAccess | access);
    if (!handle) return CheckedFolder(FolderRefusal::Missing);
    // The root is where every walk starts: Wine shows some roots as links by
    // name (a drive letter is a link to its Unix folder); only its handle and
    // its real place count.
    const DWORD attributes = AttributesOfHandle(handle.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return CheckedFolder(FolderRefusal::NotAFolder);
    if (IsLinkAttributes(attributes)) return CheckedFolder(FolderRefusal::Link);
    const std::wstring finalPath = FinalPathOfHandle(handle.Get());
    if (finalPath.empty() || !SamePath(finalPath, root)) return CheckedFolder(FolderRefusal::PlaceUnknown);
    CheckedFolder folder(FolderRefusal::None);
    folder.handle_ = std::move(handle);
    folder.finalPath_ = root.substr(0, 6);
    return folder;
}

namespace {

// A folder opened through whatever leads to it, as Windows set it up (its
// own settings name it): the start of a walk, or the account's desktop.
UniqueHandle OpenFollowing(const std::wstring& longPath, DWORD access) {
    return UniqueHandle(CreateFileW(longPath.size() == 6 ? (longPath + L"\\").c_str() : longPath.c_str(),
                                    access | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

CheckedFolder CheckedFolder::OpenShellFolder(int csidl, DWORD access) {
    const std::wstring named = ShellFolderPathOf(csidl);
    if (named.empty()) return CheckedFolder(FolderRefusal::PlaceUnknown);
    const std::wstring full = LongDriveForm(named);
    if (full.empty()) return CheckedFolder(FolderRefusal::PlaceUnknown);
    return Adopt(OpenFollowing(full, kBaseAccess | access), std::wstring());
}

CheckedFolder CheckedFolder::OpenDeepest(const std::wstring& path, std::vector<std::wstring>& missing, DWORD access,
                                         std::vector<CheckedFolder>* way) {
    missing.clear();
    if (way) way->clear();
    const std::wstring full = LongDriveForm(path);
    if (full.empty() || IsNetworkOrDevicePath(path.c_str())) return CheckedFolder(FolderRefusal::PlaceUnknown);
    // From the longest trusted root that holds the path, opened through
    // whatever Windows set up to lead there, or from the drive's root.
    const std::wstring rootPath = TrustedRootOf(full);
    std::vector<std::wstring> names;
    if (!SplitNames(full.substr(rootPath.empty() ? 6 : rootPath.size()), names))
        return CheckedFolder(FolderRefusal::PlaceUnknown);
    CheckedFolder folder;
    if (rootPath.empty()) {
        folder = OpenDriveRoot(full, names.empty() ? access : 0);
    } else {
        folder = Adopt(OpenFollowing(rootPath, kBaseAccess | (names.empty() ? access : 0)), std::wstring());
    }
    if (!folder) return folder;
    for (size_t index = 0; index < names.size(); ++index) {
        const bool last = index + 1 == names.size();
        CheckedFolder child = folder.OpenChild(names[index], last ? access : 0);
        if (!child) {
            if (child.Refusal() != FolderRefusal::Missing) return child;
            missing.assign(names.begin() + static_cast<std::ptrdiff_t>(index), names.end());
            return folder;
        }
        if (way) way->push_back(std::move(folder));
        folder = std::move(child);
    }
    return folder;
}

CheckedFolder CheckedFolder::Open(const std::wstring& path, DWORD access) {
    std::vector<std::wstring> missing;
    CheckedFolder folder = OpenDeepest(path, missing, access);
    if (folder && !missing.empty()) return CheckedFolder(FolderRefusal::Missing);
    return folder;
}

CheckedFolder CheckedFolder::OpenChild(const std::wstring& name, DWORD access) const {
    if (!Valid() || name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/") != std::wstring::npos)
        return CheckedFolder(FolderRefusal::PlaceUnknown);
    LONG status = 0;
    UniqueHandle handle = CreateChildByHandle(handle_.Get(), name, kBaseAccess | access, FILE_OPEN,
                                              FILE_OPEN_FOR_BACKUP_INTENT,
                                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0, nullptr, &status);
    if (!handle) {
        // Nothing at that name, or something there that cannot be opened.
        constexpr LONG kNameNotFound = static_cast<LONG>(0xC0000034L), kPathNotFound = static_cast<LONG>(0xC000003AL);
        return CheckedFolder(status == kNameNotFound || status == kPathNotFound ? FolderRefusal::Missing
                                                                                : FolderRefusal::PlaceUnknown);
    }
    const DWORD attributes = AttributesOfHandle(handle.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES) return CheckedFolder(FolderRefusal::PlaceUnknown);
    if (IsLinkAttributes(attributes) || NameShowsLinkUnderWine(PathOf(name))) return CheckedFolder(FolderRefusal::Link);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) return CheckedFolder(FolderRefusal::NotAFolder);
    const std::wstring finalPath = FinalPathOfHandle(handle.Get());
    // A link anywhere leads the real place away from this folder.
    if (finalPath.empty() || !IsDirectlyInside(finalPath, finalPath_)) return CheckedFolder(FolderRefusal::PlaceUnknown);
    CheckedFolder folder(FolderRefusal::None);
    folder.handle_ = std::move(handle);
    folder.finalPath_ = WithoutTrailingSeparator(finalPath);
    return folder;
}

CheckedFolder CheckedFolder::OpenBelow(const std::wstring& relative, DWORD access) const {
    std::vector<std::wstring> names;
    if (!Valid() || !SplitNames(relative, names)) return CheckedFolder(FolderRefusal::PlaceUnknown);
    if (names.empty()) return CheckedFolder(FolderRefusal::PlaceUnknown);
    CheckedFolder folder = OpenChild(names[0], names.size() == 1 ? access : 0);
    for (size_t index = 1; folder && index < names.size(); ++index)
        folder = folder.OpenChild(names[index], index + 1 == names.size() ? access : 0);
    return folder;
}

CheckedFolder CheckedFolder::OpenParent(DWORD access) const {
    if (!Valid()) return CheckedFolder(FolderRefusal::Missing);
    const size_t slash = finalPath_.rfind(L'\\');
    if (slash == std::wstring::npos || slash < 6) return CheckedFolder(FolderRefusal::PlaceUnknown);
    std::wstring parentPath = finalPath_.substr(0, slash);
    if (parentPath.size() == 6) parentPath += L'\\';  // "\\?\C:" is the drive root "\\?\C:\"
    CheckedFolder parent = Open(parentPath, access);
    if (!parent) return parent;
    UniqueHandle again = OpenChildWithoutFollowing(parent.Handle(), Name(), FILE_READ_ATTRIBUTES);
    if (!again || !IsSameEntry(again.Get(), handle_.Get())) return CheckedFolder(FolderRefusal::PlaceUnknown);
    return parent;
}

std::wstring CheckedFolder::Name() const {
    const size_t slash = finalPath_.rfind(L'\\');
    return slash == std::wstring::npos ? finalPath_ : finalPath_.substr(slash + 1);
}

bool CheckedFolder::IsDriveRoot() const {
    return Valid() && finalPath_.size() == 6;
}

bool CheckedFolder::IsProtected() const {
    return !Valid() || IsProtectedFolder(finalPath_.c_str());
}

void CheckedFolder::Close() {
    handle_.Reset();
}
