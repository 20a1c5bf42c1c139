#include "high_contrast.h"

#include <cwchar>

namespace {

constexpr wchar_t kHighContrastKey[] = L"Control Panel\\Accessibility\\HighContrast";

// The user's setting as Windows keeps it ("Flags", a decimal text of HCF_
// bits): read as well, since some systems (Wine among them) answer the query
// without it.
bool StoredHighContrastOn() {
    wchar_t flags[32] = {};
    DWORD size = sizeof(flags);
    if (RegGetValueW(HKEY_CURRENT_USER, kHighContrastKey, L"Flags", RRF_RT_REG_SZ, nullptr, flags, &size) !=
        ERROR_SUCCESS) {
        return false;
    }
    return (std::wcstoul(flags, nullptr, 10) & HCF_HIGHCONTRASTON) != 0;
}

}  // namespace

bool SystemHighContrastOn() {
    HIGHCONTRASTW contrast = {};
    contrast.cbSize = sizeof(contrast);
    if (SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(contrast), &contrast, 0) &&
        (contrast.dwFlags & HCF_HIGHCONTRASTON) != 0) {
        return true;
    }
    return StoredHighContrastOn();
}

ARGB SystemColor(int index) {
    COLORREF color = GetSysColor(index);
    return 0xFF000000u | (static_cast<ARGB>(GetRValue(color)) << 16) | (static_cast<ARGB>(GetGValue(color)) << 8) |
           GetBValue(color);
}
