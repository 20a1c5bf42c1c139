// The paint manager's pages: which page the window shows, its title and
// message as screen readers read them, the control that gets the focus first,
// and the page's announcement (a focus event, an alert) when it appears.
#include <oleacc.h>

#include "skinui/control.h"
#include "skinui/paint_manager.h"

CControlUI* CPaintManagerUI::GetCurrentPage() {
    for (CControlUI* control : AllControls()) {
        if (control->IsPage() && control->IsVisibleInTree()) return control;
    }
    return nullptr;
}

CControlUI* CPaintManagerUI::PageControl(const std::wstring& name) {
    if (name.empty()) return nullptr;
    CControlUI* control = FindControl(name);
    return control && control->IsVisibleInTree() ? control : nullptr;
}

std::wstring CPaintManagerUI::PageTitle() {
    CControlUI* page = GetCurrentPage();
    CControlUI* title = page ? PageControl(page->PageTitle()) : nullptr;
    std::wstring text = title ? title->AccessibleName() : std::wstring();
    if (!text.empty() || !hwnd_) return text;
    wchar_t caption[256] = {};
    GetWindowTextW(hwnd_, caption, 256);
    return caption;
}

std::wstring CPaintManagerUI::PageMessage() {
    CControlUI* page = GetCurrentPage();
    CControlUI* message = page ? PageControl(page->PageText()) : nullptr;
    return message ? message->AccessibleName() : std::wstring();
}

bool CPaintManagerUI::IsPageAlert(CControlUI* control) {
    CControlUI* page = GetCurrentPage();
    return page && page->IsAlertPage() && control && control == PageControl(page->PageText());
}

void CPaintManagerUI::SettlePage() {
    if (!root_ || !hwnd_) return;
    CControlUI* page = GetCurrentPage();
    // A page is announced once the user can see it; a page that turns into
    // another one where it stands (a new title: the uninstaller's last page
    // telling that the removal did not finish) is announced again.
    const std::wstring title = page ? PageTitle() : std::wstring();
    const bool changed = (page != shownPage_ || title != shownPageTitle_) && IsWindowVisible(hwnd_);
    if (changed) {
        shownPage_ = page;
        shownPageTitle_ = title;
        focusChosen_ = false;
    }
    CControlUI* before = focus_;
    // The page's first control takes the focus when the page appears, and
    // when it becomes usable later (Retry once the last attempt has ended),
    // unless the user has put the focus on a control of their own choice.
    CControlUI* first = page ? PageControl(page->FirstFocus()) : nullptr;
    if (first && first != focus_ && TakesFocusNow(first) && (!focusChosen_ || !focus_ || !TakesFocusNow(focus_))) {
        MoveFocusTo(first, false);
    } else {
        ValidateFocus();
    }
    if (changed) AnnouncePage(focus_ != before);
}

void CPaintManagerUI::AnnouncePage(bool focusMoved) {
    // The window's name is the page's title; the focus is told again so that
    // the focused control is read with the new page's message.
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
    if (!focusMoved) TellFocus();
    CControlUI* page = shownPage_;
    if (page && page->IsAlertPage()) {
        CControlUI* message = PageControl(page->PageText());
        LONG id = message ? AccessibleId(message) : 0;
        NotifyWinEvent(EVENT_SYSTEM_ALERT, hwnd_, OBJID_CLIENT, id ? id : CHILDID_SELF);
    }
}
