#include "registration_snapshot.h"

#include "foundation/client_contract.h"
#include "foundation/data_roots.h"

#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/registry_view.h"
#include "foundation/file_handles.h"
#include "foundation/removal.h"
#include "foundation/whole_files.h"
#include "install_manager.h"
#include "registration.h"

namespace {

constexpr size_t kLargestConfig = 1024 * 1024;


// Everything saved here lies below HKEY_LOCAL_MACHINE, read and written in
// the programs' one machine view.
class KeyHandle {
public:
    KeyHandle() = default;
    ~KeyHandle() {
        if (key_) RegCloseKey(key_);
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    HKEY* Put() { return &key_; }
    HKEY Get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

bool RegistryKeyPresent(const std::wstring& path) {
    KeyHandle key;
    return RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ | kMachineRegistryView, key.Put()) == ERROR_SUCCESS;
}

void ReadKey(HKEY parent, const std::wstring& name, SavedKey& saved) {
    saved.path = name;
    KeyHandle key;
    if (RegOpenKeyExW(parent, name.c_str(), 0, KEY_READ | kMachineRegistryView, key.Put()) != ERROR_SUCCESS) return;
    saved.existed = true;
    for (DWORD index = 0;; ++index) {
        wchar_t valueName[16384];
        DWORD nameLength = 16384, type = 0, size = 0;
        if (RegEnumValueW(key.Get(), index, valueName, &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            break;
        SavedKey::Value value{std::wstring(valueName, nameLength), type, std::vector<BYTE>(size)};
        DWORD read = size;
        nameLength = 16384;
        if (RegEnumValueW(key.Get(), index, valueName, &nameLength, nullptr, &type,
                          value.data.empty() ? nullptr : value.data.data(), &read) != ERROR_SUCCESS)
            continue;
        value.data.resize(read);
        saved.values.push_back(value);
    }
    for (DWORD index = 0;; ++index) {
        wchar_t subName[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key.Get(), index, subName, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        SavedKey sub;
        ReadKey(key.Get(), std::wstring(subName, length), sub);
        saved.subKeys.push_back(sub);
    }
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// Writes the saved key over what is there, in place: its values set, values
// and subkeys it did not have deleted; the key itself is never deleted first.
bool WriteKey(HKEY parent, const SavedKey& saved) {
    KeyHandle key;
    if (RegCreateKeyExW(parent, saved.path.c_str(), 0, nullptr, 0, KEY_READ | KEY_WRITE | DELETE | kMachineRegistryView, nullptr,
                        key.Put(), nullptr) != ERROR_SUCCESS)
        return false;
    bool written = true;
    for (const SavedKey::Value& value : saved.values)
        written = RegSetValueExW(key.Get(), value.name.c_str(), 0, value.type,
                                 value.data.empty() ? nullptr : value.data.data(),
                                 static_cast<DWORD>(value.data.size())) == ERROR_SUCCESS &&
                  written;
    SavedKey now;
    ReadKey(parent, saved.path, now);
    for (const SavedKey::Value& value : now.values) {
        bool wasThere = false;
        for (const SavedKey::Value& earlier : saved.values) wasThere = wasThere || SameName(earlier.name, value.name);
        if (!wasThere) written = RegDeleteValueW(key.Get(), value.name.c_str()) == ERROR_SUCCESS && written;
    }
    for (const SavedKey& sub : now.subKeys) {
        bool wasThere = false;
        for (const SavedKey& earlier : saved.subKeys) wasThere = wasThere || SameName(earlier.path, sub.path);
        if (!wasThere) written = DeleteRegTree(key.Get(), sub.path.c_str()) && written;
    }
    for (const SavedKey& sub : saved.subKeys) written = WriteKey(key.Get(), sub) && written;
    return written;
}

}  // namespace

RegistrationSnapshot::RegistrationSnapshot() {
    for (const wchar_t* path : {kUninstallKey, kAppPathKey, kUrlProtocolKey, kAutostartKey}) {
        SavedKey saved;
        ReadKey(HKEY_LOCAL_MACHINE, path, saved);
        keys_.push_back(saved);
    }
    configExisted_ = ReadWholePlainFile(GetConfigIniPath(), kLargestConfig, config_);
}

bool RegistrationSnapshot::Restore() const {
    bool restored = true;
    for (const SavedKey& saved : keys_) {
        if (saved.existed ? !WriteKey(HKEY_LOCAL_MACHINE, saved)
                          : (!DeleteRegTree(HKEY_LOCAL_MACHINE, saved.path.c_str()) &&
                             RegistryKeyPresent(saved.path))) {
            WriteLog(3, L"could not write back HKLM\\%s", saved.path.c_str());
            restored = false;
        }
    }
    const std::wstring config = GetConfigIniPath();
    if (configExisted_ ? !ReplaceWholeFile(config, config_)
                       : (!DeleteFileForce(OpenUserDataRoot(), kConfigIniName) &&
                          GetFileAttributesW(LongFormOf(config).c_str()) != INVALID_FILE_ATTRIBUTES)) {
        WriteLog(3, L"could not write back %s", config.c_str());
        restored = false;
    }
    if (restored) WriteLog(3, L"wrote back the earlier registration");
    return restored;
}
