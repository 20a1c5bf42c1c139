#include "foundation/file_names.h"

namespace {

bool IsAsciiLetterIgnoringCase(wchar_t c, wchar_t upper) {
    return c == upper || c == upper + (L'a' - L'A');
}

// True when the name's part before its first dot, without trailing blanks,
// spells the letters given (case ignored) and then at most one digit of the kind
// Windows counts for COM and LPT (1 to 9 and the superscripts 1, 2 and 3).
bool SpellsDevice(const std::wstring& base, const wchar_t* letters, bool numbered) {
    size_t length = wcslen(letters);
    if (base.size() != length + (numbered ? 1 : 0)) return false;
    for (size_t i = 0; i < length; ++i)
        if (!IsAsciiLetterIgnoringCase(base[i], letters[i])) return false;
    if (!numbered) return true;
    wchar_t digit = base[length];
    return (digit >= L'1' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
}

}  // namespace

bool IsDosDeviceName(const std::wstring& part) {
    std::wstring base = part.substr(0, part.find(L'.'));
    size_t last = base.find_last_not_of(L' ');
    base.resize(last == std::wstring::npos ? 0 : last + 1);
    for (const wchar_t* device : {L"CON", L"PRN", L"AUX", L"NUL"})
        if (SpellsDevice(base, device, false)) return true;
    for (const wchar_t* device : {L"COM", L"LPT"})
        if (SpellsDevice(base, device, true)) return true;
    return false;
}
