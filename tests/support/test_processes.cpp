#include "test_processes.h"

#include <cstdio>

#include "foundation/text.h"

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

namespace {

constexpr DWORD kWindowWaitMs = 60000;

// What a started process did while its window was awaited, for a failure message.
std::wstring DescribeWindowlessStart(const StartedProcess& process) {
    if (!process.process) return L"could not be started (error " + std::to_wstring(GetLastError()) + L")";
    DWORD exitCode = 0;
    if (WaitForExit(process, 0, &exitCode)) {
        return L"ended with exit code " + std::to_wstring(exitCode) + L" and no window";
    }
    return L"showed no window within " + std::to_wstring(kWindowWaitMs / 1000) + L" s";
}

}  // namespace

::testing::AssertionResult StartWindowedProgram(const std::wstring& program, const wchar_t* windowClass,
                                                StartedProcess& started) {
    std::wstring attempts;
    for (int attempt = 1; attempt <= 2; ++attempt) {
        started = StartProgram(program, L"");
        auto windowShown = [&] {
            return FindWindowOf(started.processId, [&](HWND window) { return WindowClass(window) == windowClass; }) !=
                   nullptr;
        };
        if (started.process) WaitUntil([&] { return windowShown() || WaitForExit(started, 0); }, kWindowWaitMs);
        if (started.process && windowShown()) return ::testing::AssertionSuccess();
        std::wstring what = DescribeWindowlessStart(started);
        attempts += L"\n  start " + std::to_wstring(attempt) + L": " + what;
        EndProcess(started);
        if (attempt == 1) {
            std::printf("note: %s %s; it is started once more\n", WideToUtf8(program).c_str(),
                        WideToUtf8(what).c_str());
            std::fflush(stdout);
        }
    }
    return ::testing::AssertionFailure() << WideToUtf8(program) << " showed no " << WideToUtf8(windowClass)
                                         << " window:" << WideToUtf8(attempts);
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
struct WindowSearch {
    DWORD processId;
    const std::function<bool(HWND)>* matches;
    HWND found;
};

BOOL CALLBACK VisitWindow(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == search->processId && (*search->matches)(window)) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}
}  // namespace

HWND FindWindowOf(DWORD processId, const std::function<bool(HWND)>& matches) {
    WindowSearch search{processId, &matches, nullptr};
    EnumWindows(VisitWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

std::wstring WindowClass(HWND window) {
    wchar_t className[256] = {};
    GetClassNameW(window, className, 256);
    return className;
}

HWND FindMessageBoxOf(DWORD processId) {
    return FindWindowOf(processId, [](HWND window) { return WindowClass(window) == L"#32770"; });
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
