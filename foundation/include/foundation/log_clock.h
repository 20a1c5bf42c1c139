// The log's clock and line prefix: wall time taken once at start-up and then
// advanced with the tick counter, shown in UTC+8 whatever the machine's zone.
#pragma once

#include <windows.h>
#include <cstdint>

struct LogTime {
    int year, month, day, hour, minute, second, millisecond;
};

// Milliseconds since 1970-01-01 00:00 UTC, now.
uint64_t CurrentUnixMilliseconds();
// Splits milliseconds since 1970 (UTC) into the date and time shown in log lines (UTC+8).
LogTime ToLogTime(uint64_t unixMilliseconds);
