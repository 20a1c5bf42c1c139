#include "log_reader.h"

#include <windows.h>

#include <cstring>

#include "foundation/handles.h"
#include "foundation/text.h"
#include "foundation/log_record.h"

namespace {

std::string AnsiToUtf8(const char* text, size_t length) {
    if (length == 0) return std::string();
    int wideLength = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    std::wstring wide(static_cast<size_t>(wideLength), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), &wide[0], wideLength);
    return WideToUtf8(wide);
}

}  // namespace

LogReadResult ParseLogRecords(const std::vector<uint8_t>& bytes) {
    LogReadResult result;
    size_t offset = 0;
    while (offset < bytes.size()) {
        if (bytes.size() - offset < kLogRecordHeaderSize) {
            result.badOffset = offset;
            result.error = "truncated record header";
            return result;
        }
        LogRecordHeader header;
        memcpy(&header, bytes.data() + offset, sizeof(header));
        if (header.magic != kLogRecordMagic) {
            result.badOffset = offset;
            result.error = "bad record magic";
            return result;
        }
        if (bytes.size() - offset - kLogRecordHeaderSize < header.length) {
            result.badOffset = offset;
            result.error = "truncated record payload";
            return result;
        }
        std::vector<uint8_t> payload(bytes.begin() + static_cast<std::ptrdiff_t>(offset + kLogRecordHeaderSize),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(offset + kLogRecordHeaderSize + header.length));
        ScrambleLogPayload(payload.data(), payload.size(), header.key);
        LogEntry entry;
        entry.kind = header.kind;
        entry.key = header.key;
        if (header.kind == kLogRecordResetMarker) {
            entry.text = WideToUtf8(reinterpret_cast<const wchar_t*>(payload.data()),
                                    payload.size() / sizeof(wchar_t));
        } else {
            entry.text = AnsiToUtf8(reinterpret_cast<const char*>(payload.data()), payload.size());
        }
        result.entries.push_back(std::move(entry));
        offset += kLogRecordHeaderSize + header.length;
    }
    result.ok = true;
    return result;
}

LogReadResult ReadLogFile(const std::wstring& path) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        LogReadResult failed;
        failed.error = "cannot open the file";
        return failed;
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[65536];
    DWORD read = 0;
    while (ReadFile(file.Get(), chunk, sizeof(chunk), &read, nullptr) && read > 0) {
        bytes.insert(bytes.end(), chunk, chunk + read);
    }
    return ParseLogRecords(bytes);
}

std::vector<std::string> ReadLogLines(const std::wstring& path) {
    std::vector<std::string> lines;
    for (const LogEntry& entry : ReadLogFile(path).entries) lines.push_back(entry.text);
    return lines;
}
