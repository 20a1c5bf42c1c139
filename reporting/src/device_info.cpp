#include "reporting/mac_address.h"
#include "reporting/device_info.h"

#include <windows.h>
#include <wbemidl.h>

#include "foundation/handles.h"

namespace DeviceHelper {

namespace {

constexpr wchar_t kUnknownVersion[] = L"unknown";

// A VARIANT cleared when its scope ends.
class ScopedVariant {
public:
    ScopedVariant() { VariantInit(&value_); }
    ~ScopedVariant() { VariantClear(&value_); }
    ScopedVariant(const ScopedVariant&) = delete;
    ScopedVariant& operator=(const ScopedVariant&) = delete;
    VARIANT* Get() { return &value_; }

private:
    VARIANT value_;
};

// WMI acts as its caller: its proxies impersonate, whatever the process's
// default (identify only, see foundation/com_security.h), and every call is
// signed and encrypted.
HRESULT LetWmiImpersonate(IUnknown* proxy) {
    return CoSetProxyBlanket(proxy, RPC_C_AUTHN_WINNT, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_PKT_PRIVACY,
                             RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE);
}

// Runs the query on an initialised apartment; version keeps what it had
// when a step fails.
void QueryOSVersion(std::wstring& version) {
    ComPtr<IWbemLocator> locator;
    if (FAILED(CoCreateInstance(CLSID_WbemLocator, nullptr, CLSCTX_INPROC_SERVER, IID_IWbemLocator,
                                locator.PutVoid())))
        return;
    ComPtr<IWbemServices> services;
    UniqueBstr wmiNamespace(L"ROOT\\CIMV2");
    if (FAILED(locator->ConnectServer(wmiNamespace.Get(), nullptr, nullptr, nullptr, 0, nullptr, nullptr,
                                      services.Put())))
        return;
    if (FAILED(LetWmiImpersonate(services.Get()))) return;

    UniqueBstr language(L"WQL");
    UniqueBstr query(L"SELECT * FROM Win32_OperatingSystem");
    ComPtr<IEnumWbemClassObject> objects;
    if (FAILED(services->ExecQuery(language.Get(), query.Get(), WBEM_FLAG_FORWARD_ONLY | WBEM_FLAG_RETURN_IMMEDIATELY,
                                   nullptr, objects.Put())))
        return;
    // The enumerator is a proxy of its own. One that is no proxy (an
    // in-process WMI, as Wine's) has no blanket to set and needs none; on a
    // proxy left without it, the calls keep the identify level, which can
    // make them fail, never grant more.
    LetWmiImpersonate(objects.Get());
    for (;;) {
        ComPtr<IWbemClassObject> object;
        ULONG returned = 0;
        HRESULT next = objects->Next(WBEM_INFINITE, 1, object.Put(), &returned);
        if (FAILED(next) || returned == 0) return;
        ScopedVariant value;
        if (FAILED(object->Get(L"Version", 0, value.Get(), nullptr, nullptr))) return;
        if (value.Get()->vt == VT_BSTR && value.Get()->bstrVal) version = value.Get()->bstrVal;
    }
}

}  // namespace

void CGetDeviceInfo::GetMacAddress(std::string& mac) const {
    mac = ReadMacAddress(&GetAdaptersAddresses);
}

std::wstring CGetDeviceInfo::GetOSVersionText() const {
    std::wstring version = kUnknownVersion;
    ScopedCoInit com(COINIT_APARTMENTTHREADED);
    if (FAILED(com.Result())) return version;
    // The process's COM security is the program's to set, once, at its start
    // (ProcessComSecurity); the query's proxies get what WMI needs.
    QueryOSVersion(version);
    return version;
}

}  // namespace DeviceHelper
