// The log record format and the log clock, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "foundation/log.h"
#include "foundation/log_clock.h"
#include "foundation/log_plain_copy.h"
#include "foundation/log_record.h"
#include "foundation/text.h"

namespace {

uint32_t Word(const std::vector<uint8_t>& bytes, size_t offset) {
    return static_cast<uint32_t>(bytes[offset]) | static_cast<uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<uint32_t>(bytes[offset + 2]) << 16 | static_cast<uint32_t>(bytes[offset + 3]) << 24;
}

// Milliseconds since 1970 of a UTC date and time.
uint64_t UnixMs(int year, int month, int day, int hour, int minute, int second, int ms) {
    SYSTEMTIME st{static_cast<WORD>(year), static_cast<WORD>(month), 0, static_cast<WORD>(day),
                  static_cast<WORD>(hour), static_cast<WORD>(minute), static_cast<WORD>(second), static_cast<WORD>(ms)};
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    return (v.QuadPart - 116444736000000000ULL) / 10000;
}

}  // namespace

TEST(LogRecordFormat, HeaderFieldsAndMagic) {
    const char payload[] = "abcdefgh";
    std::vector<uint8_t> record = FrameLogRecord(kLogRecordText, 0x11223344, payload, 8);
    ASSERT_EQ(record.size(), 40u);
    const uint8_t magic[4] = {0x22, 0xEE, 0x00, 0xFF};
    EXPECT_EQ(0, memcmp(record.data(), magic, 4));
    EXPECT_EQ(Word(record, 4), 0u);
    EXPECT_EQ(Word(record, 8), 0u);
    EXPECT_EQ(Word(record, 12), 0x11223344u);
    EXPECT_EQ(Word(record, 16), 0u);
    EXPECT_EQ(Word(record, 20), 0u);
    EXPECT_EQ(Word(record, 24), 0u);
    EXPECT_EQ(Word(record, 28), 8u);

    std::vector<uint8_t> marker = FrameLogRecord(kLogRecordResetMarker, 7, payload, 2);
    EXPECT_EQ(Word(marker, 8), 3u);
}

TEST(LogRecordFormat, EmptyPayloadIsRefused) {
    EXPECT_TRUE(FrameLogRecord(kLogRecordText, 1, "", 0).empty());
}

// Which payload bytes are XORed with the key: every 4-byte group that has at
// least one byte after it.
TEST(LogRecordFormat, ScrambleRuleAtLengthsOneToNine) {
    const uint32_t key = 0xA1B2C3D4;
    const uint8_t keyBytes[4] = {0xD4, 0xC3, 0xB2, 0xA1};
    struct Case {
        size_t length;
        size_t scrambledBytes;
    } cases[] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 4}, {6, 4}, {7, 4}, {8, 4}, {9, 8}};
    for (const Case& c : cases) {
        std::vector<uint8_t> plain(c.length);
        for (size_t i = 0; i < c.length; ++i) plain[i] = static_cast<uint8_t>(0x30 + i);
        std::vector<uint8_t> record = FrameLogRecord(kLogRecordText, key, plain.data(), plain.size());
        ASSERT_EQ(record.size(), 32 + c.length) << "length " << c.length;
        for (size_t i = 0; i < c.length; ++i) {
            uint8_t expected = i < c.scrambledBytes ? static_cast<uint8_t>(plain[i] ^ keyBytes[i % 4]) : plain[i];
            EXPECT_EQ(record[32 + i], expected) << "length " << c.length << " byte " << i;
        }
        // Unscrambling is the same operation.
        ScrambleLogPayload(record.data() + 32, c.length, key);
        EXPECT_EQ(0, memcmp(record.data() + 32, plain.data(), c.length)) << "length " << c.length;
    }
}

TEST(LogClock, ShowsUtcPlusEightAcrossTheYearBoundary) {
    LogTime t = ToLogTime(UnixMs(2020, 12, 31, 17, 30, 5, 123));
    EXPECT_EQ(t.year, 2021);
    EXPECT_EQ(t.month, 1);
    EXPECT_EQ(t.day, 1);
    EXPECT_EQ(t.hour, 1);
    EXPECT_EQ(t.minute, 30);
    EXPECT_EQ(t.second, 5);
    EXPECT_EQ(t.millisecond, 123);

    std::wstring line = FormatLogLineW(UnixMs(2020, 12, 31, 17, 30, 5, 123), 42, L"hello");
    EXPECT_EQ(line, L"[2021-01-01 01:30:05.123][42]hello\r\n");
    std::string lineA = FormatLogLineA(UnixMs(2020, 12, 31, 17, 30, 5, 123), 42, "hello");
    EXPECT_EQ(lineA, "[2021-01-01 01:30:05.123][42]hello\r\n");
}

