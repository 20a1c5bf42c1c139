#include "skinui/paint_manager.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>

#include "accessible_window.h"
#include "dpi.h"
#include "foundation/log.h"
#include "high_contrast.h"
#include "skin_images.h"
#include "skin_zip.h"
#include "skinui/container.h"
#include "skinui/control.h"
#include "skinui/render.h"

struct FontInfo {
    std::wstring face;
    int size = 12;
    bool bold = false;
    bool underline = false;
    HFONT font = nullptr;
    ~FontInfo() {
        if (font) DeleteObject(font);
    }
};

namespace {

HINSTANCE g_instance = nullptr;
HINSTANCE g_resourceInstance = nullptr;
SkinZip g_skinZip;

// The font used when a control names none the skin declares.
constexpr int kFallbackFontKey = INT_MIN;
constexpr wchar_t kFallbackFontFace[] = L"微软雅黑";
constexpr int kFallbackFontSize = 12;

}  // namespace

CPaintManagerUI::CPaintManagerUI() = default;

CPaintManagerUI::~CPaintManagerUI() {
    DisconnectAccessible();
    // The controls tell the manager as they go; they go while it is whole.
    root_.reset();
}

void CPaintManagerUI::SetInstance(HINSTANCE instance) {
    g_instance = instance;
    if (!g_resourceInstance) g_resourceInstance = instance;
}

HINSTANCE CPaintManagerUI::GetInstance() { return g_instance ? g_instance : GetModuleHandleW(nullptr); }

void CPaintManagerUI::SetResourceInstance(HINSTANCE instance) { g_resourceInstance = instance; }

HINSTANCE CPaintManagerUI::GetResourceInstance() { return g_resourceInstance ? g_resourceInstance : GetInstance(); }

void CPaintManagerUI::SetResourceZip(const void* data, unsigned int size) { g_skinZip.Set(data, size); }

bool CPaintManagerUI::LoadZipFile(const std::wstring& name, std::string& bytes) {
    if (!g_skinZip.IsSet()) {
        WriteLog(3, L"skin zip not set, cannot read %s", name.c_str());
        return false;
    }
    if (!g_skinZip.Read(name, bytes)) {
        WriteLog(3, L"skin zip: cannot read %s", name.c_str());
        return false;
    }
    return true;
}

void CPaintManagerUI::MessageLoop() {
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

void CPaintManagerUI::Init(HWND hwnd) {
    hwnd_ = hwnd;
    dpi_ = WindowDpi(hwnd);
    BOOL cues = FALSE;
    focusCues_ = SystemParametersInfoW(SPI_GETKEYBOARDCUES, 0, &cues, 0) && cues;
    highContrast_ = SystemHighContrastOn();
}

void CPaintManagerUI::RefreshHighContrast() {
    highContrast_ = SystemHighContrastOn();
    // Everything is drawn again, the edit boxes in their new colours too.
    if (hwnd_) RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    if (!root) return false;
    hot_ = captured_ = focus_ = shownPage_ = spaceTarget_ = nullptr;
    allControlsStale_ = true;
    root_.reset(root);
    root_->SetManager(this, nullptr);
    NeedUpdate();
    return true;
}

bool CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    if (!notifier || std::find(notifiers_.begin(), notifiers_.end(), notifier) != notifiers_.end()) return false;
    notifiers_.push_back(notifier);
    return true;
}

bool CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    auto found = std::find(notifiers_.begin(), notifiers_.end(), notifier);
    if (found == notifiers_.end()) return false;
    notifiers_.erase(found);
    return true;
}

void CPaintManagerUI::SendNotify(CControlUI* sender, LPCWSTR type, WPARAM wParam, LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = sender;
    msg.dwTimestamp = GetTickCount();
    msg.wParam = wParam;
    msg.lParam = lParam;
    GetCursorPos(&msg.ptMouse);
    if (hwnd_) ScreenToClient(hwnd_, &msg.ptMouse);
    // A receiver may add or remove receivers while it is told.
    std::vector<INotifyUI*> receivers = notifiers_;
    for (INotifyUI* receiver : receivers) receiver->Notify(msg);
}

