#include "high_contrast_scheme.h"

#include <cstdlib>
#include <cstdio>
#include <cwchar>

namespace {

bool SetText(const wchar_t* key, const wchar_t* name, const wchar_t* value) {
    return RegSetKeyValueW(HKEY_CURRENT_USER, key, name, REG_SZ, value,
                           static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetColour(const wchar_t* name, COLORREF colour) {
    wchar_t text[32] = {};
    swprintf(text, 32, L"%u %u %u", GetRValue(colour), GetGValue(colour), GetBValue(colour));
    return SetText(L"Control Panel\\Colors", name, text);
}

bool Near(COLORREF a, COLORREF b) {
    return std::abs(GetRValue(a) - GetRValue(b)) <= 2 && std::abs(GetGValue(a) - GetGValue(b)) <= 2 &&
           std::abs(GetBValue(a) - GetBValue(b)) <= 2;
}

}  // namespace

bool HighContrastRun() {
    const char* value = std::getenv("KESTRANO_TEST_HIGH_CONTRAST");
    return value && *value && *value != '0';
}

bool SetHighContrastScheme() {
    const struct {
        const wchar_t* name;
        COLORREF colour;
    } colours[] = {
        {L"Window", kSchemeWindow},         {L"WindowText", kSchemeWindowText}, {L"ButtonFace", kSchemeButtonFace},
        {L"ButtonText", kSchemeButtonText}, {L"Hilight", kSchemeHighlight},     {L"HilightText", kSchemeWindow},
        {L"GrayText", kSchemeGrayText},     {L"HotTrackingColor", kSchemeHotTrack},
    };
    bool ok = true;
    for (const auto& c : colours) ok = SetColour(c.name, c.colour) && ok;
    // 127: HCF_HIGHCONTRASTON with the other flags Windows sets along with it.
    return SetText(L"Control Panel\\Accessibility\\HighContrast", L"Flags", L"127") && ok;
}

bool IsSchemeWindow(COLORREF colour) { return Near(colour, kSchemeWindow); }

bool IsSchemeButtonFace(COLORREF colour) { return Near(colour, kSchemeButtonFace); }

bool IsSchemeWindowText(COLORREF colour) { return Near(colour, kSchemeWindowText); }
