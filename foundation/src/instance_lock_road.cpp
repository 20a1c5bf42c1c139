#include "foundation/instance_lock_road.h"

bool MeansNoPrivateNamespaces(DWORD error) {
    return error == ERROR_PROC_NOT_FOUND || error == ERROR_CALL_NOT_IMPLEMENTED || error == ERROR_NOT_SUPPORTED;
}

InstanceLockRoad ChooseInstanceLockRoad(const NamespaceAnswer& answer, bool underWine) {
    if (answer.held) return InstanceLockRoad::PrivateNamespace;
    // Any other failure (access denied, no memory) is no sign of Wine's gap:
    // the plain name would let a squatter decide, so there is no lock.
    if (underWine && MeansNoPrivateNamespaces(answer.error)) return InstanceLockRoad::WinePlainName;
    return InstanceLockRoad::Refused;
}
