#include "accessible_object.h"

#include <oleauto.h>

namespace {

// Windows' type library of Active Accessibility (oleacc.dll's), version 1.1.
const GUID kAccessibilityLibrary = {0x1ea4dbf0, 0x3c3b, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// IAccessible's description from the library, loaded once; null when Windows has none.
ITypeInfo* AccessibleTypeInfo() {
    static ITypeInfo* info = [] {
        ITypeLib* library = nullptr;
        ITypeInfo* found = nullptr;
        if (SUCCEEDED(LoadRegTypeLib(kAccessibilityLibrary, 1, 1, 0, &library))) {
            library->GetTypeInfoOfGuid(__uuidof(IAccessible), &found);
            library->Release();
        }
        return found;
    }();
    return info;
}

}  // namespace

HRESULT AccessibleObject::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = AccessibleTypeInfo() ? 1 : 0;
    return S_OK;
}

HRESULT AccessibleObject::GetTypeInfo(UINT index, LCID, ITypeInfo** info) {
    if (!info) return E_POINTER;
    *info = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* type = AccessibleTypeInfo();
    if (!type) return E_NOTIMPL;
    type->AddRef();
    *info = type;
    return S_OK;
}

HRESULT AccessibleObject::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
    ITypeInfo* type = AccessibleTypeInfo();
    return type ? DispGetIDsOfNames(type, names, count, ids) : E_NOTIMPL;
}

HRESULT AccessibleObject::Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* exception, UINT* argument) {
    ITypeInfo* type = AccessibleTypeInfo();
    if (!type) return E_NOTIMPL;
    return DispInvoke(static_cast<IAccessible*>(this), type, id, flags, params, result, exception, argument);
}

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
