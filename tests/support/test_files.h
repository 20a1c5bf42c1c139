// File helpers for tests: writing and reading whole files, and existence checks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/text.h"  // WideToUtf8, Utf8ToWide for test messages

bool WriteBytes(const std::wstring& path, const std::vector<uint8_t>& bytes);
bool WriteText(const std::wstring& path, const std::string& text);
std::vector<uint8_t> ReadBytes(const std::wstring& path);
// A small text file that a helper program appends to, as its lines without
// line ends (empty when the file does not exist yet).
std::vector<std::string> ReadLines(const std::wstring& path);
bool FileExists(const std::wstring& path);
bool FolderExists(const std::wstring& path);
