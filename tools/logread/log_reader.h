// Reads a log file of scrambled records back into text: each record
// unscrambled, its text converted from the ANSI code page (or, for reset
// markers, from UTF-16) to UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct LogEntry {
    uint32_t kind = 0;   // 0: line, 3: reset marker
    uint32_t key = 0;    // tick count when the record was built
    std::string text;    // UTF-8
};

struct LogReadResult {
    bool ok = false;              // false when the file cannot be read or is not made of whole records
    std::vector<LogEntry> entries;
    uint64_t badOffset = 0;       // where reading stopped when not ok
    std::string error;
};

// Parses records from bytes; stops at the first damaged record.
LogReadResult ParseLogRecords(const std::vector<uint8_t>& bytes);
// Reads and parses a log file (opened with read and write sharing, so a log
// that is still being written can be read).
LogReadResult ReadLogFile(const std::wstring& path);
// All line texts of a log, in order, reset markers included.
std::vector<std::string> ReadLogLines(const std::wstring& path);
