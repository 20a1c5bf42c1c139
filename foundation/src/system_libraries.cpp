#include "foundation/system_libraries.h"

#include <delayimp.h>

#include <string>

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
    if (!MultiByteToWideChar(CP_ACP, 0, info->szDll, -1, name, MAX_PATH)) return nullptr;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(LoadSystemLibrary(name)));
}

}  // namespace

HMODULE LoadSystemLibrary(const wchar_t* name) {
    if (!name || wcschr(name, L'\\') || wcschr(name, L'/')) return nullptr;
    if (SearchFlagsKnown()) return LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    wchar_t folder[MAX_PATH] = {};
    UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    return LoadLibraryW((std::wstring(folder) + L"\\" + name).c_str());
}

void RestrictDllLoadingToSystemFolder() {
    auto setDefault = reinterpret_cast<SetDefaultDllDirectoriesCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetDefaultDllDirectories")));
    if (!setDefault || !setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) SetDllDirectoryW(L"");
    __pfnDliNotifyHook2 = LoadDelayedFromSystemFolder;
}
