#include "foundation/log_plain_copy.h"

#include <cwchar>
#include <cwctype>

#include "foundation/text.h"

namespace {

constexpr LONGLONG kLogZoneShift100ns = 8LL * 3600 * 1000 * 10000;  // the log's lines show UTC+8
constexpr LONGLONG k100nsPerMinute = 60LL * 1000 * 10000;

LONGLONG AsNumber(const FILETIME& time) {
    ULARGE_INTEGER value;
    value.LowPart = time.dwLowDateTime;
    value.HighPart = time.dwHighDateTime;
    return static_cast<LONGLONG>(value.QuadPart);
}

FILETIME AsFileTime(LONGLONG number) {
    ULARGE_INTEGER value;
    value.QuadPart = static_cast<ULONGLONG>(number);
    return FILETIME{value.LowPart, value.HighPart};
}

// The ISO 8601 time with the machine's offset for a time shown in the log's zone.
bool IsoTime(const SYSTEMTIME& logZoneTime, wchar_t* out, size_t size) {
    FILETIME shown{};
    if (!SystemTimeToFileTime(&logZoneTime, &shown)) return false;
    FILETIME utcTime = AsFileTime(AsNumber(shown) - kLogZoneShift100ns);
    SYSTEMTIME utc{}, local{};
    if (!FileTimeToSystemTime(&utcTime, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) return false;
    FILETIME localTime{};
    if (!SystemTimeToFileTime(&local, &localTime)) return false;
    LONGLONG offsetMinutes = (AsNumber(localTime) - AsNumber(utcTime)) / k100nsPerMinute;
    wchar_t sign = offsetMinutes < 0 ? L'-' : L'+';
    if (offsetMinutes < 0) offsetMinutes = -offsetMinutes;
    _snwprintf(out, size - 1, L"%04u-%02u-%02uT%02u:%02u:%02u.%03u%c%02d:%02d", local.wYear, local.wMonth, local.wDay,
               local.wHour, local.wMinute, local.wSecond, local.wMilliseconds, sign,
               static_cast<int>(offsetMinutes / 60), static_cast<int>(offsetMinutes % 60));
    out[size - 1] = L'\0';
    return true;
}

}  // namespace

std::string PlainCopyLine(const wchar_t* line, size_t length) {
    std::wstring text(line, wcsnlen(line, length));
    unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0, thread = 0;
    int consumed = 0;
    if (swscanf(text.c_str(), L"[%4u-%2u-%2u %2u:%2u:%2u.%3u][%u]%n", &year, &month, &day, &hour, &minute, &second,
                &millisecond, &thread, &consumed) == 8 &&
        consumed > 0) {
        SYSTEMTIME shown{};
        shown.wYear = static_cast<WORD>(year);
        shown.wMonth = static_cast<WORD>(month);
        shown.wDay = static_cast<WORD>(day);
        shown.wHour = static_cast<WORD>(hour);
        shown.wMinute = static_cast<WORD>(minute);
        shown.wSecond = static_cast<WORD>(second);
        shown.wMilliseconds = static_cast<WORD>(millisecond);
        wchar_t iso[64] = {};
        if (IsoTime(shown, iso, 64))
            text = std::wstring(iso) + L" [" + std::to_wstring(thread) + L"] " + text.substr(static_cast<size_t>(consumed));
    }
    return WideToUtf8(text);
}

std::wstring WindowsErrorText(DWORD error) {
    wchar_t* message = nullptr;
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, error, 0, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    std::wstring text;
    if (length && message) {
        text.assign(message, length);
        LocalFree(message);
        while (!text.empty() && std::iswspace(text.back())) text.pop_back();
    }
    std::wstring result = L"error " + std::to_wstring(error);
    if (!text.empty()) result += L" (" + text + L")";
    return result;
}
