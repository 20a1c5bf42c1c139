// What the borderless skinned windows share: the caption style taken off, the
// frame messages answered so that no frame is drawn, the caption band that
// drags the window, and the skin zip loaded from the program's resources.
#pragma once

#include <windows.h>

#include <string>

class CPaintManagerUI;
class IDialogBuilderCallback;
class INotifyUI;

// Clears WS_CAPTION and adds WS_CLIPSIBLINGS and WS_CLIPCHILDREN.
void RemoveWindowCaption(HWND hwnd);
// Answers WM_NCCALCSIZE, WM_NCPAINT and WM_NCLBUTTONDBLCLK with 0 and
// WM_NCACTIVATE with 1 when wParam is 0, else 0; false for other messages.
bool HandleBorderlessFrameMessage(UINT msg, WPARAM wParam, LRESULT& result);
// WM_NCHITTEST: HTCAPTION inside the caption band unless a button, option or
// text control is under the point; HTCLIENT everywhere else (no resizing border).
LRESULT CaptionHitTest(CPaintManagerUI& manager, HWND hwnd, LPARAM lParam);
// Copies the zip resource (type, integer id) of the toolkit's resource module
// into a buffer kept for the life of the process and gives it to the toolkit;
// false when it is missing, empty or cannot be loaded.
bool LoadSkinZipResource(LPCWSTR type, UINT id);
// The skinned window's part of WM_CREATE: the caption taken off, the manager
// on the window, the skin zip resource (type, id) handed to the toolkit (a
// missing one is logged), the tree built from the skin file and attached, and
// the notifier registered. False when no tree could be built.
bool BuildSkinnedWindow(HWND hwnd, CPaintManagerUI& manager, LPCWSTR zipType, UINT zipId,
                        const std::wstring& skinFile, IDialogBuilderCallback* callback, INotifyUI* notifier);
