// What screen readers see of a skinned window's client area: an IAccessible
// whose children are the controls shown now (buttons, options, links, texts,
// progress bars as simple elements with the manager's child ids; the edit
// box as its own window's object), with role, name, state, value, location,
// default action, hit testing, focus and navigation.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <memory>

class CPaintManagerUI;

// The manager the accessible objects speak for; cleared when its window goes,
// after which they answer that they are disconnected.
struct AccessibleLink {
    CPaintManagerUI* manager = nullptr;
};

// The window's private message that carries out a control's default action
// (wParam: the control's child id).
UINT DefaultActionMessage();

// A new object for the window's client area, holding one reference.
IAccessible* CreateAccessibleWindow(std::shared_ptr<AccessibleLink> link);
