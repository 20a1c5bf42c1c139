#include "skinui/skin_frame.h"

#include <windowsx.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/log.h"
#include "skinui/control.h"
#include "skinui/dialog_builder.h"
#include "skinui/paint_manager.h"

void RemoveWindowCaption(HWND hwnd) {
    LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    style &= ~static_cast<LONG_PTR>(WS_CAPTION);
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    SetWindowLongPtrW(hwnd, GWL_STYLE, style);
}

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

LRESULT CaptionHitTest(CPaintManagerUI& manager, HWND hwnd, LPARAM lParam) {
    POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ScreenToClient(hwnd, &pt);
    RECT client = {};
    GetClientRect(hwnd, &client);
    RECT caption = manager.GetCaptionRect();
    if (pt.x >= client.left + caption.left && pt.x < client.right - caption.right && pt.y >= caption.top &&
        pt.y < caption.bottom) {
        CControlUI* control = manager.FindControl(pt);
        if (control) {
            std::wstring kind = control->GetClass();
            if (kind != L"ButtonUI" && kind != L"OptionUI" && kind != L"TextUI") return HTCAPTION;
        }
    }
    return HTCLIENT;
}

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

bool BuildSkinnedWindow(HWND hwnd, CPaintManagerUI& manager, LPCWSTR zipType, UINT zipId,
                        const std::wstring& skinFile, IDialogBuilderCallback* callback, INotifyUI* notifier) {
    RemoveWindowCaption(hwnd);
    manager.Init(hwnd);
    if (!LoadSkinZipResource(zipType, zipId)) WriteLog(3, L"skin resource %s %u not found", zipType, zipId);
    CDialogBuilder builder;
    bool built = manager.AttachDialog(builder.Create(skinFile, nullptr, callback, &manager));
    manager.AddNotifier(notifier);
    return built;
}
