// Version texts "major.minor.build.revision" as four unsigned numbers, and
// the question whether the installed client is newer than this setup program.
#pragma once

#include <array>
#include <cstdint>
#include <string>

using VersionNumber = std::array<uint32_t, 4>;

// Each dot-separated part read like a decimal integer conversion (leading
// blanks and a sign allowed, stops at the first non-digit, no digits give 0);
// missing parts are 0.
VersionNumber ParseVersion(const std::wstring& text);
// True when the installed version is higher than our own.
bool CompareInstalledVersion(const std::wstring& installed, const std::wstring& own);
