// Full access for the local group "Users" on a file or folder: the entry is
// placed before the inherited entries and replaces older explicit ones. Only
// the per-user data root and what lies below it (config.ini, the client's
// per-user folders) may get it: the programs run with administrator rights,
// and a "Users" entry on the program folder would let any local user replace
// the programs that administrators run from it.
#pragma once

#include <windows.h>
#include <vector>

// Adds the entry to the object's DACL; false when any step fails (nothing
// changed). The entry is opened without following a link and changed through
// that handle. A path outside the per-user data root, and an entry that is a
// link, a file with more than one name, or really lies elsewhere (below the
// Windows folder, for the system account) is refused with the log line
// "GrantUsersFullAccess refused %s: outside the per-user data folder".
bool GrantUsersFullAccess(const wchar_t* path);
// The same on an entry already opened without following a link (READ_CONTROL,
// WRITE_DAC, FILE_READ_ATTRIBUTES); path names it for the checks and the log.
bool GrantUsersFullAccessByHandle(HANDLE entry, const wchar_t* path);
// The checks on the opened entry (see GrantUsersFullAccess).
bool IsGrantableEntry(HANDLE entry, const wchar_t* path);
// True for the per-user data root itself and everything below it.
bool IsInsideUserDataRoot(const wchar_t* path);

// The building step, on descriptors in memory: from an existing security
// descriptor, makes a self-relative one whose DACL holds the old explicit
// entries (without those for usersSid), one inheritable GENERIC_ALL entry for
// usersSid, then the old inherited entries, with the control bits carried over.
bool BuildUsersFullAccessDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, PSID usersSid,
                                    std::vector<BYTE>& newDescriptor);

// The SID of the account name "Users" on the local machine.
bool LookupUsersSid(std::vector<BYTE>& sid);
