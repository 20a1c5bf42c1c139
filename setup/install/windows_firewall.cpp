#include "windows_firewall.h"

#include "foundation/handles.h"

const CLSID kClsidNetFwMgr = {0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}};
const IID kIidNetFwMgr = {0xF7898AF5, 0xCAC4, 0x4632, {0xA2, 0xEC, 0xDA, 0x06, 0xE5, 0x11, 0x1A, 0xF2}};
const CLSID kClsidNetFwAuthorizedApplication = {0xEC9846B3, 0x2762, 0x4A6B, {0xA2, 0x14, 0x6A, 0xCB, 0x60, 0x34, 0x62, 0xD2}};
const IID kIidNetFwAuthorizedApplication = {0xB5E64FFA, 0xC2C5, 0x444E, {0xA3, 0x01, 0xFB, 0x5E, 0x00, 0x01, 0x80, 0x50}};

HRESULT CWindowsFirewall::CreateAuthorizedApplication(INetFwAuthorizedApplication** application) {
    return CoCreateInstance(kClsidNetFwAuthorizedApplication, nullptr, CLSCTX_INPROC_SERVER,
                            kIidNetFwAuthorizedApplication, reinterpret_cast<void**>(application));
}

CWindowsFirewall::CWindowsFirewall() = default;

CWindowsFirewall::CWindowsFirewall(INetFwProfile* profile, ApplicationFactory factory)
    : profile_(profile), createApplication_(factory ? factory : CreateAuthorizedApplication) {
    if (profile_) profile_->AddRef();
}

CWindowsFirewall::~CWindowsFirewall() {
    ReleaseProfile();
}

HRESULT CWindowsFirewall::OpenCurrentProfile() {
    ReleaseProfile();
    ComPtr<INetFwMgr> manager;
    HRESULT result = CoCreateInstance(kClsidNetFwMgr, nullptr, CLSCTX_INPROC_SERVER, kIidNetFwMgr, manager.PutVoid());
    if (FAILED(result)) return result;
    ComPtr<INetFwPolicy> policy;
    result = manager->get_LocalPolicy(policy.Put());
    if (FAILED(result)) return result;
    return policy->get_CurrentProfile(&profile_);
}

HRESULT CWindowsFirewall::IsAppEnabled(const wchar_t* path, bool& enabled) {
    enabled = false;
    if (!profile_) return E_FAIL;
    ComPtr<INetFwAuthorizedApplications> applications;
    HRESULT result = profile_->get_AuthorizedApplications(applications.Put());
    if (FAILED(result)) return result;
    UniqueBstr image(path);
    if (!image.Get()) return E_OUTOFMEMORY;
    ComPtr<INetFwAuthorizedApplication> entry;
    if (FAILED(applications->Item(image.Get(), entry.Put())) || !entry) return S_OK;  // no such entry
    VARIANT_BOOL flag = VARIANT_FALSE;
    result = entry->get_Enabled(&flag);
    if (SUCCEEDED(result) && flag != VARIANT_FALSE) enabled = true;
    return result;
}

HRESULT CWindowsFirewall::AddApp(const wchar_t* path, const wchar_t* name) {
    if (!profile_) return E_FAIL;
    bool enabled = false;
    HRESULT result = IsAppEnabled(path, enabled);
    if (FAILED(result)) return result;
    if (enabled) return S_OK;

    ComPtr<INetFwAuthorizedApplications> applications;
    result = profile_->get_AuthorizedApplications(applications.Put());
    if (FAILED(result)) return result;
    ComPtr<INetFwAuthorizedApplication> application;
    result = createApplication_(application.Put());
    if (FAILED(result)) return result;

    UniqueBstr image(path);
    if (!image.Get()) return E_OUTOFMEMORY;
    result = application->put_ProcessImageFileName(image.Get());
    if (FAILED(result)) return result;
    UniqueBstr entryName(name);
    if (!entryName.Get() || SysStringLen(entryName.Get()) == 0) return E_OUTOFMEMORY;
    result = application->put_Name(entryName.Get());
    if (FAILED(result)) return result;
    // Scope, IP version and enabled state keep the new object's defaults.
    return applications->Add(application.Get());
}

void CWindowsFirewall::ReleaseProfile() {
    if (profile_) profile_->Release();
    profile_ = nullptr;
}
