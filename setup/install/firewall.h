// Firewall registration: the client's launcher and companion programs become
// authorised applications of the current firewall profile.
#pragma once

#include <windows.h>

#include "windows_firewall.h"

class CFirewallInstall {
public:
    // Initialises COM for the calling thread (or uses the multithreaded
    // apartment the thread is already in).
    CFirewallInstall();
    virtual ~CFirewallInstall();
    CFirewallInstall(const CFirewallInstall&) = delete;
    CFirewallInstall& operator=(const CFirewallInstall&) = delete;

    // Adds every program of the client that exists under the install folder.
    void InstallRules(const wchar_t* installFolder);
    // Adds one program when its file exists; true when added or already there and enabled.
    bool AddRule(const wchar_t* path, const wchar_t* name);

    // Tests stand in for the firewall with their own profile and entry objects.
    void UseProfileForTesting(INetFwProfile* profile, CWindowsFirewall::ApplicationFactory factory) {
        testProfile_ = profile;
        testFactory_ = factory;
    }
    bool InitializedCom() const { return comInitialized_; }

private:
    bool comInitialized_ = false;
    INetFwProfile* testProfile_ = nullptr;
    CWindowsFirewall::ApplicationFactory testFactory_ = nullptr;
};
