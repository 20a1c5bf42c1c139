// Sending one prepared usage report: an HTTP POST of the report body through
// libcurl's easy interface, with the "xts:" timestamp and "xsign:" signature
// headers, handing the server's answer back to the caller.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

// One prepared report.
struct ReportItem {
    std::string body;  // the request body exactly as sent
    std::string url;   // full "http://host:port/path[?query]"
    int64_t ts = 0;    // seconds since 1970-01-01 UTC; the "xts:" value and what is signed
    int32_t cmd = 0;   // report command number
    bool sync = false; // sent at once on the submitting thread
};

// Where the body reader stands in the request body.
struct ReportBodyReader {
    const char* data;
    size_t length;
    size_t position;
};

// CURLOPT_READFUNCTION: copies at most size * count bytes of the body from the
// ReportBodyReader at the current position and advances it; 0 at the end.
size_t ReadReportBody(char* buffer, size_t size, size_t count, void* reader);
// The most of a server's answer that is kept: the answer is only logged, and
// a server (or whoever answers in its place) must not make the program grow
// without bound.
inline constexpr size_t kMaxReportAnswerBytes = 64 * 1024;

// The answer as it arrives: at most `limit` bytes are kept, the rest counted.
struct ReportAnswerBuffer {
    std::string bytes;
    size_t dropped = 0;
    size_t limit = kMaxReportAnswerBytes;
};

// CURLOPT_WRITEFUNCTION: appends the chunk to the ReportAnswerBuffer up to its
// limit, counts what does not fit, and always reports the whole chunk as
// consumed.
size_t WriteReportAnswer(char* data, size_t size, size_t count, void* answer);

// Two lowercase hexadecimal digits per byte, high nibble first.
std::string ToLowerHex(const uint8_t* bytes, size_t count);
// The request signature of a timestamp: the SHA-1 of the signing key followed
// by ts in decimal, as 40 lowercase hexadecimal characters.
std::string SignTimestamp(int64_t ts);

// Posts the item's body to its URL with the easy handle curl (which is reused
// from call to call). commandNames names the command for the log line.
// Returns the libcurl result: CURLE_OK when the request went through whatever
// the HTTP status, and also when curl is null (nothing is sent) or a standard
// exception was caught. When the transfer went through with a non-empty
// answer and answer is not null, *answer receives a copy of the answer bytes
// followed by one NUL and *answerLength their count without the NUL; an empty
// answer leaves both untouched. An answer longer than kMaxReportAnswerBytes
// is cut there, with a log line. Transfers run one at a time in the process.
CURLcode PerformReport(CURL* curl, const std::map<int, std::string>& commandNames, const ReportItem& item,
                       std::unique_ptr<char[]>* answer, size_t* answerLength);
