#include "window_probe.h"

#include "foundation/text.h"

bool PumpMessages(DWORD forMs) {
    bool quit = false;
    DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) quit = true;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(5);
    } while (GetTickCount() - start < forMs);
    return quit;
}

CControlUI* WindowProbe::Find(const wchar_t* name) {
    CControlUI* control = manager_.FindControl(std::wstring(name));
    EXPECT_NE(control, nullptr) << WideToUtf8(name);
    return control;
}

bool WindowProbe::Shown(const wchar_t* name) {
    CControlUI* control = Find(name);
    return control && control->IsVisibleInTree();
}

bool WindowProbe::Enabled(const wchar_t* name) {
    CControlUI* control = Find(name);
    return control && control->IsEnabled();
}

std::wstring WindowProbe::Text(const wchar_t* name) {
    CControlUI* control = Find(name);
    return control ? control->GetText() : std::wstring();
}

::testing::AssertionResult WindowProbe::Click(const wchar_t* name) {
    manager_.EnsureLayout();
    CControlUI* control = Find(name);
    if (!control || !control->IsVisibleInTree()) return ::testing::AssertionFailure() << WideToUtf8(name) << " is not shown";
    const RECT& r = control->GetPos();
    LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(window_, WM_MOUSEMOVE, 0, at);
    SendMessageW(window_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(window_, WM_LBUTTONUP, 0, at);
    return ::testing::AssertionSuccess();
}
