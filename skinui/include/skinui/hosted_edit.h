// What every edit box the toolkit places over a control does alike: it hands
// Tab, Enter and Esc to the window, as a dialog's boxes do, and Alt+letter to
// the window's mnemonics; a click or Windows giving it the focus gives its
// control the focus; and screen readers find it under its control's name and
// description, set on its own client object by Direct Annotation (where the
// system has no annotation service, the box answers with its standard object
// under that name instead).
#pragma once

#include <windows.h>

#include <string>

#include "skinui/types.h"

class CControlUI;

class HostedEdit {
public:
    // Names the box (again, after its control's name or description changed).
    void Name(HWND hwnd, const CControlUI& owner, const std::wstring& description);
    // The box's message before its own handling: true when it was answered
    // here (result set). Call it from the box's subclass procedure.
    bool OnMessage(CControlUI& owner, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // Shared by the boxes: a box shown or hidden with its control's place
    // in the tree; the height of a line in a font; the system's colours of
    // an edit box (in high contrast); a skin colour for GDI.
    static void Show(HWND hwnd, bool visibleInTree);
    static int FontHeight(HWND hwnd, HFONT font);
    static HBRUSH SystemColors(HDC dc, bool enabled);
    static COLORREF ToColorRef(ARGB color);

private:
    std::wstring description_;
    bool annotated_ = false;
};
