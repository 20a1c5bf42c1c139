// Paths for tests: folders of the build tree given by the test runner, and
// scratch folders in the prefix's temporary folder.
#pragma once

#include <string>

// Converts a Unix path of the host to the Windows path Wine shows for it (Z:\...).
std::wstring HostPathToWindows(const std::string& unixPath);
// A Unix path from the environment, as a Windows path; empty when unset.
std::wstring HostPathFromEnvironment(const char* variable);
// The folder of the sample client programs.
std::wstring SampleClientsDir();
// A new empty folder under the temporary folder, named after the running test.
std::wstring MakeScratchDir(const std::wstring& hint);
// Environment variable as wide text; empty when unset.
std::wstring EnvironmentValue(const wchar_t* name);
