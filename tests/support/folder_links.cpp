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

}  // namespace

bool MakeFolderLink(const std::wstring& link, const std::wstring& target) {
    UnixFileNameOf convert = WineUnixFileName();
    if (!convert) {
        return CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY) && IsLinkFolder(link);
    }
    std::string unixTarget = UnixPathOf(convert, target);
    std::string unixLink = UnixPathOf(convert, link);
    if (unixTarget.empty() || unixLink.empty()) return false;
    // Wine starts a host program for a host executable, but its handle does
    // not tell when that program ends: wait for the link to show instead.
    std::string commandLine = "ln -s \"" + unixTarget + "\" \"" + unixLink + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessA("Z:\\bin\\ln", &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return WaitUntil([&] { return IsLinkFolder(link); }, 10000);
}
