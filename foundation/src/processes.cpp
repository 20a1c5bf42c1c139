#include "foundation/processes.h"

#include <tlhelp32.h>

#include <functional>

#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/product.h"
#include "foundation/protected_folders.h"

namespace {

constexpr DWORD kTerminateWaitMs = 10000;


// Calls visit for every process in a snapshot until it returns false; takenAt
// is the time just before the snapshot was taken.
void ForEachProcess(const std::function<bool(const PROCESSENTRY32W&, const FILETIME& takenAt)>& visit) {
    FILETIME takenAt{};
    GetSystemTimeAsFileTime(&takenAt);
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (!visit(entry, takenAt)) return;
    }
}

// An empty name names no program (a snapshot may list a process without its
// file name: seen under Wine, on a busy machine, for a process just started).
bool SameExeName(const wchar_t* a, const wchar_t* b) {
    if (!a || !b || !*a || !*b) return false;
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

// The full path of a process's program file; empty when it cannot be read.
std::wstring ImagePathOf(HANDLE process) {
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    if (!QueryFullProcessImageNameW(process, 0, &image[0], &size)) return std::wstring();
    image.resize(size);
    return image;
}

bool ImageInsideAny(HANDLE process, const std::vector<std::wstring>& folders) {
    if (folders.empty()) return false;
    std::wstring image = ImagePathOf(process);
    for (const std::wstring& folder : folders)
        if (IsPathInsideFolder(image, folder)) return true;
    return false;
}

// The session a process runs in, as a number for the log ("?" when Windows cannot say).
std::wstring SessionTextOf(DWORD processId) {
    DWORD session = 0;
    return ProcessIdToSessionId(processId, &session) ? std::to_wstring(session) : std::wstring(L"?");
}

// Ends the listed process and waits for it; one log line says which process
// it was, whether it ended or not.
void TerminateAndWait(HANDLE process, const PROCESSENTRY32W& entry) {
    const std::wstring session = SessionTextOf(entry.th32ProcessID);
    if (!TerminateProcess(process, 0)) {
        const DWORD error = GetLastError();
        WriteLog(3, L"could not end %s, process id %lu, session %s: error %lu", entry.szExeFile,
                 static_cast<unsigned long>(entry.th32ProcessID), session.c_str(), static_cast<unsigned long>(error));
        return;
    }
    const bool ended = WaitForSingleObject(process, kTerminateWaitMs) == WAIT_OBJECT_0;
    WriteLog(3, L"ended %s, process id %lu, session %s%s", entry.szExeFile,
             static_cast<unsigned long>(entry.th32ProcessID), session.c_str(),
             ended ? L"" : L" (still there after 10 s)");
}

// The install folders that count: empty folders, drive roots and protected folders do not.
std::vector<std::wstring> UsableInstallFolders(const std::vector<std::wstring>& installFolders) {
    std::vector<std::wstring> folders;
    for (const std::wstring& folder : installFolders)
        if (!folder.empty() && !IsProtectedFolder(folder.c_str())) folders.push_back(folder);
    return folders;
}

// True when a process of this name in the snapshot is the client's: the
// client's own name wherever its program lies, any other name only when its
// program file lies inside one of the install folders.
bool IsClientsProcess(const PROCESSENTRY32W& entry, const FILETIME& takenAt, const std::vector<std::wstring>& folders) {
    if (SameExeName(entry.szExeFile, kClientExeName)) return true;
    if (folders.empty()) return false;
    UniqueHandle process = OpenListedProcess(entry.th32ProcessID, entry.szExeFile, takenAt, 0);
    return process && ImageInsideAny(process.Get(), folders);
}

bool WindowBelongsTo(HWND window, DWORD processId) {
    if (!window) return false;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == processId;
}

}  // namespace

UniqueHandle OpenListedProcess(DWORD processId, const wchar_t* listedExeName, const FILETIME& listedAt, DWORD rights) {
    UniqueHandle process(OpenProcess(rights | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId));
    if (!process) return process;
    const std::wstring image = ImagePathOf(process.Get());
    const size_t slash = image.find_last_of(L"\\/");
    const std::wstring name = slash == std::wstring::npos ? image : image.substr(slash + 1);
    FILETIME created{}, exited{}, kernel{}, user{};
    if (name.empty() || !SameExeName(name.c_str(), listedExeName) ||
        !GetProcessTimes(process.Get(), &created, &exited, &kernel, &user) || CompareFileTime(&created, &listedAt) > 0) {
        process.Reset();
    }
    return process;
}

