// The installer window's side of an installation: told when the install
// thread starts and how it ended (called on the install thread).
#pragma once

class IInstallNotify {
public:
    virtual ~IInstallNotify() = default;
    virtual void OnInstallStart() = 0;
    virtual void OnInstallFinish(bool success) = 0;
};
