// The record format of log files: a 32-byte header followed by a payload that
// is scrambled with the header's key. Shared by the log writer and the log reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr uint32_t kLogRecordMagic = 0xFF00EE22;
inline constexpr uint32_t kLogRecordText = 0;         // a line in the ANSI code page
inline constexpr uint32_t kLogRecordResetMarker = 3;  // a trim marker in UTF-16LE
inline constexpr size_t kLogRecordHeaderSize = 32;

struct LogRecordHeader {
    uint32_t magic;
    uint32_t reserved0;
    uint32_t kind;
    uint32_t key;
    uint32_t reserved1[3];
    uint32_t length;
};
static_assert(sizeof(LogRecordHeader) == kLogRecordHeaderSize, "log record header is 32 bytes");

// XORs every 4-byte group at offset p with the key while p + 4 < n; the last
// 1 to 4 bytes stay as they are. Applying it twice gives the original back.
void ScrambleLogPayload(uint8_t* payload, size_t length, uint32_t key);

// Header plus scrambled payload; empty when the payload is empty.
std::vector<uint8_t> FrameLogRecord(uint32_t kind, uint32_t key, const void* payload, size_t length);
