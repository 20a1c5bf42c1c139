// The one install folder of a run: decided once from what was given (the
// window's folder with the product's folder added, "/D=" as it is, or the
// folder on record for the client's updater), checked together with every
// folder on the way to it, made when it is missing, and held open, with the
// folder that holds it, until the run ends. Nothing but administrators may
// change the way to it: the uninstall entry names the folder, and whoever
// could rename a folder on the way could put a program of theirs there for
// an administrator (or the system account of a deployment tool) to run.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/checked_folder.h"

// Why a folder is no install folder (what the window and "/S" say), the
// checks in their order.
enum class FolderCheck {
    Accepted,
    TooLong,       // more than 200 characters
    Incorrect,     // fewer than 3 characters once trimmed
    NoPartition,   // not a full path on a drive, or the drive does not answer
    NoSpace,       // less than 50 MB free on its drive
    Protected,     // a drive root, the Windows folder or below, a system or profile folder itself
    NotCreatable,  // missing and cannot be created
    NotAdminOnly,  // a link on the way, or someone other than the administrators can change it or the way to it
};

class InstallTarget {
public:
    // The rights the install folder is held with: everything the unpacking,
    // keeping aside and removal do in it.
    static constexpr DWORD kFolderAccess = CheckedFolder::kBaseAccess | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY |
                                           FILE_DELETE_CHILD | FILE_WRITE_ATTRIBUTES;
    // The rights the folder that holds it is held with (the kept folder and
    // the journal are made beside it).
    static constexpr DWORD kParentAccess = CheckedFolder::kBaseAccess | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;

    InstallTarget() = default;
    InstallTarget(InstallTarget&&) noexcept = default;
    InstallTarget& operator=(InstallTarget&&) noexcept = default;

    // The window's rule: a backslash added and, unless the last name already
    // is "Kestrano" (in any case), "Kestrano\".
    static std::wstring CompletedFolder(const std::wstring& chosen);

    // Checks the folder (a full drive path, with or without a trailing
    // separator) and every folder on the way to it, and makes what is missing
    // of it: administrators-only, or (usersOwn, the updater's folder in the
    // account's own application data) with the security of the folder above,
    // whose way is the account's own. Accepted leaves the target held.
    FolderCheck Prepare(const std::wstring& folder, bool usersOwn);

    bool Held() const { return folder_.Valid(); }
    const CheckedFolder& Folder() const { return folder_; }
    const CheckedFolder& Parent() const { return parent_; }
    // The folder's real place as a drive path with a trailing backslash
    // ("C:\Program Files (x86)\Kestrano\"): what the registration names.
    const std::wstring& Path() const { return path_; }
    void Release();
    // After something else in this run may have replaced the folder (a
    // rollback of an earlier run makes it anew): the folder now at its name
    // in the held parent, checked again. False when there is none that passes.
    bool Reopen();

private:
    CheckedFolder parent_;
    CheckedFolder folder_;
    std::wstring path_;
};

// The decision behind Prepare for a folder that is there, at the seam: the
// folders on the way (their descriptors) and the folder's own.
FolderCheck CheckWayOf(const std::vector<CheckedFolder>& way, const CheckedFolder& folder);
