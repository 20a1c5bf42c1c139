#include "foundation/processes.h"

#include <tlhelp32.h>

#include <functional>

#include "foundation/handles.h"
#include "foundation/product.h"

namespace {

constexpr DWORD kTerminateWaitMs = 10000;

// The companion programs that the setup program ends by name, in order.
constexpr const wchar_t* kSetupTerminationList[] = {
    L"Launch.exe",      L"Update.exe", L"Report.exe",           L"Kestrano.exe",     L"HallkitMedia.exe",
    L"PxScreenRec.exe", L"rdwk34.exe", L"HallkitScreenShare.exe", L"Hallkit_Vast.exe",
};

// Calls visit for every process in a snapshot until it returns false.
void ForEachProcess(const std::function<bool(const PROCESSENTRY32W&)>& visit) {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) return;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry)) {
        if (!visit(entry)) return;
    }
}

bool SameExeName(const wchar_t* a, const wchar_t* b) {
    return CompareStringOrdinal(a, -1, b, -1, TRUE) == CSTR_EQUAL;
}

void TerminateAndWait(HANDLE process) {
    if (TerminateProcess(process, 0)) WaitForSingleObject(process, kTerminateWaitMs);
}

bool WindowBelongsTo(HWND window, DWORD processId) {
    if (!window) return false;
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    return owner == processId;
}

}  // namespace

bool IsProcessRunning(const wchar_t* exeName) {
    bool found = false;
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        found = SameExeName(entry.szExeFile, exeName);
        return !found;
    });
    return found;
}

void KillProcessByName(const wchar_t* exeName) {
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (SameExeName(entry.szExeFile, exeName)) {
            UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
            if (process) TerminateAndWait(process.Get());
        }
        return true;
    });
}

void KillMainClient() {
    ForEachProcess([&](const PROCESSENTRY32W& entry) {
        if (!SameExeName(entry.szExeFile, kClientExeName)) return true;
        UniqueHandle process(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
        if (!process) return true;
        HWND mainWindow = FindWindowExW(nullptr, nullptr, kClientMainWindowClass, nullptr);
        HWND loginWindow = FindWindowExW(nullptr, nullptr, kClientLoginWindowClass, nullptr);
        if (WindowBelongsTo(mainWindow, entry.th32ProcessID) || WindowBelongsTo(loginWindow, entry.th32ProcessID)) {
            TerminateAndWait(process.Get());
        }
        return true;
    });
}

void StopClient() {
    KillMainClient();
    for (const wchar_t* name : kSetupTerminationList) KillProcessByName(name);
}

UINT RegisterUpdaterResultMessage() {
    return RegisterWindowMessageW(kUpdaterResultMessageName);
}

void NotifyUpdater(UINT resultMessage, bool success) {
    HWND updater = FindWindowW(nullptr, kUpdaterWindowTitle);
    if (updater) PostMessageW(updater, resultMessage, success ? 1 : 0, 0);
}
