#include "reporting/mac_address.h"

#include <cstdio>
#include <memory>
#include <new>

namespace DeviceHelper {

namespace {

constexpr ULONG kMacAddressBytes = 6;

std::unique_ptr<unsigned char[]> AllocateAdapterBuffer(ULONG bytes) {
    return std::unique_ptr<unsigned char[]>(new (std::nothrow) unsigned char[bytes]);
}

}  // namespace

std::string MacAddressOfAdapters(const IP_ADAPTER_ADDRESSES* adapters) {
    unsigned char address[kMacAddressBytes] = {};
    // The system's order decides: the first wired or wireless adapter wins.
    for (const IP_ADAPTER_ADDRESSES* adapter = adapters; adapter; adapter = adapter->Next) {
        if (adapter->PhysicalAddressLength != kMacAddressBytes) continue;
        if (adapter->IfType != kEthernetAdapter && adapter->IfType != kWirelessAdapter) continue;
        for (ULONG i = 0; i < kMacAddressBytes; ++i) address[i] = adapter->PhysicalAddress[i];
        break;
    }
    char text[18];
    snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", address[0], address[1], address[2], address[3],
             address[4], address[5]);
    return text;
}

std::string ReadMacAddress(AdapterListQuery query) {
    ULONG size = kFirstAdapterBufferBytes;
    std::unique_ptr<unsigned char[]> buffer = AllocateAdapterBuffer(size);
    if (!buffer) return MacAddressOfAdapters(nullptr);
    ULONG result = query(AF_UNSPEC, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()), &size);
    if (result == ERROR_BUFFER_OVERFLOW) {
        buffer.reset();
        buffer = AllocateAdapterBuffer(size);
        if (!buffer) return MacAddressOfAdapters(nullptr);
        result = query(AF_UNSPEC, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.get()), &size);
    }
    if (result != NO_ERROR) return MacAddressOfAdapters(nullptr);
    return MacAddressOfAdapters(reinterpret_cast<const IP_ADAPTER_ADDRESSES*>(buffer.get()));
}

}  // namespace DeviceHelper
