#include "skin_window_test.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "foundation/text.h"
#include "test_files.h"
#include "expected_dpi.h"
#include "test_paths.h"

void UseSkinZip(const std::wstring& fileName) {
    static std::map<std::wstring, std::vector<uint8_t>> zips;
    std::vector<uint8_t>& bytes = zips[fileName];
    if (bytes.empty()) bytes = ReadBytes(HostPathFromEnvironment("KESTRANO_SKIN_FIXTURES") + L"\\" + fileName);
    ASSERT_FALSE(bytes.empty()) << "missing fixture " << WideToUtf8(fileName);
    CPaintManagerUI::SetResourceZip(bytes.data(), static_cast<unsigned>(bytes.size()));
}

void PumpMessages() {
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(10);
    }
}

void SkinWindowTest::Open(const std::wstring& zip, const std::wstring& skin) {
    UseSkinZip(zip);
    frame_ = std::make_unique<CTestFrame>(skin);
    ASSERT_TRUE(frame_->Create(nullptr, L"SkinTest", WS_THICKFRAME, 0, 0, 0, 430, 430));
    frame_->CenterWindow();
    frame_->ShowWindow();
    PumpMessages();
}

void SkinWindowTest::TearDown() {
    if (frame_ && frame_->GetHWND()) DestroyWindow(frame_->GetHWND());
    PumpMessages();
}

POINT SkinWindowTest::CentreOf(const wchar_t* name) {
    const RECT& r = Find(name)->GetPos();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

void SkinWindowTest::Click(POINT pt) {
    LPARAM at = MAKELPARAM(pt.x, pt.y);
    SendMessageW(frame_->GetHWND(), WM_MOUSEMOVE, 0, at);
    SendMessageW(frame_->GetHWND(), WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(frame_->GetHWND(), WM_LBUTTONUP, 0, at);
}
