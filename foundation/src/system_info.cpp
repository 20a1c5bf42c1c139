#include <atomic>
#include "foundation/system_info.h"

namespace {
std::atomic<LONG> g_majorVersion{0};
}

void RememberWindowsVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&info)) g_majorVersion.store(static_cast<LONG>(info.dwMajorVersion));
#pragma GCC diagnostic pop
}

DWORD GetWindowsMajorVersion() {
    if (g_majorVersion == 0) RememberWindowsVersion();
    return static_cast<DWORD>(g_majorVersion.load());
}

bool IsVistaOrLater() {
    return GetWindowsMajorVersion() > 5;
}

bool Is64BitWindows() {
    using GetNativeSystemInfoFn = void(WINAPI*)(LPSYSTEM_INFO);
    SYSTEM_INFO info{};
    auto native = reinterpret_cast<GetNativeSystemInfoFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetNativeSystemInfo")));
    if (native)
        native(&info);
    else
        GetSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
}

bool IsChineseLanguage(LANGID language) {
    switch (language) {
        case 0x0404:  // Taiwan
        case 0x0804:  // PRC
        case 0x0C04:  // Hong Kong
        case 0x1004:  // Singapore
            return true;
        default:
            return false;
    }
}

bool IsChineseUI() {
    return IsChineseLanguage(GetUserDefaultUILanguage());
}
