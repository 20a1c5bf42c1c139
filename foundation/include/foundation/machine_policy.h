// The machine policy an administrator sets for every user of a PC, under
// HKEY_LOCAL_MACHINE\SOFTWARE\Policies\Kestrano (in the programs' 32-bit
// view, foundation/registry_view.h): "DisableUsageReports" (no usage report
// is sent), "NoDesktopShortcut" (no link on the desktop) and
// "DisableClientUpdates" (the client's updater, "/Silentinstall", changes
// nothing and is told the update failed), each a REG_DWORD that is on when not 0.
#pragma once

inline constexpr wchar_t kMachinePolicyKey[] = L"SOFTWARE\\Policies\\Kestrano";
inline constexpr wchar_t kPolicyDisableUsageReports[] = L"DisableUsageReports";
inline constexpr wchar_t kPolicyNoDesktopShortcut[] = L"NoDesktopShortcut";
inline constexpr wchar_t kPolicyDisableClientUpdates[] = L"DisableClientUpdates";

struct MachinePolicy {
    bool disableUsageReports = false;
    bool noDesktopShortcut = false;
    bool disableClientUpdates = false;
};

// Read afresh on every call; missing values are off.
MachinePolicy ReadMachinePolicy();
