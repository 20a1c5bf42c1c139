// Notifications from the skin's controls to the window: a click on a button
// or option, a changed option selection. Receivers register with the paint
// manager (CPaintManagerUI::AddNotifier).
#pragma once

#include <windows.h>
#include <string>

class CControlUI;

// Notification types sent by the toolkit's controls.
inline constexpr wchar_t kNotifyClick[] = L"click";
inline constexpr wchar_t kNotifySelectChanged[] = L"selectchanged";

struct TNotifyUI {
    std::wstring sType;
    CControlUI* pSender = nullptr;
    DWORD dwTimestamp = 0;
    POINT ptMouse = {};
    WPARAM wParam = 0;
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};
