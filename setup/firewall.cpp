#include "firewall.h"

CFirewallInstall::CFirewallInstall() {
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    comInitialized_ = result == S_OK || result == S_FALSE;
}

CFirewallInstall::~CFirewallInstall() {
    if (comInitialized_) CoUninitialize();
}

void CFirewallInstall::InstallRules(const wchar_t*) {}
