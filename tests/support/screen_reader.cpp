#include "screen_reader.h"

#include "foundation/text.h"

namespace {

// The reader whose window's value changes are collected (one per process).
ScreenReader* g_listening = nullptr;
HWND g_listenedWindow = nullptr;
std::vector<ReadChild> g_valueChanges;
std::vector<std::wstring> g_alerts;
std::vector<ScreenReader::FocusEvent> g_focusEvents;

std::wstring WindowName(HWND hwnd) {
    ComPtr<IAccessible> client;
    if (FAILED(AccessibleObjectFromWindow(hwnd, OBJID_CLIENT, __uuidof(IAccessible), client.PutVoid()))) return L"";
    return ReadAccessible(client.Get(), CHILDID_SELF).name;
}

// A value change as a screen reader reads it: the value each time, the role
// and name once per object. A bar that moves in small steps announces often,
// and the reader has to keep up with the window (a page that shows for two
// seconds must not pass while old announcements are still being read).
ReadChild ReadValueChange(IAccessible* object, LONG id) {
    ReadChild read;
    read.id = id;
    VARIANT self = ChildIdVariant(id);
    if (!g_valueChanges.empty() && g_valueChanges.back().id == id) {
        read.role = g_valueChanges.back().role;
        read.name = g_valueChanges.back().name;
    } else {
        VARIANT role;
        if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) read.role = role.lVal;
        BSTR name = nullptr;
        if (object->get_accName(self, &name) == S_OK) read.name = TakeBstr(name);
    }
    BSTR value = nullptr;
    if (object->get_accValue(self, &value) == S_OK) read.value = TakeBstr(value);
    return read;
}

void CALLBACK Announced(HWINEVENTHOOK, DWORD event, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (!g_listening) return;
    // The window's own events, and those of its child windows (the edit boxes).
    if (hwnd != g_listenedWindow && GetParent(hwnd) != g_listenedWindow) return;
    if (event != EVENT_OBJECT_VALUECHANGE && event != EVENT_SYSTEM_ALERT && event != EVENT_OBJECT_FOCUS) return;
    IAccessible* accessible = nullptr;
    VARIANT id;
    VariantInit(&id);
    if (FAILED(AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child), &accessible, &id)))
        return;
    if (event == EVENT_OBJECT_VALUECHANGE) {
        if (hwnd == g_listenedWindow) {
            g_valueChanges.push_back(ReadValueChange(accessible, id.vt == VT_I4 ? id.lVal : CHILDID_SELF));
        }
    } else if (id.vt == VT_I4) {
        ReadChild read = ReadAccessible(accessible, id.lVal);
        if (event == EVENT_SYSTEM_ALERT) {
            g_alerts.push_back(read.name);
        } else {
            g_focusEvents.push_back(ScreenReader::FocusEvent{read.role, read.name, WindowName(g_listenedWindow)});
        }
    }
    accessible->Release();
    VariantClear(&id);
}


}  // namespace

VARIANT ChildIdVariant(LONG id) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = id;
    return v;
}

std::wstring TakeBstr(BSTR text) {
    std::wstring result = text ? text : L"";
    SysFreeString(text);
    return result;
}

ReadChild ReadAccessible(IAccessible* object, LONG id) {
    ReadChild child;
    child.id = id;
    VARIANT self = ChildIdVariant(id);
    VARIANT role, state;
    if (SUCCEEDED(object->get_accRole(self, &role)) && role.vt == VT_I4) child.role = role.lVal;
    if (SUCCEEDED(object->get_accState(self, &state)) && state.vt == VT_I4) child.state = state.lVal;
    BSTR text = nullptr;
    if (object->get_accName(self, &text) == S_OK) child.name = TakeBstr(text);
    text = nullptr;
    if (object->get_accValue(self, &text) == S_OK) child.value = TakeBstr(text);
    text = nullptr;
    if (object->get_accDescription(self, &text) == S_OK) child.description = TakeBstr(text);
    text = nullptr;
    if (object->get_accKeyboardShortcut(self, &text) == S_OK) child.shortcut = TakeBstr(text);
    long left = 0, top = 0, width = 0, height = 0;
    if (SUCCEEDED(object->accLocation(&left, &top, &width, &height, self))) {
        child.location = RECT{left, top, left + width, top + height};
    }
    return child;
}

ScreenReader::ScreenReader() = default;

ScreenReader::~ScreenReader() {
    if (hook_) UnhookWinEvent(hook_);
    if (g_listening == this) g_listening = nullptr;
}

