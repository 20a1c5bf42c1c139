// A thin wrapper over the Windows Firewall's authorised applications of the
// current profile: look one up, add one.
#pragma once

#include <windows.h>
#include <netfw.h>

class CWindowsFirewall {
public:
    // Makes the object a new entry is built on.
    using ApplicationFactory = HRESULT (*)(INetFwAuthorizedApplication** application);
    static HRESULT CreateAuthorizedApplication(INetFwAuthorizedApplication** application);

    CWindowsFirewall();
    // Starts from a given profile (its reference is taken) and builds new
    // entries with the given factory; for tests that stand in for the firewall.
    CWindowsFirewall(INetFwProfile* profile, ApplicationFactory factory);
    virtual ~CWindowsFirewall();
    CWindowsFirewall(const CWindowsFirewall&) = delete;
    CWindowsFirewall& operator=(const CWindowsFirewall&) = delete;

    // The current profile of the local policy.
    HRESULT OpenCurrentProfile();
    // Whether an entry for the path exists and is enabled; a missing entry is success with false.
    HRESULT IsAppEnabled(const wchar_t* path, bool& enabled);
    // Adds an enabled entry for the path unless an enabled one exists.
    HRESULT AddApp(const wchar_t* path, const wchar_t* name);
    void ReleaseProfile();

private:
    INetFwProfile* profile_ = nullptr;
    ApplicationFactory createApplication_ = CreateAuthorizedApplication;
};

// The class and interface identifiers of the firewall objects.
extern const CLSID kClsidNetFwMgr;
extern const IID kIidNetFwMgr;
extern const CLSID kClsidNetFwAuthorizedApplication;
extern const IID kIidNetFwAuthorizedApplication;
