#include "foundation/log_clock.h"

namespace {
constexpr uint64_t kFileTimeOf1970 = 116444736000000000ULL;  // 100 ns units since 1601
constexpr uint64_t kLogZoneShiftMs = 8ULL * 3600 * 1000;      // log lines show UTC+8
}  // namespace

uint64_t CurrentUnixMilliseconds() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER value;
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    return (value.QuadPart - kFileTimeOf1970) / 10000;
}

LogTime ToLogTime(uint64_t unixMilliseconds) {
    // The shift comes before the split, so that date and hour carry over together.
    ULARGE_INTEGER value;
    value.QuadPart = (unixMilliseconds + kLogZoneShiftMs) * 10000 + kFileTimeOf1970;
    FILETIME fileTime{value.LowPart, value.HighPart};
    SYSTEMTIME parts{};
    FileTimeToSystemTime(&fileTime, &parts);
    return LogTime{parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond,
                   parts.wMilliseconds};
}
