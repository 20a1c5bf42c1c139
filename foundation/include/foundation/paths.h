// Where the client's data lives: the per-user and machine-wide data roots,
// their subfolders and files, and the special folders used for shortcuts.
// Every folder function has a form without and one with a trailing backslash.
// Each path is empty when Windows cannot name the special folder it lies in:
// callers skip their step then, rather than act on a relative path.
#pragma once

#include <windows.h>
#include <string>

std::wstring GetUserDataDir(bool withSlash);    // %APPDATA%\KestranoData
std::wstring GetCommonDataDir(bool withSlash);  // %ALLUSERSPROFILE% data\KestranoData
std::wstring GetLogsDir(bool withSlash);
std::wstring GetCacheDir(bool withSlash);
std::wstring GetUpdateDir(bool withSlash);
std::wstring GetUploadDir(bool withSlash);
std::wstring GetConfigIniPath();
std::wstring GetTestModeIniPath();
// The all-users application-data folder with "\Kestrano" appended.
std::wstring GetCommonClientDir();
// The user's roaming application-data folder, created when missing.
std::wstring GetRoamingAppDataDir();

// Fill a buffer of MAX_PATH characters; the folder is created when missing.
// FALSE, with an empty buffer, when Windows cannot name the folder.
BOOL GetCommonDesktopDir(wchar_t* buffer);
BOOL GetUserDesktopDir(wchar_t* buffer);
BOOL GetCommonProgramsDir(wchar_t* buffer);
