// Facts about this machine for the header of install reports: the MAC address
// of the first wired or wireless network adapter and the operating system's
// version text as WMI reports it. Read afresh for every query.
#pragma once

#include <string>

namespace DeviceHelper {

class CGetDeviceInfo {
public:
    CGetDeviceInfo() = default;
    virtual ~CGetDeviceInfo() = default;

    // The MAC address as "%02X-%02X-%02X-%02X-%02X-%02X" (17 characters) of the
    // first Ethernet or IEEE 802.11 adapter the system lists; all zeros when
    // there is none or the adapter list cannot be read.
    void GetMacAddress(std::string& mac) const;
    // The Version property of WMI's Win32_OperatingSystem (for example
    // "10.0.19045"), or "unknown". Initialises COM for the calling thread as a
    // single-threaded apartment for the length of the query, so a thread in the
    // multithreaded apartment gets "unknown".
    std::wstring GetOSVersionText() const;
};

}  // namespace DeviceHelper
