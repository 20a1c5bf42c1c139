#include "foundation/registry_view.h"

#include <vector>

namespace {

const wchar_t* ValueName(const wchar_t* name) {
    return (name && *name) ? name : nullptr;
}

class KeyCloser {
public:
    explicit KeyCloser(HKEY key) : key_(key) {}
    ~KeyCloser() {
        if (key_) RegCloseKey(key_);
    }
    KeyCloser(const KeyCloser&) = delete;
    KeyCloser& operator=(const KeyCloser&) = delete;
    HKEY Get() const { return key_; }

private:
    HKEY key_;
};

}  // namespace

REGSAM RegistryViewFor(HKEY root) {
    return root == HKEY_LOCAL_MACHINE ? kMachineRegistryView : 0;
}

HKEY OpenRegistryKey(HKEY root, const wchar_t* subKey, REGSAM access) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, access | RegistryViewFor(root), &key) != ERROR_SUCCESS) return nullptr;
    return key;
}

bool IsRegistryKeyPresent(HKEY root, const wchar_t* subKey) {
    KeyCloser key(OpenRegistryKey(root, subKey, KEY_QUERY_VALUE));
    return key.Get() != nullptr;
}

LSTATUS GetRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD* type, void* data,
                         DWORD* bytes) {
    HKEY opened = nullptr;
    LSTATUS status = RegOpenKeyExW(root, subKey, 0, KEY_QUERY_VALUE | RegistryViewFor(root), &opened);
    if (status != ERROR_SUCCESS) return status;
    KeyCloser key(opened);
    return RegGetValueW(key.Get(), nullptr, ValueName(name), RRF_RT_ANY | RRF_NOEXPAND, type, data, bytes);
}

LSTATUS SetRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name, DWORD type, const void* data,
                         DWORD bytes) {
    HKEY created = nullptr;
    LSTATUS status = RegCreateKeyExW(root, subKey, 0, nullptr, 0, KEY_SET_VALUE | RegistryViewFor(root), nullptr,
                                     &created, nullptr);
    if (status != ERROR_SUCCESS) return status;
    KeyCloser key(created);
    return RegSetValueExW(key.Get(), ValueName(name), 0, type, static_cast<const BYTE*>(data), bytes);
}

LSTATUS DeleteRegistryValue(HKEY root, const wchar_t* subKey, const wchar_t* name) {
    HKEY opened = nullptr;
    LSTATUS status = RegOpenKeyExW(root, subKey, 0, KEY_SET_VALUE | RegistryViewFor(root), &opened);
    if (status != ERROR_SUCCESS) return status;
    KeyCloser key(opened);
    return RegDeleteValueW(key.Get(), ValueName(name));
}

LSTATUS DeleteRegistryTree(HKEY root, const wchar_t* subKey) {
    const REGSAM view = RegistryViewFor(root);
    HKEY opened = nullptr;
    LSTATUS status = RegOpenKeyExW(root, subKey, 0, KEY_READ | KEY_SET_VALUE | DELETE | view, &opened);
    if (status != ERROR_SUCCESS) return status;
    {
        KeyCloser key(opened);
        status = RegDeleteTreeW(key.Get(), nullptr);
        if (status != ERROR_SUCCESS) return status;
    }
    return RegDeleteKeyExW(root, subKey, view, 0);
}

std::optional<std::wstring> ReadRegistryText(HKEY root, const wchar_t* subKey, const wchar_t* name) {
    DWORD type = 0, bytes = 0;
    if (GetRegistryValue(root, subKey, name, &type, nullptr, &bytes) != ERROR_SUCCESS) return std::nullopt;
    if (type != REG_SZ && type != REG_EXPAND_SZ) return std::nullopt;
    std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
    bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (GetRegistryValue(root, subKey, name, &type, text.data(), &bytes) != ERROR_SUCCESS) return std::nullopt;
    return std::wstring(text.data());
}

std::optional<DWORD> ReadRegistryDword(HKEY root, const wchar_t* subKey, const wchar_t* name) {
    DWORD type = 0, value = 0, bytes = sizeof(value);
    if (GetRegistryValue(root, subKey, name, &type, &value, &bytes) != ERROR_SUCCESS || type != REG_DWORD)
        return std::nullopt;
    return value;
}
