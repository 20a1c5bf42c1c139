// Device information: the MAC address chosen from adapter lists made here and
// from the system's own list, the read of the list with its one retry, and the
// OS version text from WMI with the calling thread's COM state.
#include "reporting/mac_address.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "reporting/device_info.h"
#include "test_files.h"

using DeviceHelper::CGetDeviceInfo;

namespace {

const std::regex kMacAddressText("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$");
constexpr char kNoAdapter[] = "00-00-00-00-00-00";

constexpr IFTYPE kLoopback = 24;  // IF_TYPE_SOFTWARE_LOOPBACK
constexpr IFTYPE kTunnel = 131;   // IF_TYPE_TUNNEL
constexpr IFTYPE kPpp = 23;       // IF_TYPE_PPP

struct FakeAdapter {
    IFTYPE type;
    std::vector<BYTE> address;
};

// Writes the adapters as a linked list into storage (which must hold them all).
IP_ADAPTER_ADDRESSES* BuildAdapterList(const std::vector<FakeAdapter>& adapters, IP_ADAPTER_ADDRESSES* storage) {
    for (size_t i = 0; i < adapters.size(); ++i) {
        IP_ADAPTER_ADDRESSES& adapter = storage[i];
        memset(&adapter, 0, sizeof(adapter));
        adapter.Length = sizeof(adapter);
        adapter.IfType = adapters[i].type;
        adapter.PhysicalAddressLength = static_cast<DWORD>(adapters[i].address.size());
        memcpy(adapter.PhysicalAddress, adapters[i].address.data(), adapters[i].address.size());
        adapter.Next = i + 1 < adapters.size() ? &storage[i + 1] : nullptr;
    }
    return adapters.empty() ? nullptr : storage;
}

const std::vector<BYTE> kWirelessAddress = {0xA4, 0x5E, 0x60, 0x0B, 0xC1, 0x2D};
const std::vector<BYTE> kWiredAddress = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};

// A stand-in for GetAdaptersAddresses: asks for requiredSize bytes and, given
// them, lists a tunnel and an Ethernet adapter.
struct FakeAdapterQuery {
    static inline ULONG requiredSize = 0;
    static inline std::vector<ULONG> offeredSizes;
    static inline std::vector<ULONG> families;
    static inline std::vector<ULONG> flags;

    static void Reset(ULONG required) {
        requiredSize = required;
        offeredSizes.clear();
        families.clear();
        flags.clear();
    }
    static ULONG WINAPI Query(ULONG family, ULONG queryFlags, PVOID, PIP_ADAPTER_ADDRESSES adapters, PULONG size) {
        offeredSizes.push_back(*size);
        families.push_back(family);
        flags.push_back(queryFlags);
        if (*size < requiredSize) {
            *size = requiredSize;
            return ERROR_BUFFER_OVERFLOW;
        }
        BuildAdapterList({{kTunnel, {}}, {IF_TYPE_ETHERNET_CSMACD, kWiredAddress}}, adapters);
        return NO_ERROR;
    }
    static ULONG WINAPI AlwaysTooSmall(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG size) {
        offeredSizes.push_back(*size);
        *size += 1000;
        return ERROR_BUFFER_OVERFLOW;
    }
    static ULONG WINAPI NoData(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG size) {
        offeredSizes.push_back(*size);
        return ERROR_NO_DATA;
    }
};

enum class Apartment { None, Multithreaded, SingleThreaded };

struct ThreadResult {
    Apartment apartment;  // what the thread joins before the query
    std::wstring version;
    HRESULT afterwards;  // CoInitializeEx(multithreaded) after the query, on a thread without COM
};

DWORD WINAPI QueryOnThread(void* parameter) {
    ThreadResult* result = static_cast<ThreadResult*>(parameter);
    HRESULT initialised = E_FAIL;
    if (result->apartment == Apartment::Multithreaded) initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (result->apartment == Apartment::SingleThreaded) initialised = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    result->version = CGetDeviceInfo().GetOSVersionText();
    if (SUCCEEDED(initialised)) {
        CoUninitialize();
    } else {
        result->afterwards = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        if (SUCCEEDED(result->afterwards)) CoUninitialize();
    }
    return 0;
}

ThreadResult QueryOnNewThread(Apartment apartment) {
    ThreadResult result{apartment, L"", E_FAIL};
    HANDLE thread = CreateThread(nullptr, 0, QueryOnThread, &result, 0, nullptr);
    EXPECT_NE(thread, nullptr);
    if (thread) {
        EXPECT_EQ(WaitForSingleObject(thread, 60000), WAIT_OBJECT_0);
        CloseHandle(thread);
    }
    return result;
}

}  // namespace

TEST(MacAddressTest, FirstWiredOrWirelessAdapterInListOrderWins) {
    struct Case {
        const char* name;
        std::vector<FakeAdapter> adapters;
        const char* expected;
    };
    const Case cases[] = {
        {"wireless listed before wired",
         {{kLoopback, {0, 0, 0, 0, 0, 0}}, {IF_TYPE_IEEE80211, kWirelessAddress}, {IF_TYPE_ETHERNET_CSMACD, kWiredAddress}},
         "A4-5E-60-0B-C1-2D"},
        {"wired listed before wireless",
         {{IF_TYPE_ETHERNET_CSMACD, kWiredAddress}, {IF_TYPE_IEEE80211, kWirelessAddress}},
         "00-1A-2B-3C-4D-5E"},
        {"address not 6 bytes long",
         {{IF_TYPE_ETHERNET_CSMACD, {1, 2, 3, 4, 5, 6, 7, 8}}, {IF_TYPE_ETHERNET_CSMACD, {1, 2, 3, 4, 5}},
          {IF_TYPE_IEEE80211, kWirelessAddress}},
         "A4-5E-60-0B-C1-2D"},
        {"only loopback, tunnel and PPP",
         {{kLoopback, {0, 0, 0, 0, 0, 0}}, {kTunnel, {0x0A, 1, 2, 3, 4, 5}}, {kPpp, {0x0B, 1, 2, 3, 4, 5}}},
         kNoAdapter},
        {"no adapters", {}, kNoAdapter},
    };
    for (const Case& test : cases) {
        IP_ADAPTER_ADDRESSES storage[4];
        EXPECT_EQ(DeviceHelper::MacAddressOfAdapters(BuildAdapterList(test.adapters, storage)), test.expected)
            << test.name;
    }
}

