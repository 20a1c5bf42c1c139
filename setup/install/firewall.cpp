#include "firewall.h"

#include <shlwapi.h>

#include <memory>
#include <string>

#include "foundation/log.h"
#include "foundation/product.h"

namespace {

struct FirewallProgram {
    const wchar_t* file;
    const wchar_t* name;
    bool inVersionFolder;
};

// The client's programs, in the order they are added.
constexpr FirewallProgram kPrograms[] = {
    {L"Launch.exe", L"Launch", false},
    {L"Kestrano.exe", L"Kestrano", true},
    {L"Update.exe", L"Update", true},
    {L"Report.exe", L"Report", true},
    {L"PxScreenRec.exe", L"PxScreenRec", true},
    {L"HallkitMedia.exe", L"HallkitMedia", true},
    {L"rdwk34.exe", L"rdwk34", true},
    {L"HallkitScreenShare.exe", L"HallkitScreenShare", true},
    {L"Hallkit_Vast.exe", L"Hallkit_Vast", true},
};

}  // namespace

CFirewallInstall::CFirewallInstall() {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    // RPC_E_CHANGED_MODE: the thread lives in the multithreaded apartment, which serves as well.
    comInitialized_ = result == S_OK || result == S_FALSE;
}

CFirewallInstall::~CFirewallInstall() {
    if (comInitialized_) CoUninitialize();
}

void CFirewallInstall::InstallRules(const wchar_t* installFolder) {
    std::wstring folder = installFolder ? installFolder : L"";
    std::wstring versionFolder = folder + kVersionText + L"\\";
    for (const FirewallProgram& program : kPrograms) {
        std::wstring path = (program.inVersionFolder ? versionFolder : folder) + program.file;
        AddRule(path.c_str(), program.name);
    }
}

bool CFirewallInstall::AddRule(const wchar_t* path, const wchar_t* name) {
    if (!PathFileExistsW(path)) return false;
    wchar_t entryName[MAX_PATH] = {};
    _snwprintf(entryName, MAX_PATH - 1, L"%s-%s", kProductName, name);

    std::unique_ptr<CWindowsFirewall> firewall;
    HRESULT result = S_OK;
    if (testProfile_) {
        firewall.reset(new CWindowsFirewall(testProfile_, testFactory_));
    } else {
        firewall.reset(new CWindowsFirewall());
        result = firewall->OpenCurrentProfile();
    }
    if (SUCCEEDED(result)) result = firewall->AddApp(path, entryName);
    firewall->ReleaseProfile();
    WriteLog(3, L"FirewallAddRule name=%s, path=%s, res=0x%08lx", entryName, path, static_cast<unsigned long>(result));
    return SUCCEEDED(result);
}