CControlUI* CPaintManagerUI::FindControl(const std::wstring& name) const {
    return root_ ? root_->FindControlByName(name) : nullptr;
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) {
    EnsureLayout();
    return root_ ? root_->FindControlAt(pt) : nullptr;
}

void CPaintManagerUI::SetInitSize(int cx, int cy) {
    initSize_ = SIZE{cx, cy};
    if (hwnd_) SetWindowPos(hwnd_, nullptr, 0, 0, Scale(cx), Scale(cy), SWP_NOZORDER | SWP_NOMOVE | SWP_NOACTIVATE);
}

void CPaintManagerUI::SetMinInfo(int cx, int cy) { minInfo_ = SIZE{cx, cy}; }

void CPaintManagerUI::SetCaptionRect(const RECT& rect) { caption_ = rect; }

RECT CPaintManagerUI::GetCaptionRect() const { return Scale(caption_); }

void CPaintManagerUI::AddFont(int index, const std::wstring& face, int size, bool bold, bool underline) {
    auto info = std::make_unique<FontInfo>();
    info->face = face;
    info->size = size;
    info->bold = bold;
    info->underline = underline;
    fonts_[index] = std::move(info);
}

HFONT CPaintManagerUI::GetFont(int index) {
    auto found = fonts_.find(index);
    if (found == fonts_.end()) found = fonts_.find(0);
    if (found == fonts_.end()) {
        found = fonts_.find(kFallbackFontKey);
        if (found == fonts_.end()) {
            AddFont(kFallbackFontKey, kFallbackFontFace, kFallbackFontSize, false, false);
            found = fonts_.find(kFallbackFontKey);
        }
    }
    FontInfo& info = *found->second;
    if (!info.font) {
        // Sizes are pixel heights of the characters at 96 DPI.
        info.font = CreateFontW(-Scale(info.size), 0, 0, 0, info.bold ? FW_BOLD : FW_NORMAL, FALSE,
                                info.underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, info.face.c_str());
    }
    return info.font;
}

void CPaintManagerUI::AddDefaultAttributes(const std::wstring& kind,
                                           const std::vector<std::pair<std::wstring, std::wstring>>& attributes) {
    defaults_[kind] = attributes;
}

const std::vector<std::pair<std::wstring, std::wstring>>* CPaintManagerUI::GetDefaultAttributes(
    const std::wstring& kind) const {
    auto found = defaults_.find(kind);
    return found == defaults_.end() ? nullptr : &found->second;
}

int CPaintManagerUI::Scale(int value) const { return MulDiv(value, static_cast<int>(dpi_), 96); }

RECT CPaintManagerUI::Scale(const RECT& rect) const {
    return RECT{Scale(rect.left), Scale(rect.top), Scale(rect.right), Scale(rect.bottom)};
}

void CPaintManagerUI::NeedUpdate() {
    layoutDirty_ = true;
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
}

void CPaintManagerUI::EnsureLayout() {
    if (!layoutDirty_ || !root_ || !hwnd_) return;
    layoutDirty_ = false;
    RECT client = {};
    GetClientRect(hwnd_, &client);
    root_->SetPos(client);
    SyncChildWindows();
    TellPageChange();
    SettlePage();
}

void CPaintManagerUI::SyncChildWindows() {
    for (CControlUI* control : windowedControls_) control->ShowChildWindow(control->IsVisibleInTree());
}

void CPaintManagerUI::AddWindowedControl(CControlUI* control) {
    if (control && std::find(windowedControls_.begin(), windowedControls_.end(), control) == windowedControls_.end())
        windowedControls_.push_back(control);
}

void CPaintManagerUI::Invalidate(const RECT& rect) {
    if (hwnd_) InvalidateRect(hwnd_, &rect, FALSE);
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
    if (!hwnd_ || !control) return false;
    KillTimer(control, id);
    UINT_PTR windowTimer = nextTimer_++;
    if (!::SetTimer(hwnd_, windowTimer, elapseMs, nullptr)) return false;
    timers_.push_back(ControlTimer{control, id, windowTimer});
    return true;
}

void CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->control == control && it->id == id) {
            if (hwnd_) ::KillTimer(hwnd_, it->windowTimer);
            timers_.erase(it);
            return;
        }
    }
}

void CPaintManagerUI::KillTimers(CControlUI* control) {
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->control == control) {
            if (hwnd_) ::KillTimer(hwnd_, it->windowTimer);
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::ReapControl(CControlUI* control) {
    windowedControls_.erase(std::remove(windowedControls_.begin(), windowedControls_.end(), control),
                            windowedControls_.end());
    if (hot_ == control) hot_ = nullptr;
    if (captured_ == control) captured_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
    if (shownPage_ == control) shownPage_ = nullptr;
    if (spaceTarget_ == control) spaceTarget_ = nullptr;
    allControlsStale_ = true;
    KillTimers(control);
}

SkinImages& CPaintManagerUI::Images() {
    if (!images_) images_ = std::make_unique<SkinImages>();
    return *images_;
}

void CPaintManagerUI::SetDpi(UINT dpi) {
    if (dpi == 0 || dpi == dpi_) return;
    dpi_ = dpi;
    // The edit boxes take their new fonts before the old ones are deleted.
    std::vector<HFONT> oldFonts;
    for (auto& font : fonts_) {
        if (font.second->font) oldFonts.push_back(font.second->font);
        font.second->font = nullptr;
    }
    for (CControlUI* control : windowedControls_) control->ChildWindowFontChanged();
    for (HFONT font : oldFonts) DeleteObject(font);
    if (images_) images_->ClearScaled();
    NeedUpdate();
}

void CPaintManagerUI::Paint() {
    // Laid out (and the focus settled) first: that may add to what is painted.
    EnsureLayout();
    SettlePage();
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    if (!dc) return;
    RECT client = {};
    GetClientRect(hwnd_, &client);
    int width = std::max<int>(1, client.right), height = std::max<int>(1, client.bottom);
    if (!buffer_ || buffer_->Width() != width || buffer_->Height() != height) {
        buffer_ = std::make_unique<DibSection>(dc, width, height);
    }
    if (buffer_->Valid()) {
        RenderTarget target;
        target.dc = buffer_->Dc();
        target.bits = buffer_->Bits();
        target.width = width;
        target.height = height;
        target.clip = ps.rcPaint;
        GdiFlush();
        FillArgb(target, ps.rcPaint, highContrast_ ? SystemColor(COLOR_WINDOW) : 0xFFFFFFFF);
        if (root_ && root_->IsVisible()) root_->DoPaint(target);
        PaintFocusRing(target);
        BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
               ps.rcPaint.bottom - ps.rcPaint.top, buffer_->Dc(), ps.rcPaint.left, ps.rcPaint.top, SRCCOPY);
    }
    EndPaint(hwnd_, &ps);
}

CControlUI* CPaintManagerUI::MouseTargetAt(POINT pt) {
    CControlUI* control = FindControl(pt);
    while (control && !control->WantsMouse()) control = control->GetParent();
    return control;
}

void CPaintManagerUI::SendEvent(CControlUI* control, EventType type, POINT pt, WPARAM wParam) {
    if (!control) return;
    TEventUI event;
    event.type = type;
    event.ptMouse = pt;
    event.wParam = wParam;
    event.timestamp = GetTickCount();
    control->DoEvent(event);
}

void CPaintManagerUI::SetHot(CControlUI* control, POINT pt) {
    if (hot_ == control) return;
    CControlUI* old = hot_;
    hot_ = control;
    SendEvent(old, EventType::MouseLeave, pt);
    SendEvent(control, EventType::MouseEnter, pt);
}

