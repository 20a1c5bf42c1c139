#include "skinui/skin_frame.h"

#include <windowsx.h>

#include <cstring>
#include <memory>
#include <vector>

#include "foundation/log.h"
#include "foundation/system_info.h"
#include "skinui/control.h"

namespace {

// Clears WS_CAPTION and adds WS_CLIPSIBLINGS and WS_CLIPCHILDREN.
void RemoveWindowCaption(HWND hwnd) {
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_CAPTION);
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
}

// No frame is computed or drawn, and a double click on it does nothing.
bool HandleBorderlessFrameMessage(UINT msg, WPARAM wParam, LRESULT& result) {
    switch (msg) {
        case WM_NCCALCSIZE:
        case WM_NCPAINT:
        case WM_NCLBUTTONDBLCLK:
            result = 0;
            return true;
        case WM_NCACTIVATE:
            result = wParam == 0 ? 1 : 0;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool LoadSkinZipResource(LPCWSTR type, UINT id) {
    HINSTANCE module = CPaintManagerUI::GetResourceInstance();
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!resource) return false;
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = LoadResource(module, resource);
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data || size == 0) return false;
    // The toolkit reads the zip whenever a window needs a file of it.
    static std::vector<std::unique_ptr<unsigned char[]>> keptZips;
    keptZips.emplace_back(new unsigned char[size]);
    std::memcpy(keptZips.back().get(), data, size);
    CPaintManagerUI::SetResourceZip(keptZips.back().get(), size);
    return true;
}

CSkinFrameWnd::CSkinFrameWnd(LPCWSTR zipType, UINT zipId) : zipType_(zipType), zipId_(zipId) {}

std::wstring CSkinFrameWnd::SkinFile() const { return IsChineseUI() ? L"Skin.xml" : L"Skin-en.xml"; }

LRESULT CSkinFrameWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HandleBorderlessFrameMessage(msg, wParam, result)) return result;
    switch (msg) {
        case WM_CREATE:
            return OnCreate();
        case WM_NCHITTEST:
            return CaptionHitTest(lParam);
        case WM_CLOSE:
            if (CloseAllowed()) CloseAndQuit();
            return 0;
        default:
            break;
    }
    if (HandleFrameMessage(msg, wParam, lParam, result)) return result;
    if (paintManager_.MessageHandler(msg, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

LRESULT CSkinFrameWnd::OnCreate() {
    RemoveWindowCaption(hwnd_);
    paintManager_.Init(hwnd_);
    if (zipType_ && !LoadSkinZipResource(zipType_, zipId_))
        WriteLog(3, L"skin resource %s %u not found", zipType_, zipId_);
    CDialogBuilder builder;
    skinBuilt_ = paintManager_.AttachDialog(builder.Create(SkinFile(), this, &paintManager_));
    paintManager_.AddNotifier(this);
    OnSkinCreated();
    return 0;
}

LRESULT CSkinFrameWnd::CaptionHitTest(LPARAM lParam) {
    // HTCAPTION inside the caption band unless a button, option or text control
    // is under the point; HTCLIENT everywhere else (no resizing border).
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(hwnd_, &pt);
    RECT client = {};
    GetClientRect(hwnd_, &client);
    RECT caption = paintManager_.GetCaptionRect();
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < caption.bottom) {
        CControlUI* control = paintManager_.FindControl(pt);
        if (control) {
            std::wstring kind = control->GetClass();
            if (kind != L"ButtonUI" && kind != L"OptionUI" && kind != L"TextUI") return HTCAPTION;
        }
    }
    return HTCLIENT;
}

void CSkinFrameWnd::CloseAndQuit() {
    ::ShowWindow(hwnd_, SW_HIDE);
    PostQuitMessage(0);
}
