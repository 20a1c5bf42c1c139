// An earlier installation for the tests of failed installations: an
// installed client folder changed so that its content differs from the
// payload's, and a record of its files to compare with afterwards.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

// Every file below a folder (relative path) with its bytes and read-only attribute.
struct FolderSnapshot {
    std::map<std::wstring, std::vector<uint8_t>> files;
    std::map<std::wstring, bool> readOnly;
};
FolderSnapshot TakeFolderSnapshot(const std::wstring& folder);
// Descriptions of the differences; empty when the folder holds exactly the
// recorded files with their bytes and attribute.
std::vector<std::string> SnapshotDifferences(const FolderSnapshot& snapshot, const std::wstring& folder);

// Changes an installed client (install folder with its trailing backslash) into
// one of another content: other bytes in its data files, a file and a version
// folder the payload does not have. The programs stay as they are.
::testing::AssertionResult MakeEarlierContent(const std::wstring& installFolder);

// The journal and the folder of the kept-aside installation beside an install folder.
std::wstring JournalBeside(const std::wstring& installFolder);
std::wstring KeptFolderBeside(const std::wstring& installFolder);

// Starts the installed "Launch.exe" and waits until it has noted its start;
// ends it again. True when it started.
bool LauncherStarts(const std::wstring& installFolder);
