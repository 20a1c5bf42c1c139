// The sample client's updater, "Update.exe": shows the window titled
// "Kestrano_Update_MainWindow" and records the install result message that a
// silent installation posts to it.
//   /result=FILE   where to append "result=N" for each result message
//                  (default %TEMP%\kestrano-update-result.txt)
//   /setup=PATH    start that setup program with "/Silentinstall", wait for
//                  it, note "exit=N", and end after the result has arrived or
//                  a short grace period
#include "sample_window.h"

namespace {

UINT g_resultMessage = 0;
std::wstring g_resultFile;
bool g_gotResult = false;

LRESULT CALLBACK UpdaterProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == g_resultMessage && g_resultMessage != 0) {
        AppendLine(g_resultFile, L"result=" + std::to_wstring(static_cast<unsigned>(wParam)));
        g_gotResult = true;
        return 0;
    }
    if (msg == WM_DESTROY) PostQuitMessage(0);
    return DefWindowProcW(window, msg, wParam, lParam);
}

// Pumps messages until the handle is signalled (or only for the time given when it is null).
void PumpUntil(HANDLE handle, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs) return;
        DWORD count = handle ? 1 : 0;
        DWORD wait = MsgWaitForMultipleObjects(count, handle ? &handle : nullptr, FALSE, timeoutMs - elapsed, QS_ALLINPUT);
        if (handle && wait == WAIT_OBJECT_0) return;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

int RunSetup(const std::wstring& setupPath) {
    std::wstring commandLine = L"\"" + setupPath + L"\" /Silentinstall";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(setupPath.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        AppendLine(g_resultFile, L"start-failed=" + std::to_wstring(GetLastError()));
        return 1;
    }
    PumpUntil(process.hProcess, INFINITE);
    DWORD exitCode = 0;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    PumpUntil(nullptr, g_gotResult ? 200 : 2000);  // a posted result may still be queued
    AppendLine(g_resultFile, L"exit=" + std::to_wstring(exitCode));
    return 0;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    g_resultFile = SwitchValue(commandLine, L"/result");
    if (g_resultFile.empty()) {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        g_resultFile = std::wstring(temp) + L"kestrano-update-result.txt";
    }
    g_resultMessage = RegisterWindowMessageW(L"Kestrano{3E5A9B14-6D2F-4C81-B7A0-52F19C3D8E47}");
    if (!CreateSampleWindow(instance, L"KestranoSampleUpdater", L"Kestrano_Update_MainWindow", UpdaterProc)) return 1;
    AppendLine(g_resultFile, L"ready");

    std::wstring setup = SwitchValue(commandLine, L"/setup");
    if (!setup.empty()) return RunSetup(setup);
    return RunMessageLoop();
}
