#include "screen_reader.h"

#include "foundation/text.h"

namespace {

// The reader whose window's value changes are collected (one per process).
ScreenReader* g_listening = nullptr;
HWND g_listenedWindow = nullptr;
std::vector<std::wstring> g_announcedValues;

void CALLBACK ValueChanged(HWINEVENTHOOK, DWORD, HWND hwnd, LONG object, LONG child, DWORD, DWORD) {
    if (!g_listening || hwnd != g_listenedWindow) return;
    IAccessible* accessible = nullptr;
    VARIANT id;
    VariantInit(&id);
    if (FAILED(AccessibleObjectFromEvent(hwnd, static_cast<DWORD>(object), static_cast<DWORD>(child), &accessible, &id)))
        return;
    BSTR value = nullptr;
    if (accessible->get_accValue(id, &value) == S_OK) g_announcedValues.push_back(TakeBstr(value));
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
    g_announcedValues.clear();
    if (!hook_) {
        hook_ = SetWinEventHook(EVENT_OBJECT_VALUECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, ValueChanged, processId, 0,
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

const std::vector<std::wstring>& ScreenReader::AnnouncedValues() const { return g_announcedValues; }

std::string DescribeChildren(const std::vector<ReadChild>& children) {
    std::string text;
    for (const ReadChild& child : children) {
        char role[64] = {};
        GetRoleTextA(static_cast<DWORD>(child.role), role, sizeof(role));
        text += std::string(role) + " \"" + WideToUtf8(child.name) + "\"; ";
    }
    return text;
}
