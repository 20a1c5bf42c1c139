#include "payload_check.h"

#include <windows.h>

#include "foundation/handles.h"
#include "test_files.h"
#include "test_paths.h"

std::wstring PayloadStageDir() {
    return HostPathFromEnvironment("KESTRANO_PAYLOAD_STAGE");
}

namespace {
void CollectFiles(const std::wstring& root, const std::wstring& relative, std::vector<std::wstring>& files) {
    WIN32_FIND_DATAW entry;
    std::wstring folder = relative.empty() ? root : root + L"\\" + relative;
    FindHandle search(FindFirstFileW((folder + L"\\*").c_str(), &entry));
    if (!search.Valid()) return;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        std::wstring child = relative.empty() ? name : relative + L"\\" + name;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CollectFiles(root, child, files);
        else
            files.push_back(child);
    } while (FindNextFileW(search.Get(), &entry));
}
}  // namespace

std::vector<std::wstring> FilesBelow(const std::wstring& folder) {
    std::vector<std::wstring> files;
    CollectFiles(folder, L"", files);
    return files;
}

std::vector<std::string> PayloadDifferences(const std::wstring& stageDir, const std::wstring& installDir) {
    std::vector<std::string> differences;
    std::vector<std::wstring> files = FilesBelow(stageDir);
    if (files.empty()) differences.push_back("no payload files found in " + WideToUtf8(stageDir));
    for (const std::wstring& file : files) {
        std::wstring packed = stageDir + L"\\" + file;
        std::wstring installed = installDir + L"\\" + file;
        if (!FileExists(installed)) {
            differences.push_back("missing: " + WideToUtf8(file));
            continue;
        }
        if (ReadBytes(packed) != ReadBytes(installed)) differences.push_back("other bytes: " + WideToUtf8(file));
        bool packedReadOnly = GetFileAttributesW(packed.c_str()) & FILE_ATTRIBUTE_READONLY;
        bool installedReadOnly = GetFileAttributesW(installed.c_str()) & FILE_ATTRIBUTE_READONLY;
        if (packedReadOnly != installedReadOnly) differences.push_back("other read-only attribute: " + WideToUtf8(file));
    }
    return differences;
}
