// config.ini of the per-user data root: writing values (creating the file and
// its folders, granting the account access to what is created) and reading them.
#pragma once

#include <windows.h>
#include <string>

inline constexpr wchar_t kConfigSectionDefault[] = L"Default";
inline constexpr wchar_t kConfigKeyLogLevel[] = L"LogLevel";
inline constexpr wchar_t kConfigSectionUpdate[] = L"UPDATE";
inline constexpr wchar_t kConfigKeyNewVersion[] = L"KestranoNew";
inline constexpr wchar_t kConfigKeyOldVersion[] = L"KestranoOld";

// Nonzero on success. Creates missing folders of the file's path by handle;
// a file or folder created here receives the data root's grant (see acl.h;
// folders on Vista and later). The file is opened relative to its folder's
// handle without following a link, refused when it is not a plain file with
// one name, and read, changed and written through that handle; a null value
// is written as an empty one.
BOOL WriteIniValue(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file);
// A text value, empty when missing (read into 260 characters).
std::wstring ReadIniString(const wchar_t* section, const wchar_t* key, const wchar_t* file);
// True for the name of an earlier version folder that "KestranoOld" may
// name: four numbers joined by dots ("1.26.0.700"), each of one to five
// digits, and not the version this program installs.
bool IsOldVersionFolderName(const std::wstring& name);
// The log threshold: "Default"/"LogLevel" of config.ini, 3 when missing, 0 when not a number.
int ReadLogLevelSetting();
// Creates every missing folder of a folder path, from the drive down, each by
// handle relative to the one above; newly created folders receive the data
// root's grant (see acl.h) on Vista and later.
void CreateFolderChainWithUsersAccess(const std::wstring& folder);
