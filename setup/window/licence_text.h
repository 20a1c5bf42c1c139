// The licence shown on the installer's licence page: carried as resources
// ("License" 135, UTF-16LE with byte-order mark, Chinese; "License_en" 134,
// UTF-8, English), and replaced by "license.txt" / "license_en.txt" when such
// a file lies beside the setup program.
#pragma once

#include <string>

// The licence resource of the language, as text.
std::wstring LicenceFromResource(bool chinese);
// The path of the licence file beside the setup program; empty when it cannot be formed.
std::wstring LicenceFilePath(bool chinese);
// Reads a licence file (UTF-16LE for Chinese, UTF-8 for English); false when it
// cannot be opened or read.
bool ReadLicenceFile(const std::wstring& path, bool chinese, std::wstring& text);
