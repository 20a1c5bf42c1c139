#include "test_processes.h"

StartedProcess StartProgram(const std::wstring& program, const std::wstring& arguments) {
    StartedProcess started;
    std::wstring commandLine = L"\"" + program + L"\"";
    if (!arguments.empty()) commandLine += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (CreateProcessW(program.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
        CloseHandle(info.hThread);
        started.process.Reset(info.hProcess);
        started.processId = info.dwProcessId;
    }
    return started;
}

bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(50);
    }
}

bool WaitForExit(const StartedProcess& process, DWORD timeoutMs, DWORD* exitCode) {
    if (!process.process) return false;
    if (WaitForSingleObject(process.process.Get(), timeoutMs) != WAIT_OBJECT_0) return false;
    if (exitCode) GetExitCodeProcess(process.process.Get(), exitCode);
    return true;
}

void EndProcess(StartedProcess& process) {
    if (!process.process) return;
    if (WaitForSingleObject(process.process.Get(), 0) == WAIT_TIMEOUT) {
        TerminateProcess(process.process.Get(), 0);
        WaitForSingleObject(process.process.Get(), 10000);
    }
    process.process.Reset();
}

namespace {
struct BoxSearch {
    DWORD processId;
    HWND found;
};

BOOL CALLBACK FindBox(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<BoxSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    if (owner == search->processId && wcscmp(className, L"#32770") == 0) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND FindMessageBoxOf(DWORD processId) {
    BoxSearch search{processId, nullptr};
    EnumWindows(FindBox, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring MessageBoxText(HWND box) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 1024);  // the static control of a message box
    return text;
}

std::wstring WindowTitle(HWND window) {
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
    return text;
}
