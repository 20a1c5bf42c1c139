#include "foundation/system_libraries.h"

#include <delayimp.h>

#include <string>

#include "foundation/exit_codes.h"

namespace {

using SetDefaultDllDirectoriesCall = BOOL(WINAPI*)(DWORD);

// LoadLibraryExW knows LOAD_LIBRARY_SEARCH_SYSTEM32 where SetDefaultDllDirectories exists.
bool SearchFlagsKnown() {
    static const bool known =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories") != nullptr;
    return known;
}

// The delay-load helper asks before it loads a DLL; the module returned here
// is used instead of its own LoadLibraryA.
FARPROC WINAPI LoadDelayedFromSystemFolder(unsigned notification, PDelayLoadInfo info) {
    if (notification != dliNotePreLoadLibrary || !info || !info->szDll) return nullptr;
    wchar_t name[MAX_PATH] = {};
    HMODULE module = nullptr;
    if (MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH)) module = LoadSystemLibrary(name);
    // Returning nothing would let the helper load the bare name itself, from
    // the program's own folder first on a Windows without the DLL-directory
    // update: a program with administrator rights would run a planted DLL.
    if (!module) TerminateProcess(GetCurrentProcess(), kExitFailed);
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(module));
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* name) {
    if (!name || wcschr(name, L'\\') || wcschr(name, L'/')) return nullptr;
    if (SearchFlagsKnown()) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    // The DLLs it needs in turn are looked for beside it (in the system
    // folder), not beside the program first.
    return LoadLibraryExW((std::wstring(folder) + L"\\" + name).c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

void RestrictDllLoadingToSystemFolder() {
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
    __pfnDliNotifyHook2 = LoadDelayedFromSystemFolder;
}
