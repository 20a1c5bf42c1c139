#include <atomic>
#include "main_frame_access.h"

namespace {
std::atomic<IMainFrameWindow*> g_mainFrame{nullptr};
}

IMainFrameWindow* GetMainFrame() {
    return g_mainFrame;
}

void SetMainFrame(IMainFrameWindow* frame) {
    g_mainFrame = frame;
}

void PostInstallProgress(int percent) {
    IMainFrameWindow* frame = GetMainFrame();
    if (frame && frame->GetHWND()) PostMessageW(frame->GetHWND(), WM_INSTALL_PROGRESS, static_cast<WPARAM>(percent), 0);
}
