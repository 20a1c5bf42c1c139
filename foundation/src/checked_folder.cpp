#include "foundation/checked_folder.h"

#include "foundation/file_handles.h"
#include "foundation/host_quirks.h"
#include "foundation/protected_folders.h"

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

CheckedFolder CheckedFolder::Open(const std::wstring& path, DWORD access) {
    const std::wstring folder = WithoutTrailingSeparator(path);
    if (folder.size() < 2 || IsNetworkOrDevicePath(folder.c_str())) return CheckedFolder(FolderRefusal::PlaceUnknown);
    UniqueHandle handle = OpenWithoutFollowing(folder, kBaseAccess | access);
    if (!handle) return CheckedFolder(FolderRefusal::Missing);
    // Only the folder itself is checked against a link here: the folders above
    // may be links (a moved profile, say); its real place is what counts, and
    // every entry below is reached relative to this handle.
    if (NameShowsLinkUnderWine(folder)) return CheckedFolder(FolderRefusal::Link);
    return Adopt(std::move(handle), std::wstring());
}

CheckedFolder CheckedFolder::OpenChild(const std::wstring& name, DWORD access) const {
    if (!Valid() || name.empty() || name == L"." || name == L".." || name.find_first_of(L"\\/") != std::wstring::npos)
        return CheckedFolder(FolderRefusal::PlaceUnknown);
    return Adopt(OpenChildWithoutFollowing(handle_.Get(), name, kBaseAccess | access), PathOf(name));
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

bool CheckedFolder::IsProtected() const {
    return !Valid() || IsProtectedFolder(finalPath_.c_str());
}

void CheckedFolder::Close() {
    handle_.Reset();
}
