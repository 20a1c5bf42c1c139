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
        // Windows ignores trailing dots and blanks, so ".. " and "..." also climb.
        size_t last = part.find_last_not_of(L". ");
        if (!part.empty() && last == std::wstring::npos && part.size() >= 2) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

DWORD WindowsAttributesOf(UINT32 storedAttributes) {
    if (storedAttributes & kUnixExtensionFlag) return storedAttributes & (kUnixExtensionFlag - 1);
    return storedAttributes;
}
