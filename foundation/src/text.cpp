#include "foundation/text.h"

#include <windows.h>

std::string WideToUtf8(const wchar_t* text, size_t length) {
    if (!text || length == 0) return std::string();
    int count = static_cast<int>(length);
    int size = WideCharToMultiByte(CP_UTF8, 0, text, count, nullptr, 0, nullptr, nullptr);
    if (size <= 0) return std::string();
    std::string result(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, count, &result[0], size, nullptr, nullptr);
    return result;
}

std::string WideToUtf8(const std::wstring& text) {
    return WideToUtf8(text.data(), text.size());
}

std::wstring Utf8ToWide(const std::string& text) {
    if (text.empty()) return std::wstring();
    int count = static_cast<int>(text.size());
    int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), count, nullptr, 0);
    if (size <= 0) return std::wstring();
    std::wstring result(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), count, &result[0], size);
    return result;
}

std::wstring FormatText(const wchar_t* format, const wchar_t* value) {
    wchar_t text[512] = {};
    _snwprintf(text, 511, format, value);
    return text;
}
