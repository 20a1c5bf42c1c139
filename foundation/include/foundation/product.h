// Product names and constants shared by the setup program and the uninstaller.
#pragma once

#include <windows.h>

#ifndef KESTRANO_VERSION_TEXT
#define KESTRANO_VERSION_TEXT L"1.27.0.786"
#endif

// Product name: the install folder, registry keys, shortcuts and firewall entries.
inline constexpr wchar_t kProductName[] = L"Kestrano";
// The client's name as Chinese users know it: the windows' Chinese texts and links.
inline constexpr wchar_t kChineseProductName[] = L"岚雀外教";
// What a chosen folder is completed with to become the install folder.
inline constexpr wchar_t kProductFolderCompletion[] = L"Kestrano\\";
// Version of the setup program; also the name of the payload's version folder.
inline constexpr wchar_t kVersionText[] = KESTRANO_VERSION_TEXT;

// What the programs rely on of the client: foundation/client_contract.h.
#include "foundation/client_contract.h"

// The one single-instance lock of both programs (foundation/single_instance.h):
// the mutex kInstanceLockLeafName in the private namespace of that prefix,
// whose boundary is the administrators group (foundation/private_namespace.h).
inline constexpr wchar_t kInstanceNamespacePrefix[] = L"Kestrano.Setup{5110AEFF-4C4D-46E4-A6B7-AC44C0C1CCBC}";
inline constexpr wchar_t kInstanceLockLeafName[] = L"InstanceLock";
// Wine has no private namespaces: there, and only there, the lock is the
// mutex of this name.
inline constexpr wchar_t kWineInstanceLockName[] = L"Global\\Kestrano.WineInstanceLock{98E87A21-B4E5-49C7-A9B2-A81AAF9C0F99}";
// The names under which each program has always announced itself in the
// user's own session. The client may look for them, so each program still
// holds its own while it runs; they guard nothing (the lock above does).
inline constexpr wchar_t kSetupRunningMarkerName[] = L"Kestrano{9B41D6E2-7A3C-4F05-8E19-C6D2507A1B83}";
inline constexpr wchar_t kUninstallRunningMarkerName[] = L"Kestrano{5D07E8A9-2B64-4C3F-9A1E-73B8F04C62D5}";
