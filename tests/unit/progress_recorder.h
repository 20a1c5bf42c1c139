// A stand-in installer window for tests: a message-only window registered as
// the main frame, collecting the progress values posted to it.
#pragma once

#include <windows.h>

#include <vector>

#include "install/main_frame_access.h"

class ProgressRecorder : public IMainFrameWindow {
public:
    ProgressRecorder() {
        window_ = CreateWindowExW(0, L"STATIC", L"progress", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        SetMainFrame(this);
    }
    ~ProgressRecorder() override {
        SetMainFrame(nullptr);
        if (window_) DestroyWindow(window_);
    }
    HWND GetHWND() const override { return window_; }

    // Takes the progress messages queued so far, in order.
    std::vector<int> Drain() {
        MSG msg;
        while (PeekMessageW(&msg, window_, WM_INSTALL_PROGRESS, WM_INSTALL_PROGRESS, PM_REMOVE)) {
            values_.push_back(static_cast<int>(msg.wParam));
        }
        return values_;
    }

private:
    HWND window_ = nullptr;
    std::vector<int> values_;
};