TEST(LogLineFormat, WideFormatTakesWideStrings) {
    std::wstring line = FormatLogLineW(0, 7, L"path=C:\\x %s");
    EXPECT_EQ(line, L"[1970-01-01 08:00:00.000][7]path=C:\\x %s\r\n");
}

TEST(LogLineFormat, LongLineIsCutAt4999CharactersAndEndsWithCrLf) {
    std::wstring message(6000, L'x');
    std::wstring line = FormatLogLineW(0, 1, message.c_str());
    ASSERT_EQ(line.size(), 5001u);
    EXPECT_EQ(line.substr(0, 28), L"[1970-01-01 08:00:00.000][1]");
    EXPECT_EQ(line.substr(4999), L"\r\n");
    EXPECT_EQ(line[4998], L'x');

    std::string lineA = FormatLogLineA(0, 1, std::string(6000, 'y').c_str());
    ASSERT_EQ(lineA.size(), 5001u);
    EXPECT_EQ(lineA.substr(4999), "\r\n");
}

TEST(LogBanners, HaveTheirExactShape) {
    EXPECT_EQ(std::wstring(kLogBeginBanner), std::wstring(27, L'=') + L"LogPrintBegin" + std::wstring(28, L'=') + L"\r\n");
    EXPECT_EQ(std::wstring(kLogEndBanner), std::wstring(27, L'=') + L"LogPrintEnd" + std::wstring(30, L'=') + L"\r\n");
}

// The plain text copy's line: the log's own prefix (UTC+8) becomes an ISO 8601
// time with the machine's offset, and the text is UTF-8 made from the wide
// characters, Chinese included; a line without the prefix stays as it is.
TEST(PlainCopy, IsoTimeWithOffsetAndUtf8Text) {
    const uint64_t at = UnixMs(2026, 3, 1, 8, 15, 2, 125);
    const std::wstring logLine = FormatLogLineW(at, 1234, L"folder C:\\课堂 Apps\\");
    const std::string copied = PlainCopyLine(logLine.c_str(), logLine.size());
    std::smatch parts;
    const std::regex iso(R"(^(\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.125([+-])(\d\d):(\d\d) \[1234\] (.*)\r\n$)");
    ASSERT_TRUE(std::regex_match(copied, parts, iso)) << copied;
    EXPECT_EQ(parts[10].str(), "folder C:\\\xe8\xaf\xbe\xe5\xa0\x82 Apps\\");
    // The shown local time less its offset is the UTC time the line was made at.
    SYSTEMTIME local{static_cast<WORD>(std::stoi(parts[1])), static_cast<WORD>(std::stoi(parts[2])), 0,
                     static_cast<WORD>(std::stoi(parts[3])), static_cast<WORD>(std::stoi(parts[4])),
                     static_cast<WORD>(std::stoi(parts[5])), static_cast<WORD>(std::stoi(parts[6])), 125};
    FILETIME localTime;
    ASSERT_TRUE(SystemTimeToFileTime(&local, &localTime));
    ULARGE_INTEGER value;
    value.LowPart = localTime.dwLowDateTime;
    value.HighPart = localTime.dwHighDateTime;
    const int64_t offsetMs = (std::stoll(parts[8]) * 60 + std::stoll(parts[9])) * 60000 * (parts[7] == "-" ? -1 : 1);
    EXPECT_EQ(static_cast<int64_t>((value.QuadPart - 116444736000000000ULL) / 10000) - offsetMs, static_cast<int64_t>(at));

    const std::wstring banner = L"===LogPrintBegin===\r\n";
    EXPECT_EQ(PlainCopyLine(banner.c_str(), banner.size()), "===LogPrintBegin===\r\n");
}

TEST(PlainCopy, WindowsErrorTextCarriesTheCodeAndItsMessage) {
    const std::string text = WideToUtf8(WindowsErrorText(ERROR_ACCESS_DENIED));
    EXPECT_EQ(text.rfind("error 5 (", 0), 0u) << text;
    EXPECT_EQ(text.back(), ')') << text;
    EXPECT_GT(text.size(), std::string("error 5 ()").size()) << "no message";
}
