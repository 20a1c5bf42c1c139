#include "version_check.h"

#include <cwchar>

VersionNumber ParseVersion(const std::wstring& text) {
    VersionNumber version = {0, 0, 0, 0};
    size_t start = 0;
    for (size_t part = 0; part < version.size() && start <= text.size(); ++part) {
        size_t dot = text.find(L'.', start);
        std::wstring piece = text.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        // As a C integer conversion of the part, taken as unsigned 32 bits.
        version[part] = static_cast<uint32_t>(wcstol(piece.c_str(), nullptr, 10));
        if (dot == std::wstring::npos) break;
        start = dot + 1;
    }
    return version;
}

bool CompareInstalledVersion(const std::wstring& installed, const std::wstring& own) {
    VersionNumber a = ParseVersion(installed), b = ParseVersion(own);
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) return a[i] > b[i];
    }
    return false;
}