TEST(MacAddressTest, LongListIsReadAgainWithTheSizeAskedFor) {
    const ULONG required = 2 * sizeof(IP_ADAPTER_ADDRESSES);
    ASSERT_GT(required, DeviceHelper::kFirstAdapterBufferBytes);
    FakeAdapterQuery::Reset(required);
    EXPECT_EQ(DeviceHelper::ReadMacAddress(&FakeAdapterQuery::Query), "00-1A-2B-3C-4D-5E");
    EXPECT_EQ(FakeAdapterQuery::offeredSizes, (std::vector<ULONG>{368, required}));
    EXPECT_EQ(FakeAdapterQuery::families, (std::vector<ULONG>{AF_UNSPEC, AF_UNSPEC}));
    EXPECT_EQ(FakeAdapterQuery::flags, (std::vector<ULONG>{0, 0}));
}

TEST(MacAddressTest, UnreadableListGivesZeros) {
    struct Case {
        const char* name;
        DeviceHelper::AdapterListQuery query;
        size_t calls;
    };
    const Case cases[] = {
        {"still too small after the one retry", &FakeAdapterQuery::AlwaysTooSmall, 2},
        {"other error", &FakeAdapterQuery::NoData, 1},
    };
    for (const Case& test : cases) {
        FakeAdapterQuery::Reset(0);
        EXPECT_EQ(DeviceHelper::ReadMacAddress(test.query), kNoAdapter) << test.name;
        EXPECT_EQ(FakeAdapterQuery::offeredSizes.size(), test.calls) << test.name;
    }
}

TEST(MacAddressTest, SystemAdapterAddressIsAWiredOrWirelessOne) {
    // This machine's list does not fit the first buffer, so the retry runs.
    ULONG size = DeviceHelper::kFirstAdapterBufferBytes;
    std::unique_ptr<unsigned char[]> small(new unsigned char[size]);
    ASSERT_EQ(GetAdaptersAddresses(AF_UNSPEC, 0, nullptr, reinterpret_cast<PIP_ADAPTER_ADDRESSES>(small.get()), &size),
              static_cast<ULONG>(ERROR_BUFFER_OVERFLOW));

    std::string mac;
    CGetDeviceInfo().GetMacAddress(mac);
    ASSERT_TRUE(std::regex_match(mac, kMacAddressText)) << mac;

    // The older adapter interface, read independently, names the candidates.
    std::vector<std::string> candidates;
    ULONG infoSize = 0;
    GetAdaptersInfo(nullptr, &infoSize);
    std::unique_ptr<unsigned char[]> info(new unsigned char[infoSize ? infoSize : 1]);
    if (infoSize && GetAdaptersInfo(reinterpret_cast<PIP_ADAPTER_INFO>(info.get()), &infoSize) == NO_ERROR) {
        for (auto* adapter = reinterpret_cast<PIP_ADAPTER_INFO>(info.get()); adapter; adapter = adapter->Next) {
            if (adapter->AddressLength != 6 || (adapter->Type != MIB_IF_TYPE_ETHERNET && adapter->Type != IF_TYPE_IEEE80211))
                continue;
            char text[18];
            const BYTE* a = adapter->Address;
            snprintf(text, sizeof(text), "%02X-%02X-%02X-%02X-%02X-%02X", a[0], a[1], a[2], a[3], a[4], a[5]);
            candidates.push_back(text);
        }
    }
    if (candidates.empty()) {
        EXPECT_EQ(mac, kNoAdapter);
    } else {
        EXPECT_NE(std::find(candidates.begin(), candidates.end(), mac), candidates.end()) << mac;
    }
}

TEST(OSVersionTest, VersionComesFromWmiAndMatchesTheSystemVersion) {
    ThreadResult result = QueryOnNewThread(Apartment::None);
    ASSERT_TRUE(std::regex_match(WideToUtf8(result.version), std::regex(R"(^\d+(\.\d+)+$)"))) << WideToUtf8(result.version);

    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    ASSERT_NE(rtlGetVersion, nullptr);
    OSVERSIONINFOW system = {};
    system.dwOSVersionInfoSize = sizeof(system);
    ASSERT_EQ(rtlGetVersion(&system), 0);
    EXPECT_EQ(result.version, std::to_wstring(system.dwMajorVersion) + L"." + std::to_wstring(system.dwMinorVersion) +
                                  L"." + std::to_wstring(system.dwBuildNumber));
    // The query's COM initialisation is undone: the thread can still choose its apartment.
    EXPECT_EQ(result.afterwards, S_OK);
}

TEST(OSVersionTest, ThreadAlreadyInTheMultithreadedApartmentGetsUnknown) {
    EXPECT_EQ(QueryOnNewThread(Apartment::Multithreaded).version, L"unknown");
}

TEST(OSVersionTest, ThreadAlreadyInASingleThreadedApartmentGetsTheVersion) {
    ThreadResult result = QueryOnNewThread(Apartment::SingleThreaded);
    EXPECT_NE(result.version, L"unknown");
    EXPECT_FALSE(result.version.empty());
}
