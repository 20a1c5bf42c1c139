#include "foundation/machine_policy.h"

#include <windows.h>

#include "foundation/registry_view.h"

namespace {
bool PolicyOn(const wchar_t* name) {
    return ReadRegistryDword(HKEY_LOCAL_MACHINE, kMachinePolicyKey, name).value_or(0) != 0;
}
}  // namespace

MachinePolicy ReadMachinePolicy() {
    MachinePolicy policy;
    policy.disableUsageReports = PolicyOn(kPolicyDisableUsageReports);
    policy.noDesktopShortcut = PolicyOn(kPolicyNoDesktopShortcut);
    policy.disableClientUpdates = PolicyOn(kPolicyDisableClientUpdates);
    return policy;
}
