#include "test_frame.h"

#include "foundation/system_info.h"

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
    return CSkinFrameWnd::HandleMessage(msg, wParam, lParam);
}

std::wstring SkinFileForLanguage() { return IsChineseUI() ? L"Skin.xml" : L"Skin-en.xml"; }
