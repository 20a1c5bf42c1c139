#include "folder_links.h"

#include <windows.h>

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
