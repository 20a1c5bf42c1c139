// A window control's standard accessible object (the one Windows makes for an
// edit box) with the name and description the skin gives it, since the box
// has no label window beside it that Windows could take them from.
#pragma once

#include <windows.h>

#include <string>

// Answers WM_GETOBJECT for the window's client object with its standard
// object under that name and description; false when none could be made.
bool AnswerWithNamedObject(HWND hwnd, WPARAM wParam, const std::wstring& name, const std::wstring& description,
                           LRESULT& result);
