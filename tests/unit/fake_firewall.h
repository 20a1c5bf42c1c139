// Stand-ins for the Windows Firewall's profile, its list of authorised
// applications and one authorised application, for tests of the firewall
// step. Wine's firewall objects accept every call but keep nothing, so the
// tests hand these to the code instead and read back what it did.
#pragma once

#include <windows.h>
#include <netfw.h>

#include <string>
#include <vector>

// One authorised application as the list holds it.
struct FakeFirewallEntry {
    std::wstring name;
    std::wstring path;
    bool enabled;
};

// IUnknown and IDispatch for the fakes: counted references (the object
// deletes itself at zero), the own interface, IDispatch and IUnknown on
// QueryInterface, and no type information.
template <class Interface>
class FakeDispatch : public Interface {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDispatch) || iid == __uuidof(Interface)) {
            *object = static_cast<Interface*>(this);
            this->AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&references_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = InterlockedDecrement(&references_);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // The references held right now.
    LONG References() {
        this->AddRef();
        return static_cast<LONG>(this->Release());
    }

protected:
    FakeDispatch() = default;
    virtual ~FakeDispatch() = default;

private:
    volatile LONG references_ = 1;
};

// An authorised application that remembers name, image path and enabled flag
// (enabled when new, as Windows' objects are). Scope, IP version and remote
// addresses are not implemented: code that sets them fails here.
class FakeAuthorizedApplication final : public FakeDispatch<INetFwAuthorizedApplication> {
public:
    explicit FakeAuthorizedApplication(const FakeFirewallEntry& entry = {L"", L"", true});
    // The factory handed to the code under test.
    static HRESULT Create(INetFwAuthorizedApplication** application);
    // Objects alive in the process; 0 once everything handed out is released.
    static LONG Alive();

    HRESULT STDMETHODCALLTYPE get_Name(BSTR* name) override;
    HRESULT STDMETHODCALLTYPE put_Name(BSTR name) override;
    HRESULT STDMETHODCALLTYPE get_ProcessImageFileName(BSTR* imageFileName) override;
    HRESULT STDMETHODCALLTYPE put_ProcessImageFileName(BSTR imageFileName) override;
    HRESULT STDMETHODCALLTYPE get_IpVersion(NET_FW_IP_VERSION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_IpVersion(NET_FW_IP_VERSION) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Scope(NET_FW_SCOPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_Scope(NET_FW_SCOPE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RemoteAddresses(BSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_RemoteAddresses(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Enabled(VARIANT_BOOL* enabled) override;
    HRESULT STDMETHODCALLTYPE put_Enabled(VARIANT_BOOL enabled) override;

private:
    ~FakeAuthorizedApplication() override;
    FakeFirewallEntry entry_;
};

// The list of authorised applications, keyed by image path without regard to
// case. Item answers a new object with the entry's values, or
// HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND); Add records what it was given and
// replaces an entry for the same path.
class FakeAuthorizedApplications final : public FakeDispatch<INetFwAuthorizedApplications> {
public:
    HRESULT STDMETHODCALLTYPE get_Count(LONG* count) override;
    HRESULT STDMETHODCALLTYPE Add(INetFwAuthorizedApplication* application) override;
    HRESULT STDMETHODCALLTYPE Remove(BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Item(BSTR imageFileName, INetFwAuthorizedApplication** application) override;
    HRESULT STDMETHODCALLTYPE get__NewEnum(IUnknown**) override { return E_NOTIMPL; }

    // Puts an entry in the list directly (not recorded as added).
    void Put(const FakeFirewallEntry& entry);
    const FakeFirewallEntry* Find(const std::wstring& path) const;

    std::vector<FakeFirewallEntry> entries;  // the list, in order of first appearance
    std::vector<FakeFirewallEntry> added;    // every successful Add, in order
    HRESULT addResult = S_OK;                // a failure is answered by Add, which then changes nothing
};

// The current profile: only its authorised applications are implemented.
class FakeFirewallProfile final : public FakeDispatch<INetFwProfile> {
public:
    explicit FakeFirewallProfile(FakeAuthorizedApplications* applications);

    HRESULT STDMETHODCALLTYPE get_AuthorizedApplications(INetFwAuthorizedApplications** applications) override;
    HRESULT STDMETHODCALLTYPE get_Type(NET_FW_PROFILE_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_FirewallEnabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_FirewallEnabled(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_ExceptionsNotAllowed(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_ExceptionsNotAllowed(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_NotificationsDisabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_NotificationsDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_UnicastResponsesToMulticastBroadcastDisabled(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_RemoteAdminSettings(INetFwRemoteAdminSettings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_IcmpSettings(INetFwIcmpSettings**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_GloballyOpenPorts(INetFwOpenPorts**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE get_Services(INetFwServices**) override { return E_NOTIMPL; }

private:
    ~FakeFirewallProfile() override;
    FakeAuthorizedApplications* applications_;
};

// A profile with its list, owned by a test.
class FakeFirewall {
public:
    FakeFirewall();
    ~FakeFirewall();
    FakeFirewall(const FakeFirewall&) = delete;
    FakeFirewall& operator=(const FakeFirewall&) = delete;

    INetFwProfile* Profile() const { return profile_; }
    FakeAuthorizedApplications& List() const { return *list_; }
    // True when the code under test has given back every reference it took
    // and released every application object it made or was handed.
    bool AllReleased() const;

private:
    FakeAuthorizedApplications* list_;
    FakeFirewallProfile* profile_;
};
