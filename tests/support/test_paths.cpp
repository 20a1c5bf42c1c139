#include "test_paths.h"

#include <windows.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "foundation/removal.h"
#include "test_files.h"
#include "foundation/text.h"

std::wstring HostPathToWindows(const std::string& unixPath) {
    std::wstring wide = Utf8ToWide(unixPath);
    for (wchar_t& c : wide) if (c == L'/') c = L'\\';
    return L"Z:" + wide;
}

std::wstring HostPathFromEnvironment(const char* variable) {
    const char* value = getenv(variable);
    return value && *value ? HostPathToWindows(value) : std::wstring();
}

std::wstring SampleClientsDir() {
    return HostPathFromEnvironment("KESTRANO_CLIENTS_DIR");
}

std::wstring EnvironmentValue(const wchar_t* name) {
    wchar_t buffer[32768];
    DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
    return length ? std::wstring(buffer, length) : std::wstring();
}

std::wstring MakeScratchDir(const std::wstring& hint) {
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring dir = std::wstring(temp) + L"kestrano-tests\\" + hint + L"-" + std::to_wstring(GetCurrentProcessId());
    CreateDirectoryW((std::wstring(temp) + L"kestrano-tests").c_str(), nullptr);
    RemoveFolderAt(dir, kRemoveFilesAndFolders);
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
}
