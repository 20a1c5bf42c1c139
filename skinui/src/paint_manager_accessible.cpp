// The paint manager's side of screen readers: the controls' child ids, the
// WinEvents, WM_GETOBJECT and default actions carried out from the message
// loop.
#include <ole2.h>
#include <oleacc.h>

#include "accessible_window.h"
#include "skinui/control.h"
#include "skinui/paint_manager.h"

const std::vector<CControlUI*>& CPaintManagerUI::AllControls() {
    if (allControlsStale_) {
        allControls_.clear();
        if (root_) root_->CollectControls(allControls_);
        allControlsStale_ = false;
    }
    return allControls_;
}

void CPaintManagerUI::ControlAdded() { allControlsStale_ = true; }

LONG CPaintManagerUI::AccessibleId(CControlUI* control) {
    const std::vector<CControlUI*>& all = AllControls();
    for (size_t i = 0; i < all.size(); ++i) {
        if (all[i] == control) return static_cast<LONG>(i + 1);
    }
    return 0;
}

CControlUI* CPaintManagerUI::AccessibleControl(LONG id) {
    const std::vector<CControlUI*>& all = AllControls();
    if (id < 1 || static_cast<size_t>(id) > all.size()) return nullptr;
    return all[static_cast<size_t>(id - 1)];
}

std::vector<CControlUI*> CPaintManagerUI::AccessibleChildren() {
    EnsureLayout();
    std::vector<CControlUI*> shown;
    for (CControlUI* control : AllControls()) {
        if (control->AccessibleRole() == 0 || !control->IsVisibleInTree()) continue;
        const RECT& at = control->GetPos();
        if (at.right > at.left && at.bottom > at.top) shown.push_back(control);
    }
    return shown;
}

void CPaintManagerUI::NotifyAccessibleEvent(DWORD event, CControlUI* control) {
    if (!hwnd_ || !control) return;
    if (event == EVENT_OBJECT_SHOW || event == EVENT_OBJECT_HIDE) pageChanged_ = true;
    // A child window raises its own events; layouts and pictures have none.
    if (control->GetChildWindow() || control->AccessibleRole() == 0) return;
    if (event != EVENT_OBJECT_HIDE && !control->IsVisibleInTree()) return;
    LONG id = AccessibleId(control);
    if (id) NotifyWinEvent(event, hwnd_, OBJID_CLIENT, id);
}

void CPaintManagerUI::TellPageChange() {
    if (!pageChanged_ || !hwnd_) return;
    pageChanged_ = false;
    // The client area's children are others now.
    NotifyWinEvent(EVENT_OBJECT_REORDER, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void CPaintManagerUI::PostDefaultAction(CControlUI* control) {
    LONG id = AccessibleId(control);
    if (hwnd_ && id) PostMessageW(hwnd_, DefaultActionMessage(), static_cast<WPARAM>(id), 0);
}

void CPaintManagerUI::RunDefaultAction(LONG id) {
    CControlUI* control = AccessibleControl(id);
    if (control && control->IsVisibleInTree()) control->DoDefaultAction();
}

bool CPaintManagerUI::AnswerGetObject(WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (static_cast<DWORD>(lParam) != static_cast<DWORD>(OBJID_CLIENT) || !root_) return false;
    if (!accessibleLink_) accessibleLink_ = std::make_shared<AccessibleLink>(AccessibleLink{this});
    IAccessible* object = CreateAccessibleWindow(accessibleLink_);
    result = LresultFromObject(__uuidof(IAccessible), wParam, object);
    object->Release();
    // Without COM on this thread Windows answers with its plain client object.
    return result > 0;
}

void CPaintManagerUI::DisconnectAccessible() {
    if (accessibleLink_) accessibleLink_->manager = nullptr;
    accessibleLink_.reset();
}
