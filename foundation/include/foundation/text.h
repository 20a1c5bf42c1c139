// Conversions between the programs' wide text and UTF-8 byte strings, and the
// windows' message texts with one value put in.
#pragma once

#include <string>

std::string WideToUtf8(const wchar_t* text, size_t length);
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// The format (one %s) with the value put in, cut at 511 characters.
std::wstring FormatText(const wchar_t* format, const wchar_t* value);
