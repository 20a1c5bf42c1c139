// Firewall registration: the client's launcher and companion programs become
// authorised applications of the current firewall profile.
#pragma once

#include <windows.h>

class CFirewallInstall {
public:
    CFirewallInstall();
    virtual ~CFirewallInstall();
    CFirewallInstall(const CFirewallInstall&) = delete;
    CFirewallInstall& operator=(const CFirewallInstall&) = delete;

    // Adds every program of the client that exists under the install folder.
    void InstallRules(const wchar_t* installFolder);

private:
    bool comInitialized_ = false;
};