bool CPaintManagerUI::MessageHandler(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    result = 0;
    if (!hwnd_) return false;
    switch (msg) {
        case WM_PAINT:
            Paint();
            return true;
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_SIZE:
            NeedUpdate();
            return false;
        case WM_SETTINGCHANGE:
        case WM_SYSCOLORCHANGE:
        case WM_THEMECHANGED:
            // High contrast turned on or off, or other system colours.
            RefreshHighContrast();
            return false;
        case WM_MOUSEMOVE: {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (!trackingMouse_) {
                TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, hwnd_, 0};
                trackingMouse_ = TrackMouseEvent(&track) != FALSE;
            }
            if (captured_) {
                SendEvent(captured_, EventType::MouseMove, pt, wParam);
            } else {
                CControlUI* target = MouseTargetAt(pt);
                SetHot(target, pt);
                SendEvent(target, EventType::MouseMove, pt, wParam);
            }
            return true;
        }
        case WM_MOUSELEAVE:
            trackingMouse_ = false;
            if (!captured_) SetHot(nullptr, POINT{-1, -1});
            return true;
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            CControlUI* target = MouseTargetAt(pt);
            // A click on a control that takes the focus gives it the focus;
            // a click anywhere else leaves the focus where it is.
            if (target && TakesFocusNow(target)) SetFocus(target);
            SetHot(target, pt);
            if (target) {
                captured_ = target;
                SetCapture(hwnd_);
                SendEvent(target, EventType::ButtonDown, pt, wParam);
            }
            return true;
        }
        case WM_LBUTTONUP: {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            if (captured_) {
                CControlUI* target = captured_;
                captured_ = nullptr;
                ReleaseCapture();
                SendEvent(target, EventType::ButtonUp, pt, wParam);
            }
            SetHot(MouseTargetAt(pt), pt);
            return true;
        }
        case WM_CAPTURECHANGED:
            if (captured_ && reinterpret_cast<HWND>(lParam) != hwnd_) {
                // The press is cancelled: released outside everything, no click.
                CControlUI* target = captured_;
                captured_ = nullptr;
                SendEvent(target, EventType::ButtonUp, POINT{INT_MIN / 2, INT_MIN / 2});
            }
            return false;
        case WM_MOUSEWHEEL: {
            POINT pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            ScreenToClient(hwnd_, &pt);
            SendEvent(MouseTargetAt(pt), EventType::ScrollWheel, pt, wParam);
            return true;
        }
        case WM_TIMER:
            for (const ControlTimer& timer : timers_) {
                if (timer.windowTimer == wParam) {
                    TEventUI event;
                    event.type = EventType::Timer;
                    event.wParam = timer.id;
                    event.timestamp = GetTickCount();
                    timer.control->DoEvent(event);
                    return true;
                }
            }
            return false;
        case WM_DPICHANGED: {
            SetDpi(HIWORD(wParam));
            const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
            if (suggested) {
                SetWindowPos(hwnd_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                             suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return true;
        }
        case WM_GETMINMAXINFO:
            if (minInfo_.cx > 0 || minInfo_.cy > 0) {
                auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
                info->ptMinTrackSize.x = Scale(minInfo_.cx);
                info->ptMinTrackSize.y = Scale(minInfo_.cy);
                return true;
            }
            return false;
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORSTATIC: {
            HWND child = reinterpret_cast<HWND>(lParam);
            HBRUSH brush = nullptr;
            for (CControlUI* control : windowedControls_) {
                if (control->GetChildWindow() == child) {
                    brush = control->ChildWindowColors(reinterpret_cast<HDC>(wParam));
                    break;
                }
            }
            if (!brush) return false;
            result = reinterpret_cast<LRESULT>(brush);
            return true;
        }
        case WM_KEYDOWN:
            return HandleDialogKey(static_cast<UINT>(wParam), (lParam & (1 << 30)) != 0);
        case WM_KEYUP:
            return wParam == VK_SPACE && OnSpaceUp();
        case WM_SYSKEYDOWN:
            if (wParam == VK_MENU) ShowFocusCues();
            return false;
        case WM_SYSCHAR:
            return HandleMnemonic(static_cast<wchar_t>(wParam));
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            return OnFocusMessage(msg);
        case WM_GETOBJECT:
            return AnswerGetObject(wParam, lParam, result);
        case WM_DESTROY:
            for (const ControlTimer& timer : timers_) ::KillTimer(hwnd_, timer.windowTimer);
            timers_.clear();
            DisconnectAccessible();
            return false;
        default:
            if (msg == DefaultActionMessage()) {
                RunDefaultAction(static_cast<LONG>(wParam));
                return true;
            }
            return false;
    }
}
