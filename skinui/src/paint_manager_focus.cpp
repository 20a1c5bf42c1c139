// The paint manager's keyboard side: which control has the focus, the tab
// order, the dialog keys (Tab, Enter, Esc) and the focus ring.
#include <oleacc.h>

#include <wctype.h>

#include <algorithm>

#include "focus_ring.h"
#include "skinui/control.h"
#include "skinui/paint_manager.h"
#include "skinui/render.h"

bool CPaintManagerUI::TakesFocusNow(CControlUI* control) {
    if (!control || !control->IsFocusable() || !control->IsVisibleInTree()) return false;
    const RECT& at = control->GetPos();
    return at.right > at.left && at.bottom > at.top;
}

namespace {

// The controls that pass the test, in tab order: the skin's "taborder", then
// the skin's order.
template <class Test>
std::vector<CControlUI*> InTabOrder(const std::vector<CControlUI*>& all, Test passes) {
    std::vector<CControlUI*> chosen;
    for (CControlUI* control : all) {
        if (passes(control)) chosen.push_back(control);
    }
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const CControlUI* a, const CControlUI* b) { return a->GetTabOrder() < b->GetTabOrder(); });
    return chosen;
}

}  // namespace

std::vector<CControlUI*> CPaintManagerUI::GetTabOrder() {
    EnsureLayout();
    return InTabOrder(AllControls(), [this](CControlUI* control) { return TakesFocusNow(control); });
}

CControlUI* CPaintManagerUI::GetDefaultControl() {
    std::vector<CControlUI*> found = InTabOrder(AllControls(), [](CControlUI* control) {
        return control->IsDefaultControl() && control->IsEnabled() && control->IsVisibleInTree();
    });
    return found.empty() ? nullptr : found.front();
}

CControlUI* CPaintManagerUI::GetCancelControl() {
    // A page's own Cancel comes before the close button, which the skins put last.
    std::vector<CControlUI*> found = InTabOrder(AllControls(), [](CControlUI* control) {
        return control->IsCancelControl() && control->IsEnabled() && control->IsVisibleInTree();
    });
    return found.empty() ? nullptr : found.front();
}

bool CPaintManagerUI::HasKeyboardFocus() const {
    HWND focus = ::GetFocus();
    return focus && (focus == hwnd_ || IsChild(hwnd_, focus));
}

CControlUI* CPaintManagerUI::GetEnterControl() {
    if (focus_ && focus_->PressesOnEnter() && focus_->IsEnabled() && TakesFocusNow(focus_)) return focus_;
    return GetDefaultControl();
}

void CPaintManagerUI::SetFocus(CControlUI* control) { MoveFocusTo(control, true); }

void CPaintManagerUI::MoveFocusTo(CControlUI* control, bool chosen) {
    if (!hwnd_) return;
    focusChosen_ = chosen && control;
    if (control != focus_) {
        InvalidateFocusRing();
        focus_ = control;
        spaceTarget_ = nullptr;
        InvalidateFocusRing();
    }
    HWND child = control ? control->GetChildWindow() : nullptr;
    if (!HasKeyboardFocus()) return;
    if (child) {
        if (::GetFocus() != child) ::SetFocus(child);
        return;
    }
    // A drawn control, or the window itself: the window keeps the keyboard
    // focus and tells screen readers which of its controls has it (when it
    // gets the focus back from a child window, its WM_SETFOCUS tells them).
    if (::GetFocus() != hwnd_) {
        ::SetFocus(hwnd_);
    } else {
        TellFocus();
    }
}

void CPaintManagerUI::TellFocus() {
    if (!hwnd_ || ::GetFocus() != hwnd_) return;
    // With no control focused, the window itself (its client object) has the focus.
    NotifyWinEvent(EVENT_OBJECT_FOCUS, hwnd_, OBJID_CLIENT, focus_ ? AccessibleId(focus_) : CHILDID_SELF);
}

void CPaintManagerUI::ValidateFocus() {
    if (!root_ || !hwnd_) return;
    if (focus_ && TakesFocusNow(focus_)) return;
    std::vector<CControlUI*> order = GetTabOrder();
    CControlUI* next = order.empty() ? nullptr : order.front();
    if (next != focus_) MoveFocusTo(next, false);
}

