// Choosing the MAC address of install reports from the IP Helper adapter list.
// This header brings <winsock2.h>: include it before <windows.h>.
#pragma once

#include <winsock2.h>
#include <iphlpapi.h>

#include <string>

namespace DeviceHelper {

// What the adapter list is first read into; larger lists are read once more
// with the size the system asks for.
inline constexpr ULONG kFirstAdapterBufferBytes = 368;
inline constexpr IFTYPE kEthernetAdapter = 6;   // IF_TYPE_ETHERNET_CSMACD
inline constexpr IFTYPE kWirelessAdapter = 71;  // IF_TYPE_IEEE80211

// GetAdaptersAddresses or a stand-in with its signature.
using AdapterListQuery = ULONG(WINAPI*)(ULONG family, ULONG flags, PVOID reserved, PIP_ADAPTER_ADDRESSES adapters,
                                        PULONG size);

// "%02X-%02X-%02X-%02X-%02X-%02X" of the first adapter in the list that has a
// 6-byte physical address and is Ethernet or IEEE 802.11; all zeros when none.
std::string MacAddressOfAdapters(const IP_ADAPTER_ADDRESSES* adapters);
// Reads the adapter list with query (all families, no flags) and returns the
// MAC address of MacAddressOfAdapters, all zeros when the list cannot be read.
std::string ReadMacAddress(AdapterListQuery query);

}  // namespace DeviceHelper
