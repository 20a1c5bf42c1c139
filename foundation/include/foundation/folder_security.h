// The security of the folders the elevated programs install the client into:
// every folder they create for it (the install folder and the folders above
// it that they make, the folder an update keeps the earlier installation in)
// gets an explicit, protected descriptor that lets only administrators
// change it, and an existing folder is taken only when no one else owns it
// or can write to it. The files they write for administrators (the journal
// of an installation, the "/log=" copy) get such a descriptor too, and a file
// they act on because of what it says (the journal) is trusted only when it
// has one: an administrator's owner and an access list of its own that lets
// no one else change it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/checked_folder.h"

// The right mask "Users" get on the client's folders: read and execute.
inline constexpr DWORD kUsersReadExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;

// A self-relative descriptor with a protected DACL (nothing inherited from
// the folder above): SYSTEM and Administrators full control, Users read and
// execute, each entry inherited by subfolders and files. No owner: the
// creating process's default owner (Administrators, for an elevated
// administrator) owns the folder.
bool BuildAdminOnlyFolderDescriptor(std::vector<BYTE>& descriptor);

// The descriptor files written for administrators are created with: a
// protected DACL, SYSTEM and Administrators full control, Users read, no
// owner. Under Wine only, the token's user gets full control besides: Wine
// keeps no descriptor but Unix permission bits, and gives the owner's bits
// only to entries of that user or of Everyone.
bool BuildAdminOnlyFileDescriptor(std::vector<BYTE>& descriptor);

// Creates the folder name inside parent, relative to parent's handle, with
// the admin-only descriptor; a link or file at the name is refused. The new
// folder is returned opened and checked (with the rights given besides the
// checked folder's own). Invalid when it exists already or cannot be made.
CheckedFolder CreateAdminOnlyFolder(const CheckedFolder& parent, const std::wstring& name, DWORD access = 0);
// The same without a descriptor of its own: the folder gets what parent
// passes on. For folders of a user's own (the per-user install folder of the
// updater's road), which keep that user's security.
CheckedFolder CreateInheritingFolder(const CheckedFolder& parent, const std::wstring& name, DWORD access = 0);
// Opens the deepest existing folder of a full drive path and creates every
// missing folder below it, each relative to the one above and with the
// admin-only descriptor. The folder itself is returned opened and checked;
// invalid when a folder on the way is a link or cannot be made.
CheckedFolder CreateAdminOnlyFolderPath(const std::wstring& path, DWORD access = 0);

// True for an owner an elevated program may trust: Administrators, SYSTEM,
// TrustedInstaller, or ownDefaultOwner (who this process makes the owner of
// what it creates).
// CreateAdminOnlyFolderPath with CreateInheritingFolder for each missing
// folder; onCreated (may be empty) is called with each folder this call made,
// opened with READ_CONTROL and WRITE_DAC besides.
CheckedFolder CreateInheritingFolderPath(const std::wstring& path, DWORD access = 0,
                                         const std::function<void(const CheckedFolder&)>& onCreated = nullptr);

bool IsTrustedOwnerSid(PSID owner, PSID ownDefaultOwner);
// The default owner of this process's token (under Wine, which reports its
// Unix user's files as owned by the token's user, that user).
bool OwnDefaultOwner(std::vector<BYTE>& sid);
// True when the opened file or folder (opened with READ_CONTROL) has a
// trusted owner.
bool IsOwnedByAdministrators(HANDLE handle);

// True when the descriptor lets someone other than a trusted owner (see
// IsTrustedOwnerSid) change the folder or what is in it: a missing (null)
// DACL, an untrusted owner, or an entry that allows a right to write, add,
// delete or change the security to anyone else (inherit-only entries count
// only through what they pass on to files and folders inside).
bool IsWritableByOthers(PSECURITY_DESCRIPTOR descriptor, PSID ownDefaultOwner);
// The check of a folder that lies on the way to an install folder (the folder
// that holds it and every folder above): true when the descriptor lets
// someone other than a trusted owner take the way away or change it: an
// untrusted owner, a missing (null) DACL, or an entry of anyone else that
// gives the right to delete or rename what is in the folder, to change its
// security or owner, or (but for a drive root, which cannot be deleted) to
// delete or rename the folder itself. Adding folders and files is no such
// right (a drive root lets every signed-in user add folders), and entries
// that only pass rights on to what is made inside count for nothing: the
// install folder is made with a protected descriptor of its own.
bool LetsOthersChangeTheWay(PSECURITY_DESCRIPTOR descriptor, bool driveRoot, PSID ownDefaultOwner);
// LetsOthersChangeTheWay on an opened folder (READ_CONTROL); true when its
// descriptor cannot be read.
bool FolderLetsOthersChangeTheWay(const CheckedFolder& folder);

// IsWritableByOthers on an opened folder's own descriptor (READ_CONTROL);
// true when it cannot be read.
bool FolderIsWritableByOthers(HANDLE folder);

// False only under Wine, which keeps no descriptor (it turns one into Unix
// permission bits and makes one up from them when asked), so that no access
// list there ever shows itself protected from its folder's.
bool DescriptorProtectionIsKept();
// The trust in a file an elevated program acts on because of what it says:
// true only for a trusted owner (see IsTrustedOwnerSid), a DACL protected
// from what its folder passes on (asked only when protectionKept) and no
// entry that lets anyone else change it (see IsWritableByOthers).
bool IsAdminOnlyFileDescriptor(PSECURITY_DESCRIPTOR descriptor, PSID ownDefaultOwner, bool protectionKept);
// IsAdminOnlyFileDescriptor on an opened file's own descriptor (READ_CONTROL);
// false when it cannot be read.
bool IsAdminOnlyFile(HANDLE file);

// What reading a file written for administrators found.
enum class AdminFileRead {
    Read,
    Missing,       // nothing at the name
    NotAdminOnly,  // a folder, a link, a file with a second name, one others could
                   // change or that administrators cannot read: nothing it says counts
    TooLarge,      // an administrators' file over the bound
    Failed,        // it could not be opened or read
};
// Reads the file "name" of an opened folder whole, opened relative to the
// folder's handle without following a link and read through that same
// handle, only when it is a plain file with one name that IsAdminOnlyFile
// trusts, at most largest bytes long.
AdminFileRead ReadAdminOnlyFileIn(const CheckedFolder& folder, const std::wstring& name, size_t largest,
                                  std::string& bytes);
// ReadAdminOnlyFileIn on the folder that holds path, opened and checked once;
// true when it was read.
bool ReadWholeAdministratorsFile(const std::wstring& path, size_t largest, std::string& bytes);
