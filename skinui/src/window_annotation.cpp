#include <initguid.h>

#include "skinui/window_annotation.h"

#include <ole2.h>

#include "foundation/handles.h"

bool AnnotateWindow(IAccPropServices& services, HWND hwnd, const std::wstring& name, const std::wstring& description) {
    if (!hwnd) return false;
    const DWORD object = static_cast<DWORD>(OBJID_CLIENT);
    if (FAILED(services.SetHwndPropStr(hwnd, object, CHILDID_SELF, PROPID_ACC_NAME, name.c_str()))) return false;
    if (description.empty()) {
        MSAAPROPID cleared[] = {PROPID_ACC_DESCRIPTION};
        services.ClearHwndProps(hwnd, object, CHILDID_SELF, cleared, 1);
        return true;
    }
    return SUCCEEDED(services.SetHwndPropStr(hwnd, object, CHILDID_SELF, PROPID_ACC_DESCRIPTION, description.c_str()));
}

namespace {

ComPtr<IAccPropServices> SystemServices() {
    ComPtr<IAccPropServices> services;
    if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                services.PutVoid()))) {
        services.Reset();
    }
    return services;
}

}  // namespace

bool AnnotateWindow(HWND hwnd, const std::wstring& name, const std::wstring& description) {
    ComPtr<IAccPropServices> services = SystemServices();
    return services && AnnotateWindow(*services.Get(), hwnd, name, description);
}

void ClearWindowAnnotation(IAccPropServices& services, HWND hwnd) {
    MSAAPROPID props[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION};
    services.ClearHwndProps(hwnd, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, props, 2);
}

void ClearWindowAnnotation(HWND hwnd) {
    ComPtr<IAccPropServices> services = SystemServices();
    if (services) ClearWindowAnnotation(*services.Get(), hwnd);
}
