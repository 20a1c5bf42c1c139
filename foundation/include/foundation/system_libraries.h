// Where the programs load DLLs from: the Windows system folder only. Both
// programs run with administrator rights, often from a folder other users or
// web pages can write (the Downloads folder, a per-user install folder), where
// Windows would otherwise look first for a DLL it does not keep among its
// KnownDLLs. The DLLs the programs do not import at load time (see
// cmake/DelayImports.cmake) are loaded at their first use through the hook
// installed here.
#pragma once

#include <windows.h>

// The first thing both programs do: restricts the DLL search of the process
// to the system folder (SetDefaultDllDirectories, looked up at run time since
// Windows 7 without its update KB2533623 lacks it; there at least the current
// folder is taken out of the search) and has delay-loaded DLLs loaded from
// the system folder by full path.
void RestrictDllLoadingToSystemFolder();

// Loads a DLL of the system folder, never one of the same name elsewhere;
// null when the system folder has none.
HMODULE LoadSystemLibrary(const wchar_t* name);
