#include "test_frame.h"

#include "foundation/system_info.h"
#include "skinui/skin_frame.h"

void CTestFrame::Notify(TNotifyUI& msg) {
    std::wstring event = msg.sType + L" " + (msg.pSender ? msg.pSender->GetName() : L"?");
    if (auto* option = dynamic_cast<COptionUI*>(msg.pSender)) {
        event += option->IsSelected() ? L" selected" : L" unselected";
    }
    events_.push_back(event);
    if (onEvent) onEvent(event);
}

LRESULT CTestFrame::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (onMessage && onMessage(msg, wParam, lParam, result)) return result;
    if (HandleBorderlessFrameMessage(msg, wParam, result)) return result;
    switch (msg) {
        case WM_CREATE: {
            RemoveWindowCaption(hwnd_);
            manager_.Init(hwnd_);
            CDialogBuilder builder;
            CControlUI* root = builder.Create(skinFile_, nullptr, this, &manager_);
            built_ = manager_.AttachDialog(root);
            manager_.AddNotifier(this);
            return 0;
        }
        case WM_NCHITTEST:
            return CaptionHitTest(manager_, hwnd_, lParam);
        default:
            break;
    }
    if (manager_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

std::wstring SkinFileForLanguage() { return IsChineseUI() ? L"Skin.xml" : L"Skin-en.xml"; }
