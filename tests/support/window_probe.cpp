#include "window_probe.h"

#include <oleacc.h>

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

namespace {
std::wstring NameOf(CControlUI* control) { return control ? control->GetName() : std::wstring(); }
}  // namespace

std::wstring WindowProbe::FocusName() {
    manager_.EnsureLayout();
    return NameOf(manager_.GetFocus());
}

std::wstring WindowProbe::DefaultName() { return NameOf(manager_.GetEnterControl()); }

std::wstring WindowProbe::CancelName() { return NameOf(manager_.GetCancelControl()); }

::testing::AssertionResult WindowProbe::NothingCutOff() {
    manager_.EnsureLayout();
    std::vector<CControlUI*> all;
    if (manager_.GetRoot()) manager_.GetRoot()->CollectControls(all);
    std::string cutOff;
    for (CControlUI* control : all) {
        if (control->IsVisibleInTree() && !control->TextFits()) {
            cutOff += "\n  " + WideToUtf8(control->GetName()) + ": \"" + WideToUtf8(control->GetText()) + "\"";
        }
    }
    if (cutOff.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "text cut off at " << manager_.GetDpi() << " DPI:" << cutOff;
}

std::vector<std::wstring> WindowProbe::Unnamed() {
    std::vector<CControlUI*> all;
    if (manager_.GetRoot()) manager_.GetRoot()->CollectControls(all);
    std::vector<std::wstring> unnamed;
    for (CControlUI* control : all) {
        DWORD role = control->AccessibleRole();
        bool needsName = role == ROLE_SYSTEM_PUSHBUTTON || role == ROLE_SYSTEM_CHECKBUTTON || role == ROLE_SYSTEM_LINK ||
                         role == ROLE_SYSTEM_PROGRESSBAR || role == ROLE_SYSTEM_TEXT;
        if (needsName && control->AccessibleName().empty()) unnamed.push_back(control->GetName());
    }
    return unnamed;
}
