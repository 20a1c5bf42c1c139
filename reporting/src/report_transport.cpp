#include "reporting/report_transport.h"

#include <cstring>
#include <exception>

#include "foundation/lock.h"
#include "foundation/log.h"
#include "reporting/report_commands.h"
#include "reporting/report_settings.h"
#include "reporting/sha1.h"

namespace {

constexpr long kConnectTimeoutSeconds = 20;
constexpr long kTransferTimeoutSeconds = 3600;

// The report handler's easy handle is shared by its worker thread and any
// thread that sends a synchronous report: one transfer at a time.
// Never destroyed: the worker may be in a transfer while the process ends.
CLockCS& TransferLock() {
    static CLockCS* const lock = new CLockCS;
    return *lock;
}

// A libcurl header list, freed when the transfer is over.
class HeaderList {
public:
    HeaderList() = default;
    ~HeaderList() { curl_slist_free_all(list_); }
    HeaderList(const HeaderList&) = delete;
    HeaderList& operator=(const HeaderList&) = delete;

    bool Append(const std::string& line) {
        curl_slist* grown = curl_slist_append(list_, line.c_str());
        if (!grown) return false;
        list_ = grown;
        return true;
    }
    curl_slist* Get() const { return list_; }

private:
    curl_slist* list_ = nullptr;
};

// Time limits, method, URL and answer buffer, in this order; the first
// option that fails ends the list with its code.
CURLcode SetTransferOptions(CURL* curl, const std::string& url, ReportAnswerBuffer* answerBuffer) {
    CURLcode code = curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    if (code == CURLE_OK) code = curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTransferTimeoutSeconds);
    if (code == CURLE_OK) code = curl_easy_setopt(curl, CURLOPT_POST, 1L);
    if (code == CURLE_OK) code = curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    if (code == CURLE_OK) code = curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteReportAnswer);
    if (code == CURLE_OK) code = curl_easy_setopt(curl, CURLOPT_WRITEDATA, answerBuffer);
    return code;
}

const char* CommandName(const std::map<int, std::string>& commandNames, int cmd) {
    auto found = commandNames.find(cmd);
    return found != commandNames.end() ? found->second.c_str() : kUnknownCommandName;
}

}  // namespace

size_t ReadReportBody(char* buffer, size_t size, size_t count, void* reader) {
    ReportBodyReader* state = static_cast<ReportBodyReader*>(reader);
    size_t left = state->length - state->position;
    size_t copy = size * count < left ? size * count : left;
    if (copy > 0) memcpy(buffer, state->data + state->position, copy);
    state->position += copy;
    return copy;
}

size_t WriteReportAnswer(char* data, size_t size, size_t count, void* answer) {
    const size_t chunk = size * count;
    auto* buffer = static_cast<ReportAnswerBuffer*>(answer);
    try {
        const size_t room = buffer->limit > buffer->bytes.size() ? buffer->limit - buffer->bytes.size() : 0;
        const size_t kept = chunk < room ? chunk : room;
        buffer->bytes.append(data, kept);
        buffer->dropped += chunk - kept;
    } catch (const std::exception&) {
        // No exception may cross libcurl; the answer is only logged, so a
        // shortened answer is the lesser harm.
    }
    return chunk;
}

std::string ToLowerHex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(count * 2);
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

std::string SignTimestamp(int64_t ts) {
    // The key's hexadecimal characters are hashed as text, not decoded.
    std::string signedText = std::string(ReportSigningKey(), kSigningKeyLength) + std::to_string(ts);
    Sha1Digest digest = ComputeSha1(signedText.data(), signedText.size());
    return ToLowerHex(digest.data(), digest.size());
}

CURLcode PerformReport(CURL* curl, const std::map<int, std::string>& commandNames, const ReportItem& item,
                       std::unique_ptr<char[]>* answer, size_t* answerLength) {
    if (!curl) return CURLE_OK;
    CAutoLock transfer(&TransferLock());
    try {
        ReportAnswerBuffer answerBuffer;
        CURLcode code = SetTransferOptions(curl, item.url, &answerBuffer);
        if (code != CURLE_OK) return code;

        const std::string timestampHeader = "xts:" + std::to_string(item.ts);
        const std::string signatureHeader = "xsign:" + SignTimestamp(item.ts);
        WriteLogA(3, "send log emCmd=%-4d type:%s", item.cmd, CommandName(commandNames, item.cmd));

        // The server reads the length from this header exactly as written: no
        // space after the colon.
        HeaderList headers;
        if (!headers.Append("Content-Type: text/plain") || !headers.Append(timestampHeader) ||
            !headers.Append(signatureHeader) || !headers.Append("Content-Length:" + std::to_string(item.body.size())))
            return CURLE_OUT_OF_MEMORY;
        code = curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.Get());
        if (code != CURLE_OK) return code;

        // The body size is given to libcurl as well: without it libcurl sends
        // the body chunked ("Transfer-Encoding: chunked" beside our
        // Content-Length), and the server would not get the bytes as announced.
        ReportBodyReader reader{item.body.data(), item.body.size(), 0};
        code = curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadReportBody);
        if (code == CURLE_OK) code = curl_easy_setopt(curl, CURLOPT_READDATA, &reader);
        if (code == CURLE_OK)
            code = curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(item.body.size()));
        if (code != CURLE_OK) return code;

        code = curl_easy_perform(curl);
        if (code != CURLE_OK) {
            WriteLogA(3, "curl_easy_perform() failed:%s", curl_easy_strerror(code));
            return code;
        }
        if (answerBuffer.dropped)
            WriteLogA(3, "report answer cut at %u bytes, %u more dropped", static_cast<unsigned>(answerBuffer.bytes.size()),
                      static_cast<unsigned>(answerBuffer.dropped));
        const std::string& received = answerBuffer.bytes;
        if (!received.empty() && answer) {
            std::unique_ptr<char[]> copy(new char[received.size() + 1]);
            memcpy(copy.get(), received.data(), received.size());
            copy[received.size()] = '\0';
            *answer = std::move(copy);
            if (answerLength) *answerLength = received.size();
        }
        return CURLE_OK;
    } catch (const std::exception& error) {
        WriteLogA(3, "curl exception %s.\n", error.what());
        return CURLE_OK;
    }
}
