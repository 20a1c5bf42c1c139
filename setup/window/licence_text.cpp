#include "licence_text.h"

#include <windows.h>
#include <shlwapi.h>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "skinui/paint_manager.h"

namespace {

constexpr int kChineseLicenceId = 135;
constexpr int kEnglishLicenceId = 134;

std::wstring FromUtf16(const char* bytes, size_t size) {
    std::wstring text(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t));
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    return text;
}

std::wstring FromUtf8(const char* bytes, size_t size) {
    std::string text(bytes, size);
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    return Utf8ToWide(text);
}

}  // namespace

std::wstring LicenceFromResource(bool chinese) {
    HINSTANCE module = CPaintManagerUI::GetResourceInstance();
    HRSRC resource = chinese ? FindResourceW(module, MAKEINTRESOURCEW(kChineseLicenceId), L"License")
                             : FindResourceW(module, MAKEINTRESOURCEW(kEnglishLicenceId), L"License_en");
    if (!resource) return {};
    HGLOBAL loaded = LoadResource(module, resource);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : nullptr;
    DWORD size = SizeofResource(module, resource);
    if (!data || size == 0) return {};
    return chinese ? FromUtf16(data, size) : FromUtf8(data, size);
}

std::wstring LicenceFilePath(bool chinese) {
    wchar_t path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return std::wstring();
    // "..\" steps from the program's file to its folder. A path that does not
    // fit names no licence (and never the program itself).
    if (!PathAppendW(path, chinese ? L"..\\license.txt" : L"..\\license_en.txt")) return std::wstring();
    return path;
}

bool ReadLicenceFile(const std::wstring& path, bool chinese, std::wstring& text) {
    text.clear();
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    LARGE_INTEGER size = {};
    // A licence is text of a few pages; anything beyond 16 MiB is not one.
    if (!GetFileSizeEx(file.Get(), &size) || size.QuadPart > 16 * 1024 * 1024) return false;
    std::string bytes(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!bytes.empty() && (!ReadFile(file.Get(), &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) ||
                           read != bytes.size())) {
        return false;
    }
    text = chinese ? FromUtf16(bytes.data(), bytes.size()) : FromUtf8(bytes.data(), bytes.size());
    return true;
}
