#include "foundation/protected_folders.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <userenv.h>

#include <cwctype>
#include <functional>

namespace {

constexpr wchar_t kProfileListKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

bool SameTextIgnoringCase(const wchar_t* a, size_t aLength, const wchar_t* b, size_t bLength) {
    return CompareStringOrdinal(a, static_cast<int>(aLength), b, static_cast<int>(bLength), TRUE) == CSTR_EQUAL;
}

// Runs a Windows call that fills a buffer of a given size and returns the
// length it needs or wrote; empty when it fails.
std::wstring FilledBy(const std::function<DWORD(wchar_t*, DWORD)>& fill) {
    std::wstring buffer(MAX_PATH, L'\0');
    DWORD length = fill(&buffer[0], static_cast<DWORD>(buffer.size()));
    if (length >= buffer.size()) {
        buffer.assign(length + 1, L'\0');
        length = fill(&buffer[0], static_cast<DWORD>(buffer.size()));
        if (length >= buffer.size()) return std::wstring();
    }
    buffer.resize(length);
    return buffer;
}

std::wstring FolderOfCsidl(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer))) return std::wstring();
    return buffer;
}

std::wstring KnownFolder(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, KF_FLAG_DONT_VERIFY, nullptr, &path)) && path) result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring EnvironmentFolder(const wchar_t* name) {
    return FilledBy([&](wchar_t* buffer, DWORD size) { return GetEnvironmentVariableW(name, buffer, size); });
}

// A userenv call that takes a buffer and its size in characters, in and out.
std::wstring ProfileFolder(BOOL(WINAPI* query)(LPWSTR, LPDWORD)) {
    DWORD size = MAX_PATH;
    std::wstring buffer(size, L'\0');
    if (!query(&buffer[0], &size)) {
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) return std::wstring();
        buffer.assign(size, L'\0');
        if (!query(&buffer[0], &size)) return std::wstring();
    }
    buffer.resize(wcslen(buffer.c_str()));
    return buffer;
}

// The profile folders of every account Windows knows on this machine.
std::vector<std::wstring> RegisteredProfileFolders() {
    std::vector<std::wstring> folders;
    HKEY list = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kProfileListKey, 0, KEY_READ, &list) != ERROR_SUCCESS) return folders;
    wchar_t name[256];
    for (DWORD index = 0;; ++index) {
        DWORD nameLength = 256;
        LONG status = RegEnumKeyExW(list, index, name, &nameLength, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) break;
        wchar_t path[MAX_PATH] = {};
        DWORD size = sizeof(path);
        // The value is an expandable text; it comes back expanded.
        if (RegGetValueW(list, name, L"ProfileImagePath", RRF_RT_REG_SZ, nullptr, path, &size) == ERROR_SUCCESS)
            folders.push_back(path);
    }
    RegCloseKey(list);
    return folders;
}

}  // namespace

std::wstring NormaliseFolderPath(const wchar_t* path) {
    if (!path || !*path) return std::wstring();
    std::wstring text(path);
    for (wchar_t& c : text)
        if (c == L'/') c = L'\\';
    if (StartsWith(text, L"\\\\?\\UNC\\"))
        text = L"\\\\" + text.substr(8);
    else if (StartsWith(text, L"\\\\?\\"))
        text = text.substr(4);

    // Relative parts, "." and "..", and trailing dots and blanks are resolved
    // the way Windows resolves them when the path is used.
    std::wstring full =
        FilledBy([&](wchar_t* buffer, DWORD size) { return GetFullPathNameW(text.c_str(), size, buffer, nullptr); });
    if (full.empty()) return std::wstring();
    // Short names (C:\PROGRA~1) of existing folders become their long names.
    std::wstring longName =
        FilledBy([&](wchar_t* buffer, DWORD size) { return GetLongPathNameW(full.c_str(), buffer, size); });
    if (!longName.empty()) full = longName;
    while (full.size() > 1 && full.back() == L'\\') full.pop_back();
    return full;
}

bool IsSameFolder(const std::wstring& a, const std::wstring& b) {
    const std::wstring left = NormaliseFolderPath(a.c_str()), right = NormaliseFolderPath(b.c_str());
    return !left.empty() && !right.empty() &&
           SameTextIgnoringCase(left.c_str(), left.size(), right.c_str(), right.size());
}

bool IsRootPath(const std::wstring& normalised) {
    if (normalised.size() == 2 && normalised[1] == L':') return true;
    if (StartsWith(normalised, L"\\\\")) {
        // "\\server" or "\\server\share": no folder below the share.
        size_t afterServer = normalised.find(L'\\', 2);
        return afterServer == std::wstring::npos || normalised.find(L'\\', afterServer + 1) == std::wstring::npos;
    }
    return false;
}

