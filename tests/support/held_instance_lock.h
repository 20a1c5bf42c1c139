// The programs' single-instance lock as a test holds it: taken in the test
// process with the programs' own code, as a first copy of either program
// holds it. Also the name under which the lock was once a plain mutex in
// "Global\", a name anyone may make first.
#pragma once

#include <string>

#include "foundation/handles.h"

inline constexpr wchar_t kFormerGlobalLockName[] = L"Global\\Kestrano{9B41D6E2-7A3C-4F05-8E19-C6D2507A1B83}";

// A mutex of that former name, made first and owned by the test: one anyone
// may open, or (openable false) one with an empty access list that nobody
// may open. Invalid when it could not be made or was there already.
UniqueHandle HoldFormerGlobalLockName(bool openable);

class HeldInstanceLock {
public:
    HeldInstanceLock();
    ~HeldInstanceLock();
    HeldInstanceLock(const HeldInstanceLock&) = delete;
    HeldInstanceLock& operator=(const HeldInstanceLock&) = delete;

    bool Held() const { return held_; }
    // Why the lock was not had, when it was not.
    const std::wstring& WhyRefused() const { return whyRefused_; }

private:
    bool held_ = false;
    std::wstring whyRefused_;
};
