#include "accessible_object.h"

HRESULT AccessibleObject::QueryInterface(REFIID riid, void** object) {
    if (!object) return E_POINTER;
    if (riid == __uuidof(IUnknown) || riid == __uuidof(IDispatch) || riid == __uuidof(IAccessible)) {
        *object = static_cast<IAccessible*>(this);
    } else if (riid == __uuidof(IOleWindow)) {
        *object = static_cast<IOleWindow*>(this);
    } else {
        *object = OtherInterface(riid);
        if (!*object) return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG AccessibleObject::AddRef() { return InterlockedIncrement(&references_); }

ULONG AccessibleObject::Release() {
    LONG left = InterlockedDecrement(&references_);
    if (left == 0) delete this;
    return left;
}

HRESULT AccessibleObject::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = ObjectWindow();
    return *window ? S_OK : RPC_E_DISCONNECTED;
}
