#include "attributes.h"

#include <cwchar>
#include <cwctype>
#include <vector>

namespace {

// Skin numbers are sizes, offsets and counts of a window on a screen: anything
// beyond this is a broken skin, and is read as this much.
constexpr long kLargestSkinNumber = 16384;

std::vector<int> ParseInts(const std::wstring& value, size_t count) {
    std::vector<int> numbers(count, 0);
    const wchar_t* p = value.c_str();
    for (size_t i = 0; i < count && *p; ++i) {
        wchar_t* end = nullptr;
        long number = wcstol(p, &end, 10);
        if (number > kLargestSkinNumber) number = kLargestSkinNumber;
        if (number < -kLargestSkinNumber) number = -kLargestSkinNumber;
        numbers[i] = static_cast<int>(number);
        p = end;
        while (*p && *p != L',') ++p;
        if (*p == L',') ++p;
    }
    return numbers;
}

}  // namespace

int ParseInt(const std::wstring& value) { return ParseInts(value, 1)[0]; }

bool ParseBool(const std::wstring& value) { return value == L"true" || value == L"1"; }

POINT ParsePoint(const std::wstring& value) {
    auto n = ParseInts(value, 2);
    return POINT{n[0], n[1]};
}

SIZE ParseSize(const std::wstring& value) {
    auto n = ParseInts(value, 2);
    return SIZE{n[0], n[1]};
}

RECT ParseRect(const std::wstring& value) {
    auto n = ParseInts(value, 4);
    return RECT{n[0], n[1], n[2], n[3]};
}

ARGB ParseColor(const std::wstring& value) {
    const wchar_t* p = value.c_str();
    while (std::iswspace(*p)) ++p;
    if (*p == L'#') {
        ++p;
    } else if (p[0] == L'0' && (p[1] == L'x' || p[1] == L'X')) {
        p += 2;
    }
    size_t digits = 0;
    while (std::iswxdigit(p[digits])) ++digits;
    ARGB color = static_cast<ARGB>(wcstoul(std::wstring(p, digits).c_str(), nullptr, 16));
    if (digits <= 6) color |= 0xFF000000u;
    return color;
}

TextAlign ParseAlign(const std::wstring& value) {
    if (value == L"center") return TextAlign::Center;
    if (value == L"right") return TextAlign::Right;
    return TextAlign::Left;
}

TextVAlign ParseVAlign(const std::wstring& value) {
    if (value == L"top") return TextVAlign::Top;
    if (value == L"bottom") return TextVAlign::Bottom;
    return TextVAlign::Center;
}
