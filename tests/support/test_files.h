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

// The removal helpers for a path, as tests name what they made: the folder
// that holds it is opened as a checked folder, and the last name removed in
// it (see foundation/removal.h). 0 / FALSE when the folder above cannot be opened.
int RemoveFolderAt(const std::wstring& path, int mode = 0);
int DeleteFileAt(const std::wstring& path);
