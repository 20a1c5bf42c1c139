#include "foundation/paths.h"

#include <shlobj.h>
#include <shlwapi.h>

namespace {

constexpr wchar_t kDataFolderName[] = L"KestranoData";

std::wstring SpecialFolder(int csidl, bool create) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, csidl, create ? TRUE : FALSE);
    return buffer;
}

std::wstring DataRoot(int csidl, bool withSlash) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE);
    PathAppendW(buffer, kDataFolderName);
    if (withSlash) PathAddBackslashW(buffer);
    return buffer;
}

std::wstring UserDataSubfolder(const wchar_t* name, bool withSlash) {
    std::wstring path = GetUserDataDir(true) + name;
    if (withSlash) path += L'\\';
    return path;
}

}  // namespace

std::wstring GetUserDataDir(bool withSlash) {
    return DataRoot(CSIDL_APPDATA, withSlash);
}

std::wstring GetCommonDataDir(bool withSlash) {
    return DataRoot(CSIDL_COMMON_APPDATA, withSlash);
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
    return GetUserDataDir(false) + L"\\config.ini";
}

std::wstring GetTestModeIniPath() {
    return GetUserDataDir(false) + L"\\testmode.ini";
}

std::wstring GetCommonClientDir() {
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_COMMON_APPDATA, FALSE);
    PathAppendW(buffer, L"Kestrano");
    return buffer;
}

std::wstring GetRoamingAppDataDir() {
    return SpecialFolder(CSIDL_APPDATA, true);
}

BOOL GetCommonDesktopDir(wchar_t* buffer) {
    return SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_COMMON_DESKTOPDIRECTORY, TRUE);
}

BOOL GetUserDesktopDir(wchar_t* buffer) {
    return SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_DESKTOPDIRECTORY, TRUE);
}

BOOL GetCommonProgramsDir(wchar_t* buffer) {
    return SHGetSpecialFolderPathW(nullptr, buffer, CSIDL_COMMON_PROGRAMS, TRUE);
}
