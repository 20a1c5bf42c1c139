// The window base of the skinned windows: registers the window class that the
// subclass names, creates the window, and routes every message of the window
// to the object's HandleMessage. The last message (WM_NCDESTROY) ends with
// OnFinalMessage, where a subclass may delete itself; a window whose creation
// fails never gets there, and the object stays its creator's. An exception
// that would leave HandleMessage is logged and stops there.
#pragma once

#include <windows.h>

class CWindowWnd {
public:
    CWindowWnd() = default;
    virtual ~CWindowWnd() = default;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return hwnd_; }
    operator HWND() const { return hwnd_; }

    // Registers the class on first use and creates the window; null on failure
    // (OnFinalMessage has not run: the caller still owns the object).
    HWND Create(HWND parent, LPCWSTR title, DWORD style, DWORD exStyle,
                int x = CW_USEDEFAULT, int y = CW_USEDEFAULT, int cx = CW_USEDEFAULT, int cy = CW_USEDEFAULT,
                HMENU menu = nullptr);
    // Centres the window on its owner, or on the work area of its monitor.
    void CenterWindow();
    // Shows (or hides) the window; a shown window takes the focus when asked.
    void ShowWindow(bool show = true, bool takeFocus = true);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    LRESULT PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);

protected:
    virtual LPCWSTR GetWindowClassName() const = 0;
    // The existing window class this one is built on (its procedure handles what
    // HandleMessage passes on); none for a plain window.
    virtual LPCWSTR GetSuperClassName() const { return nullptr; }
    virtual UINT GetClassStyle() const { return 0; }
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND hwnd) {}

    static LRESULT CALLBACK WindowProcedure(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    WNDPROC superProc_ = ::DefWindowProcW;
    // True inside Create: a window destroyed then was never handed over.
    bool creating_ = false;

private:
    bool RegisterWindowClass();
    bool RegisterSuperclass();
};