void CPaintManagerUI::MoveFocus(int step) {
    std::vector<CControlUI*> order = GetTabOrder();
    if (order.empty()) {
        SetFocus(nullptr);
        return;
    }
    const int count = static_cast<int>(order.size());
    auto found = std::find(order.begin(), order.end(), focus_);
    int next = 0;
    if (found == order.end()) {
        next = step > 0 ? 0 : count - 1;
    } else {
        next = (static_cast<int>(found - order.begin()) + step + count) % count;
    }
    SetFocus(order[static_cast<size_t>(next)]);
}

void CPaintManagerUI::ShowFocusCues() {
    if (focusCues_) return;
    focusCues_ = true;
    // The ring and the mnemonics' underlines.
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

bool CPaintManagerUI::HandleMnemonic(wchar_t letter) {
    if (!root_ || !hwnd_ || !letter) return false;
    const wchar_t wanted = static_cast<wchar_t>(towupper(letter));
    for (CControlUI* control : GetTabOrder()) {
        if (control->Mnemonic() != wanted || !control->IsEnabled()) continue;
        ShowFocusCues();
        SetFocus(control);
        control->DoDefaultAction();
        return true;
    }
    return false;
}

bool CPaintManagerUI::HandleDialogKey(UINT key, bool repeated) {
    if (!root_ || !hwnd_) return false;
    EnsureLayout();
    ValidateFocus();
    switch (key) {
        case VK_TAB:
            ShowFocusCues();
            MoveFocus(GetKeyState(VK_SHIFT) < 0 ? -1 : +1);
            return true;
        case VK_SPACE:
            // Space presses when it is released, as on Windows' own buttons;
            // holding it down presses once.
            ShowFocusCues();
            if (!repeated) spaceTarget_ = focus_;
            return true;
        case VK_ESCAPE:
        case VK_RETURN: {
            ShowFocusCues();
            // Holding the key down presses once.
            if (repeated) return true;
            if (key == VK_ESCAPE) {
                if (CControlUI* cancel = GetCancelControl()) cancel->DoDefaultAction();
                return true;
            }
            if (focus_ && focus_->OnKeyDown(key)) return true;
            if (key == VK_RETURN) {
                if (CControlUI* fallback = GetDefaultControl()) fallback->DoDefaultAction();
            }
            return true;
        }
        default:
            if (!focus_ || !focus_->OnKeyDown(key)) return false;
            ShowFocusCues();
            return true;
    }
}

bool CPaintManagerUI::OnSpaceUp() {
    CControlUI* target = spaceTarget_;
    spaceTarget_ = nullptr;
    if (!target || target != focus_ || !TakesFocusNow(target)) return target != nullptr;
    target->OnKeyDown(VK_SPACE);
    return true;
}

RECT CPaintManagerUI::FocusRingRect(const CControlUI& control) const {
    RECT ring = control.FocusRect();
    int outset = FocusRingWidth(dpi_);
    InflateRect(&ring, outset, outset);
    // Kept inside the window, so that all four sides show.
    RECT client = {};
    GetClientRect(hwnd_, &client);
    ring.left = std::max(ring.left, client.left);
    ring.top = std::max(ring.top, client.top);
    ring.right = std::min(ring.right, client.right);
    ring.bottom = std::min(ring.bottom, client.bottom);
    return ring;
}

void CPaintManagerUI::InvalidateFocusRing() {
    if (focus_ && hwnd_) {
        RECT ring = FocusRingRect(*focus_);
        InvalidateRect(hwnd_, &ring, FALSE);
    }
}

void CPaintManagerUI::PaintFocusRing(RenderTarget& target) {
    if (!focusCues_ || !focus_ || !focus_->IsVisibleInTree()) return;
    HWND focus = ::GetFocus();
    HWND child = focus_->GetChildWindow();
    if (focus != hwnd_ && (!child || focus != child)) return;
    DrawFocusRing(target, FocusRingRect(*focus_), dpi_, highContrast_);
}

bool CPaintManagerUI::OnFocusMessage(UINT msg) {
    if (msg == WM_KILLFOCUS) {
        InvalidateFocusRing();
        return false;
    }
    // The window got the keyboard focus back (activated, a message box gone):
    // a control with a child window takes it on, as in a dialog.
    EnsureLayout();
    ValidateFocus();
    InvalidateFocusRing();
    if (HWND child = focus_ ? focus_->GetChildWindow() : nullptr) {
        ::SetFocus(child);
    } else {
        TellFocus();
    }
    return false;
}
