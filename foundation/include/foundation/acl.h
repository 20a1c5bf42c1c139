// The grant on the per-user data root and what the programs create in it
// (config.ini, the client's per-user folders). The client runs as the account
// whose data root it is, and needs to read, write and delete there, nothing
// more: the entry is for that account (this process's token user) with
// kDataModifyRights, not for every local user with full control, which other
// accounts would reach through bypass-traverse. It is placed before the
// inherited entries and replaces older explicit entries for that account and
// for "Users" (an earlier version's grant). Only the per-user data root and
// what lies below it may get it: the programs run with administrator rights.
#pragma once

#include <windows.h>
#include <vector>

// Reading, writing, running and deleting; not changing who may (no WRITE_DAC, WRITE_OWNER).
inline constexpr DWORD kDataModifyRights = FILE_GENERIC_READ | FILE_GENERIC_WRITE | FILE_GENERIC_EXECUTE | DELETE;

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

// The general form: grantedSid gets mask (inherited by files and folders),
// old explicit entries for it and for the alsoDropped SIDs go.
bool BuildGrantDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, PSID grantedSid, DWORD mask,
                          const std::vector<PSID>& alsoDropped, std::vector<BYTE>& newDescriptor);
// The data root's grant: ownUserSid gets kDataModifyRights; old explicit
// entries for it and for usersSid go.
bool BuildDataGrantDescriptor(PSECURITY_DESCRIPTOR oldDescriptor, PSID ownUserSid, PSID usersSid,
                              std::vector<BYTE>& newDescriptor);
// This process's token user.
bool OwnUserSid(std::vector<BYTE>& sid);

// The SID of the account name "Users" on the local machine.
bool LookupUsersSid(std::vector<BYTE>& sid);
