// Real mouse and keyboard input for the window tests: requests carried out by
// input_server.py on the X display the program runs on (xdotool), so the
// program under test gets the same events a user's hands would make.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class RealInput {
public:
    // True when the test runs under input_server.py.
    static bool Available();
    // Each call returns once the input has been made; false (with the reason
    // in Error) when it could not be.
    static bool Click(POINT screen);
    static bool Drag(POINT from, POINT to);
    static bool Type(const std::wstring& text);
    // Keys by their X names ("End", "shift+Home", "Delete", "alt+F4").
    static bool Keys(const std::wstring& keys);
    // Saves the screen's rectangle as NAME.png in the screenshots folder.
    static bool Screenshot(const std::wstring& name, const RECT& screen);
    static const std::string& Error();
};

// The centre of a window's part given in 96-DPI client coordinates of a
// skinned window, scaled to the window's size (its skin is 480 wide at 96 DPI).
POINT SkinPointOnScreen(HWND window, int x, int y);

// The colour on the screen at a point, and the colours the tests look for.
COLORREF ScreenPixel(POINT at);
// The colours of a rectangle of the screen, row by row; empty when it cannot be read.
std::vector<COLORREF> ScreenPixels(const RECT& screen);
bool Greenish(COLORREF colour);
bool Bluish(COLORREF colour);
bool Reddish(COLORREF colour);
// The faded blue of a disabled button.
bool PaleBlue(COLORREF colour);

// A skinned window of another process, as a user's hands and eyes meet it.
class OnScreenWindow {
public:
    // Waits for the process's visible window of that class, then for its first paint.
    bool Find(DWORD processId, const wchar_t* windowClass, DWORD timeoutMs);
    HWND Window() const { return window_; }
    SIZE Size() const;
    // A point of the skin (96-DPI window coordinates) on the screen.
    POINT At(POINT skin) const { return SkinPointOnScreen(window_, skin.x, skin.y); }
    bool Click(POINT skin) { return RealInput::Click(At(skin)); }
    // Saves the whole window as NAME.png.
    bool Shot(const std::wstring& name) const;
    bool WaitForPixel(POINT skin, bool (*looksRight)(COLORREF), DWORD timeoutMs) const;

private:
    HWND window_ = nullptr;
};
