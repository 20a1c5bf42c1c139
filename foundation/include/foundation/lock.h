// Locks: the lock interface, its critical-section implementation and the scope
// guard that releases a lock when its scope is left.
#pragma once

#include <windows.h>

class ILock {
public:
    virtual ~ILock() = default;
    virtual bool Lock() = 0;
    virtual bool Unlock() = 0;
};

class CLockCS : public ILock {
public:
    CLockCS() { InitializeCriticalSection(&section_); }
    ~CLockCS() override { DeleteCriticalSection(&section_); }
    CLockCS(const CLockCS&) = delete;
    CLockCS& operator=(const CLockCS&) = delete;

    bool Lock() override {
        EnterCriticalSection(&section_);
        return true;
    }
    bool Unlock() override {
        LeaveCriticalSection(&section_);
        return true;
    }

private:
    CRITICAL_SECTION section_;
};

// Holds a lock for the length of a scope, also when an exception passes.
class CAutoLock {
public:
    explicit CAutoLock(ILock* lock) : lock_(lock) {
        if (lock_) lock_->Lock();
    }
    ~CAutoLock() {
        if (lock_) lock_->Unlock();
    }
    CAutoLock(const CAutoLock&) = delete;
    CAutoLock& operator=(const CAutoLock&) = delete;

private:
    ILock* lock_;
};
