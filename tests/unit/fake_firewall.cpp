#include "fake_firewall.h"

namespace {

volatile LONG g_applicationsAlive = 0;

HRESULT CopyOut(const std::wstring& text, BSTR* out) {
    if (!out) return E_POINTER;
    *out = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

std::wstring FromBstr(BSTR text) {
    return text ? std::wstring(text, SysStringLen(text)) : std::wstring();
}

}  // namespace

FakeAuthorizedApplication::FakeAuthorizedApplication(const FakeFirewallEntry& entry) : entry_(entry) {
    InterlockedIncrement(&g_applicationsAlive);
}

FakeAuthorizedApplication::~FakeAuthorizedApplication() {
    InterlockedDecrement(&g_applicationsAlive);
}

HRESULT FakeAuthorizedApplication::Create(INetFwAuthorizedApplication** application) {
    if (!application) return E_POINTER;
    *application = new FakeAuthorizedApplication();
    return S_OK;
}

LONG FakeAuthorizedApplication::Alive() {
    return InterlockedCompareExchange(&g_applicationsAlive, 0, 0);
}

HRESULT FakeAuthorizedApplication::get_Name(BSTR* name) {
    return CopyOut(entry_.name, name);
}

HRESULT FakeAuthorizedApplication::put_Name(BSTR name) {
    entry_.name = FromBstr(name);
    return S_OK;
}

HRESULT FakeAuthorizedApplication::get_ProcessImageFileName(BSTR* imageFileName) {
    return CopyOut(entry_.path, imageFileName);
}

HRESULT FakeAuthorizedApplication::put_ProcessImageFileName(BSTR imageFileName) {
    entry_.path = FromBstr(imageFileName);
    return S_OK;
}

HRESULT FakeAuthorizedApplication::get_Enabled(VARIANT_BOOL* enabled) {
    if (!enabled) return E_POINTER;
    *enabled = entry_.enabled ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT FakeAuthorizedApplication::put_Enabled(VARIANT_BOOL enabled) {
    entry_.enabled = enabled != VARIANT_FALSE;
    return S_OK;
}

HRESULT FakeAuthorizedApplications::get_Count(LONG* count) {
    if (!count) return E_POINTER;
    *count = static_cast<LONG>(entries.size());
    return S_OK;
}

HRESULT FakeAuthorizedApplications::Add(INetFwAuthorizedApplication* application) {
    if (!application) return E_POINTER;
    if (FAILED(addResult)) return addResult;
    BSTR name = nullptr;
    BSTR path = nullptr;
    VARIANT_BOOL enabled = VARIANT_FALSE;
    HRESULT result = application->get_Name(&name);
    if (SUCCEEDED(result)) result = application->get_ProcessImageFileName(&path);
    if (SUCCEEDED(result)) result = application->get_Enabled(&enabled);
    FakeFirewallEntry entry{FromBstr(name), FromBstr(path), enabled != VARIANT_FALSE};
    SysFreeString(name);
    SysFreeString(path);
    if (FAILED(result)) return result;
    added.push_back(entry);
    Put(entry);
    return S_OK;
}

HRESULT FakeAuthorizedApplications::Item(BSTR imageFileName, INetFwAuthorizedApplication** application) {
    if (!application) return E_POINTER;
    *application = nullptr;
    const FakeFirewallEntry* entry = Find(FromBstr(imageFileName));
    if (!entry) return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    *application = new FakeAuthorizedApplication(*entry);
    return S_OK;
}

void FakeAuthorizedApplications::Put(const FakeFirewallEntry& entry) {
    for (FakeFirewallEntry& existing : entries) {
        if (_wcsicmp(existing.path.c_str(), entry.path.c_str()) == 0) {
            existing = entry;
            return;
        }
    }
    entries.push_back(entry);
}

const FakeFirewallEntry* FakeAuthorizedApplications::Find(const std::wstring& path) const {
    for (const FakeFirewallEntry& entry : entries) {
        if (_wcsicmp(entry.path.c_str(), path.c_str()) == 0) return &entry;
    }
    return nullptr;
}

FakeFirewallProfile::FakeFirewallProfile(FakeAuthorizedApplications* applications) : applications_(applications) {
    applications_->AddRef();
}

FakeFirewallProfile::~FakeFirewallProfile() {
    applications_->Release();
}

HRESULT FakeFirewallProfile::get_AuthorizedApplications(INetFwAuthorizedApplications** applications) {
    if (!applications) return E_POINTER;
    applications_->AddRef();
    *applications = applications_;
    return S_OK;
}

FakeFirewall::FakeFirewall() : list_(new FakeAuthorizedApplications()), profile_(new FakeFirewallProfile(list_)) {}

FakeFirewall::~FakeFirewall() {
    profile_->Release();
    list_->Release();
}

bool FakeFirewall::AllReleased() const {
    return profile_->References() == 1 && list_->References() == 2 && FakeAuthorizedApplication::Alive() == 0;
}
