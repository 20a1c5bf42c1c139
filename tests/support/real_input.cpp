#include "real_input.h"

#include <cstdlib>

#include "foundation/text.h"
#include "test_files.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

std::string g_error;

bool Request(const std::string& line) {
    static int sequence = 0;
    std::wstring folder = HostPathFromEnvironment("KESTRANO_INPUT_DIR");
    if (folder.empty()) {
        g_error = "no input server (KESTRANO_INPUT_DIR is not set)";
        return false;
    }
    wchar_t name[32] = {};
    _snwprintf(name, 31, L"%06d", ++sequence);
    std::wstring request = folder + L"\\" + name + L".req";
    std::wstring answer = folder + L"\\" + name + L".ack";
    if (!WriteText(request + L".tmp", line) || !MoveFileW((request + L".tmp").c_str(), request.c_str())) {
        g_error = "cannot write the request";
        return false;
    }
    for (int waited = 0; waited < 30000; waited += 20) {
        if (FileExists(answer)) {
            std::vector<std::string> lines = ReadLines(answer);
            g_error = lines.empty() ? "empty answer" : lines[0];
            return !lines.empty() && lines[0] == "ok";
        }
        Sleep(20);
    }
    g_error = "no answer from the input server";
    return false;
}

std::string Number(long value) { return std::to_string(value); }

}  // namespace

bool RealInput::Available() { return std::getenv("KESTRANO_INPUT_DIR") != nullptr; }

bool RealInput::Click(POINT screen) { return Request("click " + Number(screen.x) + " " + Number(screen.y)); }

bool RealInput::Drag(POINT from, POINT to) {
    return Request("drag " + Number(from.x) + " " + Number(from.y) + " " + Number(to.x) + " " + Number(to.y));
}

bool RealInput::Type(const std::wstring& text) { return Request("type " + WideToUtf8(text)); }

bool RealInput::Keys(const std::wstring& keys) { return Request("key " + WideToUtf8(keys)); }

bool RealInput::Screenshot(const std::wstring& name, const RECT& screen) {
    return Request("shot " + WideToUtf8(name) + " " + Number(screen.left) + " " + Number(screen.top) + " " +
                   Number(screen.right) + " " + Number(screen.bottom));
}

const std::string& RealInput::Error() { return g_error; }

POINT SkinPointOnScreen(HWND window, int x, int y) {
    RECT r = {};
    GetWindowRect(window, &r);
    double scale = (r.right - r.left) / 480.0;
    return POINT{r.left + static_cast<LONG>(x * scale + 0.5), r.top + static_cast<LONG>(y * scale + 0.5)};
}

COLORREF ScreenPixel(POINT at) {
    HDC screen = GetDC(nullptr);
    COLORREF colour = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return colour;
}

bool Greenish(COLORREF c) { return GetGValue(c) > 140 && GetRValue(c) < 120 && GetBValue(c) < 160; }
bool Bluish(COLORREF c) { return GetBValue(c) > 200 && GetRValue(c) < 120; }
bool PaleBlue(COLORREF c) { return GetBValue(c) > 220 && GetRValue(c) >= 120 && GetRValue(c) < 225; }
bool Reddish(COLORREF c) { return GetRValue(c) > 200 && GetGValue(c) < 150 && GetBValue(c) < 130; }

std::vector<COLORREF> ScreenPixels(const RECT& r) {
    std::vector<COLORREF> pixels;
    if (r.right <= r.left || r.bottom <= r.top) return pixels;
    const int width = r.right - r.left, height = r.bottom - r.top;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP copy = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (copy && bits) {
        HGDIOBJ earlier = SelectObject(memory, copy);
        if (BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY)) {
            GdiFlush();
            const DWORD* pixel = static_cast<const DWORD*>(bits);
            const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
            pixels.reserve(count);
            // The section holds blue, green, red: turned round into COLORREFs.
            for (size_t i = 0; i < count; ++i)
                pixels.push_back(RGB((pixel[i] >> 16) & 0xFF, (pixel[i] >> 8) & 0xFF, pixel[i] & 0xFF));
        }
        SelectObject(memory, earlier);
    }
    if (copy) DeleteObject(copy);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

namespace {

// Whether the window's place on the screen shows more than one colour. A
// window that is shown but not yet painted shows one colour only (the empty
// display's black); every painted page has text, frames or pictures on it.
bool ShowsMoreThanOneColour(HWND window) {
    RECT r = {};
    if (!GetWindowRect(window, &r)) return false;
    const std::vector<COLORREF> pixels = ScreenPixels(r);
    for (size_t i = 1; i < pixels.size(); ++i)
        if (pixels[i] != pixels[0]) return true;
    return false;
}

}  // namespace

bool OnScreenWindow::Find(DWORD processId, const wchar_t* windowClass, DWORD timeoutMs) {
    const std::wstring wanted = windowClass;
    bool found = WaitUntil(
        [&] {
            window_ = FindWindowOf(processId, [&](HWND w) { return WindowClass(w) == wanted && IsWindowVisible(w); });
            return window_ != nullptr;
        },
        timeoutMs);
    return found && WaitUntil([&] { return ShowsMoreThanOneColour(window_); }, timeoutMs);
}

SIZE OnScreenWindow::Size() const {
    RECT r = {};
    GetWindowRect(window_, &r);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

bool OnScreenWindow::Shot(const std::wstring& name) const {
    RECT r = {};
    GetWindowRect(window_, &r);
    return RealInput::Screenshot(name, r);
}

bool OnScreenWindow::WaitForPixel(POINT skin, bool (*looksRight)(COLORREF), DWORD timeoutMs) const {
    return WaitUntil([&] { return looksRight(ScreenPixel(At(skin))); }, timeoutMs);
}
