// A folder the elevated programs act in, held open: opened once without
// following a link, checked through its handle (a real folder, no link, its
// real place known) and kept open, so that everything deleted or created in
// it is reached relative to this handle, never through a path that another
// user could have swapped for a link since the check.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "foundation/handles.h"

// Why a folder could not be opened as a checked folder.
enum class FolderRefusal {
    None,
    Missing,       // nothing at that name (or not ours to open)
    Link,          // a junction or symbolic link, by its handle or its name
    NotAFolder,    // a file
    PlaceUnknown,  // Windows cannot say where it really is, or it is not where it was asked for
};

class CheckedFolder {
public:
    // The rights every checked folder is opened with: listing, traversing (to
    // open its entries relative to it) and reading attributes.
    static constexpr DWORD kBaseAccess = FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL;

    CheckedFolder() = default;
    CheckedFolder(CheckedFolder&&) noexcept = default;
    CheckedFolder& operator=(CheckedFolder&&) noexcept = default;

    // Opens the folder a drive path names (a trailing separator is ignored)
    // with kBaseAccess and the rights given, reached one name at a time, each
    // relative to the folder above, from a trusted root (the longest of
    // TrustedRootPaths() that holds it) or else from its drive's root; no link
    // is followed at any level, and each folder must really be inside the one
    // above. Invalid, with the reason, when a folder on the way is missing, a
    // link, a file, or not where it was asked for.
    static CheckedFolder Open(const std::wstring& path, DWORD access = 0);
    // The same walk, as far as the folders of the path exist: the deepest one
    // there is returned (with the rights given only when it is the folder of
    // the path itself), and missing receives the names below it, outermost
    // first. Invalid when the walk meets anything but a missing name.
    // way (may be null) receives every folder the walk passed through above
    // the one returned, still open, the walk's root first.
    static CheckedFolder OpenDeepest(const std::wstring& path, std::vector<std::wstring>& missing, DWORD access = 0,
                                     std::vector<CheckedFolder>* way = nullptr);
    // The root of the drive a path names ("\\?\C:\"), opened and checked:
    // a folder whose real place is that root.
    static CheckedFolder OpenDriveRoot(const std::wstring& path, DWORD access = 0);
    // A shell folder as Windows names it (a CSIDL value), opened through
    // whatever leads to it: for the account's own folders (its desktop), in
    // which only a name of ours is ever deleted.
    static CheckedFolder OpenShellFolder(int csidl, DWORD access = 0);
    // The folder directly inside this one, opened by its name relative to this
    // handle and checked the same way; it must also be found at this folder's
    // real place followed by the name.
    CheckedFolder OpenChild(const std::wstring& name, DWORD access = 0) const;
    // The folder at a relative path below this one ("a\b"), one name at a
    // time, each checked as OpenChild checks it.
    CheckedFolder OpenBelow(const std::wstring& relative, DWORD access = 0) const;
    // The folder that holds this one, opened by path and accepted only when the
    // entry of this folder's name in it is this very folder (same volume and file id).
    CheckedFolder OpenParent(DWORD access = 0) const;
    // Takes a folder already opened (relative to a checked parent) and checks it:
    // expectedPath is where it must really be.
    static CheckedFolder Adopt(UniqueHandle handle, const std::wstring& expectedPath);

    // No folder, for the reason given.
    static CheckedFolder Refused(FolderRefusal refusal) { return CheckedFolder(refusal); }

    bool Valid() const { return handle_.Valid(); }
    explicit operator bool() const { return Valid(); }
    FolderRefusal Refusal() const { return refusal_; }
    HANDLE Handle() const { return handle_.Get(); }
    // Where the folder really is: "\\?\C:\...", without a trailing separator.
    const std::wstring& FinalPath() const { return finalPath_; }
    // The folder's own name (the last part of its real place).
    std::wstring Name() const;
    // The real place of an entry inside it, for log lines and comparisons.
    std::wstring PathOf(const std::wstring& name) const { return finalPath_ + L"\\" + name; }
    // True for a drive root, a protected folder or a folder that holds one.
    bool IsProtected() const;
    // True for the root of its drive.
    bool IsDriveRoot() const;
    // Closes the handle (a folder marked for deletion goes now).
    void Close();

private:
    explicit CheckedFolder(FolderRefusal refusal) : refusal_(refusal) {}

    UniqueHandle handle_;
    std::wstring finalPath_;
    FolderRefusal refusal_ = FolderRefusal::Missing;
};

// True when both handles are the same file or folder (same volume and file id).
bool IsSameEntry(HANDLE a, HANDLE b);
