// SkinDemo: the test skin in a real window, for the tests that drive it with
// real X mouse and keyboard input. It writes to the file named on its command
// line, one line each: "ready DPI" then "control NAME LEFT TOP RIGHT BOTTOM" in
// screen pixels for the controls the tests aim at, "event TYPE SENDER ..." for
// every notification, "edit TEXT" when the secondary button is clicked, and
// "moved LEFT TOP" after the window has been dragged. The close button ends it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "foundation/text.h"
#include "skinui/skin_frame.h"
#include "test_frame.h"

namespace {

FILE* g_out = nullptr;

void WriteLine(const std::wstring& line) {
    if (!g_out) return;
    std::fputs((WideToUtf8(line) + "\n").c_str(), g_out);
    std::fflush(g_out);
}

void WriteControl(CTestFrame& frame, const wchar_t* name) {
    CControlUI* control = frame.Manager().FindControl(std::wstring(name));
    if (!control) return;
    RECT r = control->GetPos();
    MapWindowPoints(frame.GetHWND(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    wchar_t line[200];
    swprintf(line, 200, L"control %ls %ld %ld %ld %ld", name, r.left, r.top, r.right, r.bottom);
    WriteLine(line);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
    g_out = _wfopen(commandLine, L"w");
    if (!g_out) return 2;
    CPaintManagerUI::SetInstance(instance);
    if (!LoadSkinZipResource(L"TESTSKINZIP", 200)) return 3;

    CTestFrame frame(SkinFileForLanguage());
    frame.onEvent = [&frame](const std::wstring& event) {
        WriteLine(L"event " + event);
        if (event == L"click BtnSecondary") {
            WriteLine(L"edit " + frame.Manager().FindControl(std::wstring(L"EditPath"))->GetText());
        } else if (event == L"click BtnClose") {
            ShowWindow(frame.GetHWND(), SW_HIDE);
            PostQuitMessage(0);
        }
    };
    frame.onMessage = [&frame](UINT msg, WPARAM, LPARAM, LRESULT&) {
        if (msg == WM_EXITSIZEMOVE) {
            RECT r = {};
            GetWindowRect(frame.GetHWND(), &r);
            WriteLine(L"moved " + std::to_wstring(r.left) + L" " + std::to_wstring(r.top));
        }
        return false;
    };
    if (!frame.Create(nullptr, L"SkinDemo", WS_THICKFRAME, 0, 0, 0, 430, 430)) return 4;
    frame.CenterWindow();
    frame.ShowWindow();
    UpdateWindow(frame.GetHWND());
    frame.Manager().EnsureLayout();

    WriteLine(L"ready " + std::to_wstring(frame.Manager().GetDpi()));
    for (const wchar_t* name : {L"Root", L"BtnPrimary", L"OptAgree", L"EditPath", L"BtnSecondary", L"BtnClose",
                                L"LabelTitle", L"Licence"}) {
        WriteControl(frame, name);
    }
    WriteLine(L"shown");
    CPaintManagerUI::MessageLoop();
    DestroyWindow(frame.GetHWND());
    std::fclose(g_out);
    return 0;
}