bool IsProcessRunning(const wchar_t* exeName) {
    bool found = false;
    ForEachProcess([&](const PROCESSENTRY32W& entry, const FILETIME&) {
        found = SameExeName(entry.szExeFile, exeName);
        return !found;
    });
    return found;
}

bool IsPathInsideFolder(const std::wstring& path, const std::wstring& folder) {
    std::wstring fullPath = NormaliseFolderPath(path.c_str());
    std::wstring fullFolder = NormaliseFolderPath(folder.c_str());
    if (fullPath.empty() || fullFolder.empty() || fullPath.size() <= fullFolder.size()) return false;
    if (fullFolder.back() != L'\\' && fullPath[fullFolder.size()] != L'\\') return false;
    return CompareStringOrdinal(fullPath.c_str(), static_cast<int>(fullFolder.size()), fullFolder.c_str(),
                                static_cast<int>(fullFolder.size()), TRUE) == CSTR_EQUAL;
}

void KillProcessByName(const wchar_t* exeName, const std::vector<std::wstring>& installFolders) {
    // The client's name is its own; the other names are only ours inside the install folders.
    const bool anywhere = SameExeName(exeName, kClientExeName);
    const std::vector<std::wstring> folders = UsableInstallFolders(installFolders);
    if (!anywhere && folders.empty()) return;

    ForEachProcess([&](const PROCESSENTRY32W& entry, const FILETIME& takenAt) {
        if (SameExeName(entry.szExeFile, exeName)) {
            UniqueHandle process = OpenListedProcess(entry.th32ProcessID, entry.szExeFile, takenAt, PROCESS_TERMINATE | SYNCHRONIZE);
            if (process && (anywhere || ImageInsideAny(process.Get(), folders))) TerminateAndWait(process.Get(), entry);
        }
        return true;
    });
}

std::optional<RunningProcess> FindRunningClientProcess(const std::vector<std::wstring>& installFolders) {
    const std::vector<std::wstring> folders = UsableInstallFolders(installFolders);
    std::optional<RunningProcess> found;
    ForEachProcess([&](const PROCESSENTRY32W& entry, const FILETIME& takenAt) {
        for (const wchar_t* name : kProgramsEndedBySetup) {
            if (!SameExeName(entry.szExeFile, name)) continue;
            if (IsClientsProcess(entry, takenAt, folders)) found = RunningProcess{entry.szExeFile, entry.th32ProcessID};
            break;
        }
        return !found;
    });
    return found;
}

void KillMainClient() {
    ForEachProcess([&](const PROCESSENTRY32W& entry, const FILETIME& takenAt) {
        if (!SameExeName(entry.szExeFile, kClientExeName)) return true;
        UniqueHandle process = OpenListedProcess(entry.th32ProcessID, entry.szExeFile, takenAt, PROCESS_TERMINATE | SYNCHRONIZE);
        if (!process) return true;
        HWND mainWindow = FindWindowExW(nullptr, nullptr, kClientMainWindowClass, nullptr);
        HWND loginWindow = FindWindowExW(nullptr, nullptr, kClientLoginWindowClass, nullptr);
        if (WindowBelongsTo(mainWindow, entry.th32ProcessID) || WindowBelongsTo(loginWindow, entry.th32ProcessID)) {
            TerminateAndWait(process.Get(), entry);
        }
        return true;
    });
}

void StopClient(const std::vector<std::wstring>& installFolders) {
    KillMainClient();
    for (const wchar_t* name : kProgramsEndedBySetup) KillProcessByName(name, installFolders);
}

UINT RegisterUpdaterResultMessage() {
    return RegisterWindowMessageW(kUpdaterResultMessageName);
}

void NotifyUpdater(UINT resultMessage, bool success) {
    HWND updater = FindWindowW(nullptr, kUpdaterWindowTitle);
    if (updater) PostMessageW(updater, resultMessage, success ? 1 : 0, 0);
}
