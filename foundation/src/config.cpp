#include "foundation/config.h"

#include <shlwapi.h>

#include <cstring>

#include "foundation/acl.h"
#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/host_quirks.h"
#include "foundation/ini_text.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/system_info.h"

namespace {

constexpr DWORD kLargestIniBytes = 1024 * 1024;

std::string ToAnsi(const wchar_t* text) {
    const int length = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) return std::string();
    std::string ansi(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &ansi[0], length, nullptr, nullptr);
    ansi.resize(static_cast<size_t>(length - 1));
    return ansi;
}

// The new content of the file: the value set in its text, in the file's own
// encoding (UTF-16 after its byte order mark, else the ANSI code page).
std::string WithValue(const std::string& bytes, const wchar_t* section, const wchar_t* key, const wchar_t* value) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
        std::wstring text((bytes.size() - 2) / sizeof(wchar_t), L'\0');
        if (!text.empty()) memcpy(&text[0], bytes.data() + 2, text.size() * sizeof(wchar_t));
        const std::wstring changed = SetIniValueInText(text, section, key, value);
        return bytes.substr(0, 2) +
               std::string(reinterpret_cast<const char*>(changed.data()), changed.size() * sizeof(wchar_t));
    }
    return SetIniValueInText(bytes, ToAnsi(section), ToAnsi(key), ToAnsi(value));
}

// The folder that holds the file, opened without following a link; the
// missing folders of its path are made by handle, each granted as the file is.
CheckedFolder OpenOrMakeFolderOf(const std::wstring& folder) {
    CheckedFolder opened = CheckedFolder::Open(folder, FILE_ADD_FILE);
    if (opened || opened.Refusal() != FolderRefusal::Missing) return opened;
    return CreateInheritingFolderPath(folder, FILE_ADD_FILE, [](const CheckedFolder& made) {
        if (IsVistaOrLater()) GrantUsersFullAccessByHandle(made.Handle(), made.FinalPath().c_str());
    });
}

}  // namespace

void CreateFolderChainWithUsersAccess(const std::wstring& folder) {
    CreateInheritingFolderPath(folder, 0, [](const CheckedFolder& made) {
        if (IsVistaOrLater()) GrantUsersFullAccessByHandle(made.Handle(), made.FinalPath().c_str());
    });
}

BOOL WriteIniValue(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* file) {
    if (!file || !section || !key) return FALSE;
    const std::wstring path = file;
    const size_t slash = path.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash + 1 >= path.size()) return FALSE;
    const std::wstring name = path.substr(slash + 1);
    CheckedFolder folder = OpenOrMakeFolderOf(path.substr(0, slash));
    if (!folder) return FALSE;
    // The file is opened relative to its folder's handle, never through a
    // link, and read, changed and granted through that one handle: a link or
    // a second name of another file put at its name is not written.
    const bool existed = OpenChildWithoutFollowing(folder.Handle(), name, FILE_READ_ATTRIBUTES).Valid();
    UniqueHandle ini = OpenOrCreateChildFile(folder.Handle(), name, GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC,
                                             FILE_SHARE_READ);
    if (!ini) return FALSE;
    const DWORD attributes = AttributesOfHandle(ini.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) ||
        LinkCountOfHandle(ini.Get()) != 1 ||
        (RunningUnderWine() && IsLinkAttributes(GetFileAttributesW(LongFormOf(path).c_str()))))
        return FALSE;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(ini.Get(), &size) || size.QuadPart > kLargestIniBytes) return FALSE;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD done = 0;
    if (!bytes.empty() && (!ReadFile(ini.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &done, nullptr) ||
                           done != bytes.size()))
        return FALSE;
    const std::string changed = WithValue(bytes, section, key, value ? value : L"");
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(ini.Get(), start, nullptr, FILE_BEGIN)) return FALSE;
    if (!changed.empty() && (!WriteFile(ini.Get(), changed.data(), static_cast<DWORD>(changed.size()), &done, nullptr) ||
                             done != changed.size()))
        return FALSE;
    if (!SetEndOfFile(ini.Get())) return FALSE;
    if (!existed) GrantUsersFullAccessByHandle(ini.Get(), path.c_str());
    return TRUE;
}

bool IsOldVersionFolderName(const std::wstring& name) {
    int numbers = 0;
    size_t digits = 0;
    for (wchar_t c : name) {
        if (c >= L'0' && c <= L'9') {
            if (++digits > 5) return false;
        } else if (c == L'.' && digits > 0) {
            ++numbers;
            digits = 0;
        } else {
            return false;
        }
    }
    if (digits == 0 || numbers + 1 != 4) return false;
    return CompareStringOrdinal(name.c_str(), -1, kVersionText, -1, TRUE) != CSTR_EQUAL;
}

std::wstring ReadIniString(const wchar_t* section, const wchar_t* key, const wchar_t* file) {
    wchar_t buffer[MAX_PATH] = {};
    GetPrivateProfileStringW(section, key, L"", buffer, MAX_PATH, file);
    return buffer;
}

int ReadLogLevelSetting() {
    return static_cast<int>(
        GetPrivateProfileIntW(kConfigSectionDefault, kConfigKeyLogLevel, 3, GetConfigIniPath().c_str()));
}
