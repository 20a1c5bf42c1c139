// Compares an installed folder with the client folder the payload was made
// from: every file present with the same bytes and read-only attribute.
#pragma once

#include <string>
#include <vector>

// The payload's source folder given by the test runner (Windows path).
std::wstring PayloadStageDir();
// Relative paths of every file below a folder.
std::vector<std::wstring> FilesBelow(const std::wstring& folder);
// Descriptions of the differences; empty when the installed folder holds every file as packed.
std::vector<std::string> PayloadDifferences(const std::wstring& stageDir, const std::wstring& installDir);
