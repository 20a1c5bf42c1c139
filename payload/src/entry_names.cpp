#include "entry_names.h"

namespace {

constexpr DWORD kUnixExtensionFlag = 0x8000;

}  // namespace

bool IsSafeArchiveEntryName(const std::wstring& name) {
    if (name.empty() || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find(L'\\', start);
        std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Windows drops trailing dots and blanks, so ".. " and "..." also
        // climb, and "a." would be written as "a": a part may not end in either.
        // A device name ("NUL", "com1.txt") would write to the device.
        if (part != L"." && !part.empty() && (part.back() == L'.' || part.back() == L' ')) return false;
        if (IsDosDeviceName(part)) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

bool SplitEntryName(const std::wstring& name, std::wstring& folder, std::wstring& leaf) {
    folder.clear();
    leaf.clear();
    size_t start = 0;
    for (;;) {
        const size_t end = name.find(L'\\', start);
        std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (!part.empty() && part != L".") {
            if (!leaf.empty()) folder += (folder.empty() ? L"" : L"\\") + leaf;
            leaf = std::move(part);
        }
        if (end == std::wstring::npos) return !leaf.empty();
        start = end + 1;
    }
}

DWORD WindowsAttributesOf(UINT32 storedAttributes) {
    if (storedAttributes & kUnixExtensionFlag) return storedAttributes & (kUnixExtensionFlag - 1);
    return storedAttributes;
}
