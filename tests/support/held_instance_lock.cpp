#include "held_instance_lock.h"

#include <windows.h>

#include "foundation/single_instance.h"

UniqueHandle HoldFormerGlobalLockName(bool openable) {
    SECURITY_DESCRIPTOR descriptor;
    ACL emptyList;
    if (!InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !InitializeAcl(&emptyList, sizeof(emptyList), ACL_REVISION) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, &emptyList, FALSE))
        return UniqueHandle();
    SECURITY_ATTRIBUTES closed{sizeof(closed), &descriptor, FALSE};
    UniqueHandle mutex(CreateMutexW(openable ? nullptr : &closed, TRUE, kFormerGlobalLockName));
    if (mutex && GetLastError() == ERROR_ALREADY_EXISTS) return UniqueHandle();
    return mutex;
}

HeldInstanceLock::HeldInstanceLock() : held_(AcquireInstanceLock(&whyRefused_)) {}

HeldInstanceLock::~HeldInstanceLock() {
    if (held_) ReleaseInstanceLock();
}
