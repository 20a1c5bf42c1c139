#include "foundation/trusted_roots.h"

#include <shlobj.h>

#include "foundation/file_handles.h"

namespace {

std::wstring FolderOfCsidl(int csidl) {
    const std::wstring named = ShellFolderPathOf(csidl);
    if (named.empty()) return {};
    std::wstring path = LongFormOf(named);
    while (path.size() > 7 && path.back() == L'\\') path.pop_back();
    // Only drive paths: a redirected folder on a share is no place to start from.
    if (path.compare(0, 4, L"\\\\?\\") != 0 || path.size() < 7 || path[5] != L':') return {};
    return path;
}

std::vector<std::wstring> LookUpTrustedRoots() {
    std::vector<std::wstring> roots;
    for (int csidl : {CSIDL_WINDOWS, CSIDL_PROGRAM_FILES, CSIDL_PROGRAM_FILESX86, CSIDL_COMMON_APPDATA,
                      CSIDL_COMMON_PROGRAMS, CSIDL_COMMON_DESKTOPDIRECTORY, CSIDL_PROFILE}) {
        std::wstring root = FolderOfCsidl(csidl);
        if (!root.empty()) roots.push_back(root);
    }
    return roots;
}

bool IsSameOrInside(const std::wstring& path, const std::wstring& root) {
    if (path.size() < root.size()) return false;
    if (path.size() > root.size() && path[root.size()] != L'\\') return false;
    return CompareStringOrdinal(path.c_str(), static_cast<int>(root.size()), root.c_str(),
                                static_cast<int>(root.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace

std::wstring ShellFolderPathOf(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer)) || !buffer[0]) return {};
    return IsFullDrivePathText(buffer) ? std::wstring(buffer) : std::wstring();
}

const std::vector<std::wstring>& TrustedRootPaths() {
    static const std::vector<std::wstring> roots = LookUpTrustedRoots();
    return roots;
}

std::wstring TrustedRootOf(const std::wstring& longPath) {
    std::wstring best;
    for (const std::wstring& root : TrustedRootPaths())
        if (root.size() > best.size() && IsSameOrInside(longPath, root)) best = root;
    return best;
}
