// Running programs: whether a program runs, ending the client's processes,
// and telling the client's updater how a silent installation ended.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "foundation/handles.h"

// True when some process has this executable file name (case ignored).
bool IsProcessRunning(const wchar_t* exeName);
// A running process, as a snapshot listed it.
struct RunningProcess {
    std::wstring exeName;
    DWORD processId = 0;
};

// Ends every process with this executable file name, waiting up to 10 s for
// each, and logs each one it ends (name, process id, session id). The client's own name "Kestrano.exe" is ended wherever its program
// lies; any other name (many products ship an "Update.exe") only when its
// program file lies inside one of the client's install folders. Empty folders,
// drive roots and protected folders do not count as install folders.
void KillProcessByName(const wchar_t* exeName, const std::vector<std::wstring>& installFolders);
// Ends the "Kestrano.exe" process that owns the client's main or login window.
void KillMainClient();
// The setup program's termination list: the main client, then every
// companion program by name, the companions only from the install folders.
void StopClient(const std::vector<std::wstring>& installFolders);
// A process StopClient would end, by the same rule: "Kestrano.exe" wherever
// its program lies (by its name alone), another name of the termination list
// only when its program file lies inside one of the install folders (another
// product's "Launch.exe" elsewhere is no client). Empty when none runs.
std::optional<RunningProcess> FindRunningClientProcess(const std::vector<std::wstring>& installFolders);
// True when path names something below folder (both made full and compared
// without regard to case); false when either is empty.
bool IsPathInsideFolder(const std::wstring& path, const std::wstring& folder);

// Opens a process found in a snapshot taken at listedAt (with the rights asked
// and PROCESS_QUERY_LIMITED_INFORMATION) and checks through the handle that it
// is still the process listed, since an id freed after the snapshot may belong
// to another program by now: its program file must be named listedExeName (case
// ignored) and it must have started no later than listedAt. Invalid otherwise.
UniqueHandle OpenListedProcess(DWORD processId, const wchar_t* listedExeName, const FILETIME& listedAt, DWORD rights);

// The registered message that carries the install result to the updater.
UINT RegisterUpdaterResultMessage();
// Posts the result (wParam 1 or 0) to the updater's window; nothing when it is not there.
void NotifyUpdater(UINT resultMessage, bool success);
