// The sample client's main program, "Kestrano.exe": shows a top-level window of
// the client's main window class until it is ended.
//   /login      the login window's class instead
//   /nowindow   no window at all (a client process that owns no window)
#include "sample_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    if (!HasSwitch(commandLine, L"/nowindow")) {
        const wchar_t* className = HasSwitch(commandLine, L"/login") ? L"Kestrano_LoginWindow" : L"Kestrano_UIMainFrame";
        if (!CreateSampleWindow(instance, className, L"Kestrano", nullptr)) return 1;
    }
    return RunMessageLoop();
}