bool IsProtectedAmong(const std::wstring& normalised, const std::vector<std::wstring>& protectedFolders) {
    if (normalised.empty() || IsRootPath(normalised)) return true;
    for (const std::wstring& folder : protectedFolders) {
        if (folder.size() < normalised.size()) continue;
        if (folder.size() > normalised.size() && folder[normalised.size()] != L'\\') continue;
        // Either the folder itself or one that holds it.
        if (SameTextIgnoringCase(folder.c_str(), normalised.size(), normalised.c_str(), normalised.size())) return true;
    }
    return false;
}

std::vector<std::wstring> ProtectedFolders() {
    std::vector<std::wstring> raw;
    const std::wstring windows = FilledBy([](wchar_t* b, DWORD s) { return GetWindowsDirectoryW(b, s); });
    raw.push_back(windows);
    raw.push_back(FilledBy([](wchar_t* b, DWORD s) { return GetSystemWindowsDirectoryW(b, s); }));
    raw.push_back(FilledBy([](wchar_t* b, DWORD s) { return GetSystemDirectoryW(b, s); }));
    raw.push_back(FilledBy([](wchar_t* b, DWORD s) { return GetSystemWow64DirectoryW(b, s); }));
    // A 32-bit program reaches the 64-bit system folder under this name.
    if (!windows.empty()) raw.push_back(windows + L"\\Sysnative");

    for (int csidl : {CSIDL_WINDOWS, CSIDL_SYSTEM, CSIDL_SYSTEMX86, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86,
                      CSIDL_PROGRAM_FILES_COMMON, CSIDL_PROGRAM_FILES_COMMONX86, CSIDL_COMMON_APPDATA, CSIDL_PROFILE,
                      CSIDL_DESKTOPDIRECTORY, CSIDL_PERSONAL, CSIDL_MYPICTURES, CSIDL_MYMUSIC, CSIDL_MYVIDEO,
                      CSIDL_APPDATA, CSIDL_LOCAL_APPDATA, CSIDL_STARTMENU, CSIDL_PROGRAMS,
                      CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_COMMON_DOCUMENTS, CSIDL_COMMON_PICTURES, CSIDL_COMMON_MUSIC,
                      CSIDL_COMMON_VIDEO, CSIDL_COMMON_STARTMENU, CSIDL_COMMON_PROGRAMS})
        raw.push_back(FolderOfCsidl(csidl));
    for (REFKNOWNFOLDERID id : {FOLDERID_Downloads, FOLDERID_PublicDownloads, FOLDERID_Public})
        raw.push_back(KnownFolder(id));
    // The 64-bit program-files roots as a 32-bit program sees them.
    raw.push_back(EnvironmentFolder(L"ProgramW6432"));
    raw.push_back(EnvironmentFolder(L"CommonProgramW6432"));

    raw.push_back(ProfileFolder(GetProfilesDirectoryW));
    raw.push_back(ProfileFolder(GetDefaultUserProfileDirectoryW));
    raw.push_back(ProfileFolder(GetAllUsersProfileDirectoryW));
    for (const std::wstring& profile : RegisteredProfileFolders()) raw.push_back(profile);

    std::vector<std::wstring> folders;
    for (const std::wstring& folder : raw) {
        std::wstring normalised = NormaliseFolderPath(folder.c_str());
        if (!normalised.empty()) folders.push_back(normalised);
    }
    return folders;
}

bool IsNetworkOrDevicePath(const wchar_t* path) {
    if (!path) return false;
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (!separator(path[0]) || !separator(path[1])) return false;
    // "\\?\C:\..." is a drive path in its long form.
    const bool longDrivePath = path[2] == L'?' && separator(path[3]) && std::iswalpha(path[4]) && path[5] == L':' &&
                               (path[6] == L'\0' || separator(path[6]));
    return !longDrivePath;
}

bool IsInsideWindowsFolder(const std::wstring& normalised) {
    static const std::wstring windowsFolders[] = {
        NormaliseFolderPath(FilledBy([](wchar_t* b, DWORD s) { return GetWindowsDirectoryW(b, s); }).c_str()),
        NormaliseFolderPath(FilledBy([](wchar_t* b, DWORD s) { return GetSystemWindowsDirectoryW(b, s); }).c_str())};
    for (const std::wstring& windows : windowsFolders) {
        if (windows.empty() || normalised.size() <= windows.size() || normalised[windows.size()] != L'\\') continue;
        if (SameTextIgnoringCase(normalised.c_str(), windows.size(), windows.c_str(), windows.size())) return true;
    }
    return false;
}

bool IsProtectedFolder(const wchar_t* path) {
    if (IsNetworkOrDevicePath(path)) return true;
    // Looking up every special folder and normalising it on disk costs tens
    // of milliseconds under Wine, and a removal asks twice per folder; the
    // folders do not move while the program runs, so they are looked up once.
    static const std::vector<std::wstring> protectedFolders = ProtectedFolders();
    const std::wstring normalised = NormaliseFolderPath(path);
    return IsProtectedAmong(normalised, protectedFolders) || IsInsideWindowsFolder(normalised);
}
