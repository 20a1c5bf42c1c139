// Names a child window (an edit box the toolkit places over a control) for
// screen readers by Direct Annotation: the window's own client object keeps
// everything Windows gives an edit box (role, value, caret, text patterns for
// UI Automation) and takes the name and description the skin gives the
// control, which has no label window beside it that Windows could read them
// from.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>

// Sets the name (and the description, or clears it when there is none) on the
// window's client object through the given annotation service; false when the
// service refuses the name or the description.
bool AnnotateWindow(IAccPropServices& services, HWND hwnd, const std::wstring& name, const std::wstring& description);
// The same through the system's annotation service (COM must be initialised
// on the thread); false when the service is missing or refuses.
bool AnnotateWindow(HWND hwnd, const std::wstring& name, const std::wstring& description);
// Takes the window's annotations away (before the window is destroyed).
void ClearWindowAnnotation(IAccPropServices& services, HWND hwnd);
void ClearWindowAnnotation(HWND hwnd);
