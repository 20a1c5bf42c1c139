// Conversions between the programs' wide text and UTF-8 byte strings.
#pragma once

#include <string>

std::string WideToUtf8(const wchar_t* text, size_t length);
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);
