// The install folder a new installation proposes and the checks a chosen
// folder must pass, in their order, before anything is installed: the same
// for the installer window and for a deployment without a window.
#pragma once

#include <string>

class CKVInstallMgr;

enum class FolderCheck {
    Accepted,
    TooLong,       // more than 200 characters
    Incorrect,     // fewer than 3 characters once trimmed
    NoPartition,   // not a full path on a drive, or the drive does not answer
    NoSpace,       // less than 50 MB free on its drive
    NotCreatable,  // missing and cannot be created
    NotAdminOnly,  // there already, and a standard user owns it or can change what is in it (or it is a link)
};

// Blanks around a folder pasted or typed are no part of it.
std::wstring TrimFolderText(const std::wstring& text);
// The folder recorded by the last installation ("InstallPath"); empty when none.
std::wstring RecordedInstallFolder();
// The folder a new installation proposes: the recorded one, else
// "Program Files\Kestrano\".
std::wstring ProposedInstallFolder();
// Runs the checks on the (trimmed) folder; a missing folder that passes the
// others is created, with the missing folders above it, each by handle and
// with a descriptor that lets only administrators change it. An existing
// folder is taken only when no one but administrators owns it or can write
// to it: the programs in it run with administrator rights.
FolderCheck CheckInstallFolder(const std::wstring& folder, CKVInstallMgr& manager);
// Makes a missing install folder and the missing folders above it, each by
// handle: with the administrators-only descriptor, or (adminOnly false, for
// the updater's folder in the user's own application data) with the security
// of the folder above. True when the folder is there afterwards.
bool CreateInstallFolder(const std::wstring& folder, bool adminOnly);
// True for a folder in the user's own roaming application data: the updater's
// road installs there for that user, and the folder keeps the user's security.
bool IsUsersOwnInstallFolder(const std::wstring& folder);
// The check on a folder that is there: Accepted, or NotAdminOnly for a link,
// a file, or a folder someone other than the administrators owns or can write.
FolderCheck CheckExistingInstallFolder(const std::wstring& folder);
