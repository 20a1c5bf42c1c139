#include "output_file.h"

#include "foundation/file_handles.h"

namespace {

constexpr DWORD kOutputSharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr LONG kStatusNameCollision = static_cast<LONG>(0xC0000035L);  // STATUS_OBJECT_NAME_COLLISION
// What keeps an existing file from being opened for writing or rewritten.
constexpr DWORD kBlockingAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// Windows opens a link itself, which its attributes show. Wine opens what a
// link leads to even when the link itself is asked for, and shows a link to a
// file as a plain file, by its handle and by its name; only where the handle
// really leads tells it apart. So the entry must also really be at its name.
bool IsAtItsName(HANDLE entry, const OutputFolder& folder, const std::wstring& name) {
    const std::wstring place = FinalPathOfHandle(entry);
    return !place.empty() && SamePath(place, folder.PathOf(name));
}

// The existing entry at the name, opened itself (only to read its
// attributes) and accepted only as a plain file with one name.
UniqueHandle OpenExistingPlainFile(const OutputFolder& folder, const std::wstring& name) {
    UniqueHandle existing = OpenChildWithoutFollowing(folder.handle, name, FILE_READ_ATTRIBUTES);
    if (!existing) return existing;
    const DWORD attributes = AttributesOfHandle(existing.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) || IsLinkAttributes(attributes) ||
        LinkCountOfHandle(existing.Get()) != 1 || !IsAtItsName(existing.Get(), folder, name))
        return UniqueHandle();
    return existing;
}

// Clears the read-only, hidden and system attributes of the checked file
// through a handle of its own that leads to that same file.
bool ClearBlockingAttributes(const OutputFolder& folder, const std::wstring& name, HANDLE checked) {
    const DWORD attributes = AttributesOfHandle(checked);
    if (!(attributes & kBlockingAttributes)) return true;
    // Opened as for a deletion: Wine, run as an ordinary user, refuses to
    // open a read-only file for changing its attributes, so there (only) the
    // read-only attribute of a plain file is cleared by name first.
    UniqueHandle changer = OpenChildToDelete(folder.handle, folder.path, name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    return changer && IsSameEntry(changer.Get(), checked) &&
           SetAttributesByHandle(changer.Get(), AttributesOfHandle(changer.Get()) & ~kBlockingAttributes);
}

// The existing plain file opened for writing and cut to no bytes, once it has
// been checked: every handle after the check must lead to the very file checked.
UniqueHandle OpenForRewrite(const OutputFolder& folder, const std::wstring& name) {
    UniqueHandle checked = OpenExistingPlainFile(folder, name);
    if (!checked || !ClearBlockingAttributes(folder, name, checked.Get())) return UniqueHandle();
    // FILE_OPEN, not an overwriting disposition: nothing is cut before the
    // handle is known to lead to the file that was checked.
    UniqueHandle file = CreateChildByHandle(folder.handle, name, kOutputFileAccess, FILE_OPEN,
                                            FILE_NON_DIRECTORY_FILE, kOutputSharing);
    if (!file || !IsSameEntry(file.Get(), checked.Get()) || !SetEndOfFile(file.Get())) return UniqueHandle();
    return file;
}

}  // namespace

UniqueHandle OpenOutputFile(const OutputFolder& folder, const std::wstring& name) {
    LONG status = 0;
    UniqueHandle file = CreateChildByHandle(folder.handle, name, kOutputFileAccess, FILE_CREATE,
                                            FILE_NON_DIRECTORY_FILE, kOutputSharing, FILE_ATTRIBUTE_NORMAL, nullptr,
                                            &status);
    if (file || status != kStatusNameCollision) return file;
    return OpenForRewrite(folder, name);
}
