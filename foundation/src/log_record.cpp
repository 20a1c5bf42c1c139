#include "foundation/log_record.h"

#include <cstring>

void ScrambleLogPayload(uint8_t* payload, size_t length, uint32_t key) {
    for (size_t offset = 0; offset + 4 < length; offset += 4) {
        uint32_t word;
        memcpy(&word, payload + offset, 4);
        word ^= key;  // the format is little-endian, as is every Windows machine
        memcpy(payload + offset, &word, 4);
    }
}

std::vector<uint8_t> FrameLogRecord(uint32_t kind, uint32_t key, const void* payload, size_t length) {
    std::vector<uint8_t> record;
    if (length == 0 || length > UINT32_MAX - kLogRecordHeaderSize) return record;
    LogRecordHeader header{};
    header.magic = kLogRecordMagic;
    header.kind = kind;
    header.key = key;
    header.length = static_cast<uint32_t>(length);
    record.resize(kLogRecordHeaderSize + length);
    memcpy(record.data(), &header, kLogRecordHeaderSize);
    memcpy(record.data() + kLogRecordHeaderSize, payload, length);
    ScrambleLogPayload(record.data() + kLogRecordHeaderSize, length, key);
    return record;
}
