// Which lock the single-instance guard takes, decided from what the private
// namespace calls answered and whether the process runs under Wine: the mutex
// in the administrators' private namespace wherever that namespace can be had;
// a mutex under a plain name only under Wine, which has no private namespaces;
// on Windows nothing else: a namespace that cannot be had ends the run as when
// another copy holds the lock.
#pragma once

#include <windows.h>

enum class InstanceLockRoad {
    PrivateNamespace,  // the mutex "<prefix>\<name>" in the namespace
    WinePlainName,     // Wine only: the mutex kWineInstanceLockName
    Refused,           // no lock: the run ends, the log names the failed call
};

// What making (or, when it existed already, opening) the namespace answered.
struct NamespaceAnswer {
    bool held = false;                // a handle of the namespace is open
    const wchar_t* failedCall = L"";  // the call that failed when not held
    DWORD error = ERROR_SUCCESS;      // its error
};

// True for the errors by which a system says it has no private namespaces
// (the functions are not exported, or are there but not implemented).
bool MeansNoPrivateNamespaces(DWORD error);

InstanceLockRoad ChooseInstanceLockRoad(const NamespaceAnswer& answer, bool underWine);
