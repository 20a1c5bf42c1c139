#include "folder_links.h"

#include <windows.h>
#include <aclapi.h>

#include <cstdlib>
#include <cwctype>

#include "foundation/checked_folder.h"
#include "foundation/folder_security.h"
#include "test_processes.h"

namespace {

using UnixFileNameOf = char*(CDECL*)(LPCWSTR);

// Wine's own export that maps a Windows path to the host's path; null on Windows.
UnixFileNameOf WineUnixFileName() {
    return reinterpret_cast<UnixFileNameOf>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
}

std::string UnixPathOf(UnixFileNameOf convert, const std::wstring& path) {
    char* unixPath = convert(path.c_str());
    if (!unixPath) return std::string();
    std::string result(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return result;
}

bool IsLinkFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Runs a host program (Wine starts one for a host executable); its handle
// does not tell when it ends, so the caller waits for what it does to show.
bool StartHostProgram(const char* program, std::string commandLine) {
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(program, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    UnixFileNameOf convert = WineUnixFileName();
    if (!convert) {
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLinkFolder(link);
    }
    std::string unixTarget = UnixPathOf(convert, target);
    std::string unixLink = UnixPathOf(convert, link);
    if (unixTarget.empty() || unixLink.empty()) return false;
    if (!StartHostProgram("Z:\\bin\\ln", "ln -s \"" + unixTarget + "\" \"" + unixLink + "\"")) return false;
    return WaitUntil([&] { return IsLinkFolder(link); }, 10000);
}

bool MakeFileLink(const std::wstring& link, const std::wstring& target) {
    UnixFileNameOf convert = WineUnixFileName();
    if (!convert) return CreateSymbolicLinkW(link.c_str(), target.c_str(), 0) != FALSE;
    std::string unixTarget = UnixPathOf(convert, target);
    std::string unixLink = UnixPathOf(convert, link);
    if (unixTarget.empty() || unixLink.empty()) return false;
    if (!StartHostProgram("Z:\\bin\\ln", "ln -s \"" + unixTarget + "\" \"" + unixLink + "\"")) return false;
    return WaitUntil([&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
}

bool RemoveFolderLink(const std::wstring& link) {
    UnixFileNameOf convert = WineUnixFileName();
    if (!convert) return RemoveDirectoryW(link.c_str()) != FALSE;
    std::string unixLink = UnixPathOf(convert, link);
    if (unixLink.empty() || !IsLinkFolder(link)) return false;
    // "rm" without "-r" removes the link itself, never what it leads to.
    if (!StartHostProgram("Z:\\bin\\rm", "rm \"" + unixLink + "\"")) return false;
    return WaitUntil([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; }, 10000);
}

bool RemoveFileLink(const std::wstring& link) {
    UnixFileNameOf convert = WineUnixFileName();
    if (!convert) return DeleteFileW(link.c_str()) != FALSE;
    std::string unixLink = UnixPathOf(convert, link);
    if (unixLink.empty() || !StartHostProgram("Z:\\bin\\rm", "rm \"" + unixLink + "\"")) return false;
    return WaitUntil([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; }, 10000);
}

bool LetEveryoneChange(const std::wstring& folder) {
    UnixFileNameOf convert = WineUnixFileName();
    if (convert) {
        const std::string unixFolder = UnixPathOf(convert, folder);
        if (unixFolder.empty() || !StartHostProgram("Z:\\bin\\chmod", "chmod 0777 \"" + unixFolder + "\""))
            return false;
        return WaitUntil([&] { return FolderLetsOthersChangeTheWay(CheckedFolder::Open(folder, READ_CONTROL)); },
                         10000);
    }
    EXPLICIT_ACCESS_W everyone{};
    BuildExplicitAccessWithNameW(&everyone, const_cast<wchar_t*>(L"Everyone"), GENERIC_ALL, SET_ACCESS,
                                 SUB_CONTAINERS_AND_OBJECTS_INHERIT);
    PACL acl = nullptr;
    if (SetEntriesInAclW(1, &everyone, nullptr, &acl) != ERROR_SUCCESS) return false;
    const DWORD set = SetNamedSecurityInfoW(const_cast<wchar_t*>(folder.c_str()), SE_FILE_OBJECT,
                                            DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    return set == ERROR_SUCCESS;
}

namespace {

// The prefix's "dosdevices" folder on the host, where Wine looks up drive letters.
std::string DosDevicesFolder() {
    const char* prefix = getenv("WINEPREFIX");
    if (!prefix || !*prefix) return std::string();
    return std::string(prefix) + "/dosdevices/";
}

}  // namespace

bool MapDriveLetter(wchar_t letter, const std::wstring& folder) {
    const std::wstring root = std::wstring(1, letter) + L":\\";
    UnixFileNameOf convert = WineUnixFileName();
    if (!convert) return DefineDosDeviceW(0, root.substr(0, 2).c_str(), folder.c_str()) != FALSE;
    const std::string unixFolder = UnixPathOf(convert, folder);
    const std::string devices = DosDevicesFolder();
    if (unixFolder.empty() || devices.empty()) return false;
    const std::string link = devices + static_cast<char>(towlower(letter)) + ":";
    if (!StartHostProgram("Z:\\bin\\ln", "ln -sfn \"" + unixFolder + "\" \"" + link + "\"")) return false;
    return WaitUntil([&] { return GetFileAttributesW(root.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
}

bool UnmapDriveLetter(wchar_t letter) {
    const std::wstring root = std::wstring(1, letter) + L":\\";
    if (!WineUnixFileName()) return DefineDosDeviceW(DDD_REMOVE_DEFINITION, root.substr(0, 2).c_str(), nullptr) != FALSE;
    const std::string devices = DosDevicesFolder();
    if (devices.empty()) return false;
    const std::string link = devices + static_cast<char>(towlower(letter)) + ":";
    if (!StartHostProgram("Z:\\bin\\rm", "rm -f \"" + link + "\"")) return false;
    return WaitUntil([&] { return GetFileAttributesW(root.c_str()) == INVALID_FILE_ATTRIBUTES; }, 10000);
}
