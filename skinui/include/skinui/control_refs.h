// Work on the controls a window looked up by name, safe for the null
// reference that a skin without the control leaves.
#pragma once

#include <string>

#include "skinui/control.h"
#include "skinui/paint_manager.h"

// The control of that name as the kind the window expects, or null.
template <class T>
T* FindControlAs(CPaintManagerUI& manager, const wchar_t* name) {
    return dynamic_cast<T*>(manager.FindControl(std::wstring(name)));
}

inline void ShowControl(CControlUI* control, bool visible) {
    if (control) control->SetVisible(visible);
}

inline void EnableControl(CControlUI* control, bool enabled) {
    if (control) control->SetEnabled(enabled);
}

inline void SetControlText(CControlUI* control, const std::wstring& text) {
    if (control) control->SetText(text);
}
