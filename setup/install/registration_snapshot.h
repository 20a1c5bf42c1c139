// The earlier installation's registration, read before the new one writes
// over it and written back when the installation fails after its unpacking:
// the uninstall entry, the application path, the URL protocol, the autostart
// entry and config.ini (which holds the version keys).
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct SavedKey {
    std::wstring path;  // below HKEY_LOCAL_MACHINE
    bool existed = false;
    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    std::vector<Value> values;
    std::vector<SavedKey> subKeys;  // paths relative to this key
};

class RegistrationSnapshot {
public:
    RegistrationSnapshot();
    // Writes back what was read: each key as it was (a key that was not
    // there goes), config.ini as it was. False when any part failed (logged).
    bool Restore() const;

private:
    std::vector<SavedKey> keys_;
    bool configExisted_ = false;
    std::string config_;
};
