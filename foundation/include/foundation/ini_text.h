// Setting a value in the text of a private-profile (INI) file in memory, the
// way the profile functions write it: the key's line replaced in place, a new
// key added at the end of its section, a new section at the end of the file.
// The elevated programs write config.ini through a handle they have checked,
// not through the profile functions, which open the file by its path.
#pragma once

#include <string>

// The text is in the system's ANSI code page (or UTF-8), as the profile
// functions write a file without a byte order mark; section, key and value in
// the same encoding. Every other line stays as it was, byte for byte.
std::string SetIniValueInText(const std::string& text, const std::string& section, const std::string& key,
                              const std::string& value);
// The same for a file in UTF-16 (after its byte order mark).
std::wstring SetIniValueInText(const std::wstring& text, const std::wstring& section, const std::wstring& key,
                               const std::wstring& value);