bool ScreenReader::Attach(HWND window) {
    window_ = window;
    client_.Reset();
    if (FAILED(AccessibleObjectFromWindow(window, OBJID_CLIENT, __uuidof(IAccessible), client_.PutVoid()))) return false;
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    g_listening = this;
    g_listenedWindow = window;
    g_valueChanges.clear();
    g_alerts.clear();
    g_focusEvents.clear();
    if (!hook_) {
        hook_ = SetWinEventHook(EVENT_SYSTEM_ALERT, EVENT_OBJECT_VALUECHANGE, nullptr, Announced, processId, 0,
                                WINEVENT_OUTOFCONTEXT);
    }
    return client_ && hook_;
}

std::vector<ReadChild> ScreenReader::Children() {
    std::vector<ReadChild> children;
    if (!client_) return children;
    LONG count = 0;
    if (FAILED(client_->get_accChildCount(&count)) || count <= 0) return children;
    std::vector<VARIANT> found(static_cast<size_t>(count));
    LONG obtained = 0;
    if (FAILED(AccessibleChildren(client_.Get(), 0, count, found.data(), &obtained))) return children;
    for (LONG i = 0; i < obtained; ++i) {
        VARIANT& entry = found[static_cast<size_t>(i)];
        if (entry.vt == VT_I4) {
            children.push_back(ReadAccessible(client_.Get(), entry.lVal));
        } else if (entry.vt == VT_DISPATCH && entry.pdispVal) {
            ComPtr<IAccessible> own;
            if (SUCCEEDED(entry.pdispVal->QueryInterface(__uuidof(IAccessible), own.PutVoid()))) {
                children.push_back(ReadAccessible(own.Get(), CHILDID_SELF));
            }
        }
        VariantClear(&entry);
    }
    return children;
}

std::optional<ReadChild> ScreenReader::Find(LONG role, const std::wstring& name) {
    for (const ReadChild& child : Children()) {
        if (child.role == role && child.name == name) return child;
    }
    return std::nullopt;
}

ReadChild ScreenReader::Window() { return client_ ? ReadAccessible(client_.Get(), CHILDID_SELF) : ReadChild{}; }

std::optional<ReadChild> ScreenReader::Focused() {
    if (!client_) return std::nullopt;
    VARIANT focus;
    VariantInit(&focus);
    if (client_->get_accFocus(&focus) != S_OK) return std::nullopt;
    std::optional<ReadChild> read;
    if (focus.vt == VT_I4) {
        read = ReadAccessible(client_.Get(), focus.lVal);
    } else if (focus.vt == VT_DISPATCH && focus.pdispVal) {
        ComPtr<IAccessible> own;
        if (SUCCEEDED(focus.pdispVal->QueryInterface(__uuidof(IAccessible), own.PutVoid()))) {
            read = ReadAccessible(own.Get(), CHILDID_SELF);
        }
    }
    VariantClear(&focus);
    return read;
}

HRESULT ScreenReader::DoDefaultAction(const ReadChild& child) {
    if (!client_) return E_FAIL;
    return client_->accDoDefaultAction(ChildIdVariant(child.id));
}

bool ScreenReader::WaitFor(const std::function<bool()>& condition, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
        if (condition()) return true;
        if (GetTickCount() - start >= timeoutMs) return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT);
    }
}

std::vector<ReadChild> ScreenReader::ChildrenOnceRead(const std::vector<std::pair<LONG, std::wstring>>& roleAndName,
                                                     DWORD timeoutMs) {
    std::vector<ReadChild> children;
    WaitFor([&] {
        children = Children();
        if (children.size() != roleAndName.size()) return false;
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i].role != roleAndName[i].first || children[i].name != roleAndName[i].second) return false;
        }
        return true;
    }, timeoutMs);
    return children;
}

const std::vector<ReadChild>& ScreenReader::ValueChanges() const { return g_valueChanges; }

const std::vector<std::wstring>& ScreenReader::Alerts() const { return g_alerts; }

const std::vector<ScreenReader::FocusEvent>& ScreenReader::FocusEvents() const { return g_focusEvents; }

bool ScreenReader::PageShown(const std::wstring& title) {
    for (const FocusEvent& event : g_focusEvents) {
        if (event.page == title) return true;
    }
    return Window().name == title;
}

std::string DescribeChildren(const std::vector<ReadChild>& children) {
    std::string text;
    for (const ReadChild& child : children) {
        char role[64] = {};
        GetRoleTextA(static_cast<DWORD>(child.role), role, sizeof(role));
        text += std::string(role) + " \"" + WideToUtf8(child.name) + "\"; ";
    }
    return text;
}
