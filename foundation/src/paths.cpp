#include "foundation/paths.h"

#include <shlobj.h>

#include "foundation/client_contract.h"
#include <shlwapi.h>

namespace {


// A special folder's full path; empty when Windows gives no full path for it,
// so that no caller goes on with a path relative to the current folder. (A
// folder that does not exist yet may still be named.)
std::wstring SpecialFolder(int csidl, bool create) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, csidl, create ? TRUE : FALSE);
    if (!buffer[0] || PathIsRelativeW(buffer)) return std::wstring();
    return buffer;
}

// The special folder with a name appended; empty when the folder is unknown.
std::wstring InSpecialFolder(int csidl, const wchar_t* name, bool withSlash) {
    std::wstring folder = SpecialFolder(csidl, false);
    if (folder.empty()) return folder;
    wchar_t buffer[MAX_PATH] = {};
    lstrcpynW(buffer, folder.c_str(), MAX_PATH);
    if (!PathAppendW(buffer, name)) return std::wstring();
    if (withSlash) PathAddBackslashW(buffer);
    return buffer;
}

std::wstring UserDataSubfolder(const wchar_t* name, bool withSlash) {
    std::wstring root = GetUserDataDir(true);
    if (root.empty()) return root;
    std::wstring path = root + name;
    if (withSlash) path += L'\\';
    return path;
}

std::wstring UserDataFile(const wchar_t* name) {
    std::wstring root = GetUserDataDir(false);
    return root.empty() ? root : root + L"\\" + name;
}

// Fills a buffer of MAX_PATH characters; FALSE, with the buffer emptied, when
// Windows cannot name the folder.
BOOL SpecialFolderInto(int csidl, wchar_t* buffer) {
    std::wstring folder = SpecialFolder(csidl, true);
    lstrcpynW(buffer, folder.c_str(), MAX_PATH);
    return folder.empty() ? FALSE : TRUE;
}

}  // namespace

std::wstring GetUserDataDir(bool withSlash) {
    return InSpecialFolder(CSIDL_APPDATA, kDataFolderName, withSlash);
}

std::wstring GetCommonDataDir(bool withSlash) {
    return InSpecialFolder(CSIDL_COMMON_APPDATA, kDataFolderName, withSlash);
}

std::wstring GetLogsDir(bool withSlash) {
    return UserDataSubfolder(L"logs", withSlash);
}

std::wstring GetCacheDir(bool withSlash) {
    return UserDataSubfolder(L"Cache", withSlash);
}

std::wstring GetUpdateDir(bool withSlash) {
    return UserDataSubfolder(L"update", withSlash);
}

std::wstring GetUploadDir(bool withSlash) {
    return UserDataSubfolder(L"upload", withSlash);
}

std::wstring GetConfigIniPath() {
    return UserDataFile(L"config.ini");
}

std::wstring GetTestModeIniPath() {
    return UserDataFile(L"testmode.ini");
}

std::wstring GetCommonClientDir() {
    return InSpecialFolder(CSIDL_COMMON_APPDATA, L"Kestrano", false);
}

std::wstring GetRoamingAppDataDir() {
    return SpecialFolder(CSIDL_APPDATA, true);
}

BOOL GetCommonDesktopDir(wchar_t* buffer) {
    return SpecialFolderInto(CSIDL_COMMON_DESKTOPDIRECTORY, buffer);
}

BOOL GetUserDesktopDir(wchar_t* buffer) {
    return SpecialFolderInto(CSIDL_DESKTOPDIRECTORY, buffer);
}

BOOL GetCommonProgramsDir(wchar_t* buffer) {
    return SpecialFolderInto(CSIDL_COMMON_PROGRAMS, buffer);
}
