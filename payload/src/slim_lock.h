// An exclusive hold of a slim reader/writer lock for a scope, for the
// unpacking's objects shared between threads.
#pragma once

#include <windows.h>

class SlimLockHold {
public:
    explicit SlimLockHold(SRWLOCK& lock) : lock_(lock) { AcquireSRWLockExclusive(&lock_); }
    ~SlimLockHold() { ReleaseSRWLockExclusive(&lock_); }
    SlimLockHold(const SlimLockHold&) = delete;
    SlimLockHold& operator=(const SlimLockHold&) = delete;

private:
    SRWLOCK& lock_;
};
