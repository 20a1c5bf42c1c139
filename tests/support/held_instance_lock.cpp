#include "held_instance_lock.h"

#include "foundation/single_instance.h"

HeldInstanceLock::HeldInstanceLock() : held_(AcquireInstanceLock(&whyRefused_)) {}

HeldInstanceLock::~HeldInstanceLock() {
    if (held_) ReleaseInstanceLock();
}
