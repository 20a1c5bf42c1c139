// The report transport against the report peer (a recording HTTP server on the
// loopback address): the request on the wire, the answer handed back, the log
// lines, failures, and transfers from two threads on one handle. Signatures
// are checked against digests made outside this program: by the build (CMake)
// and by the peer (Python).
#include <winsock2.h>
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report_peer_records.h"
#include "reporting/report_transport.h"
#include "test_log.h"

namespace {

class CurlGlobal : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_EQ(curl_global_init(CURL_GLOBAL_ALL), CURLE_OK); }
    void TearDown() override { curl_global_cleanup(); }
};
::testing::Environment* const curlGlobal = ::testing::AddGlobalTestEnvironment(new CurlGlobal);

class EasyHandle {
public:
    EasyHandle() : curl_(curl_easy_init()) {}
    ~EasyHandle() {
        if (curl_) curl_easy_cleanup(curl_);
    }
    EasyHandle(const EasyHandle&) = delete;
    EasyHandle& operator=(const EasyHandle&) = delete;
    CURL* Get() const { return curl_; }

private:
    CURL* curl_;
};

const std::map<int, std::string> kCommandNames = {{2, "emStartInstall"}, {3, "emEndInstall"}};

ReportItem ItemFor(const std::string& query, int64_t ts, const std::string& body, int cmd = 2) {
    ReportItem item;
    item.url = ReportPeerUrl("/api/data-collect?" + query);
    item.ts = ts;
    item.body = body;
    item.cmd = cmd;
    return item;
}

// Every byte value, with CR LF and NUL among them, repeated up to length.
std::string BinaryBody(size_t length) {
    std::string body;
    for (size_t i = 0; i < length; ++i) body += static_cast<char>((i * 7 + 13) & 0xFF);
    return body;
}

// Position of the exact header line, or -1.
int HeaderLineIndex(const PeerRequest& request, const std::string& line) {
    for (size_t i = 0; i < request.headerLines.size(); ++i)
        if (request.headerLines[i] == line) return static_cast<int>(i);
    return -1;
}

int HeaderCount(const PeerRequest& request, const std::string& name) {
    int count = 0;
    for (const std::string& line : request.headerLines)
        if (_strnicmp(line.c_str(), (name + ":").c_str(), name.size() + 1) == 0) ++count;
    return count;
}

class ReportTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ReportPeerRunning()) << "run under wine-run.sh --report-peer";
        ASSERT_NE(curl_.Get(), nullptr);
    }

    EasyHandle curl_;
};

}  // namespace

TEST_F(ReportTransportTest, RequestCarriesSignedHeadersAndTheExactBody) {
    struct Case {
        const char* query;
        int64_t ts;
        std::string body;
    };
    const Case cases[] = {
        {"case=ten-digit-ts", 1700000000, BinaryBody(1234)},
        {"case=zero-ts", 0, "{\"status\":1, \"desc\":\"\"}"},
        {"case=negative-ts", -42, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        ASSERT_EQ(PerformReport(curl_.Get(), kCommandNames, ItemFor(test.query, test.ts, test.body), nullptr, nullptr),
                  CURLE_OK);

        std::vector<PeerRequest> requests = PeerRequestsWithQuery(test.query);
        ASSERT_EQ(requests.size(), 1u);
        const PeerRequest& request = requests[0];
        EXPECT_EQ(request.requestLine, std::string("POST /api/data-collect?") + test.query + " HTTP/1.1");

        // The program's four headers, in their order, as raw lines.
        const std::string ts = std::to_string(test.ts);
        const int type = HeaderLineIndex(request, "Content-Type: text/plain");
        const int timestamp = HeaderLineIndex(request, "xts:" + ts);
        const int signature = HeaderLineIndex(request, "xsign:" + SignTimestamp(test.ts));
        const int length = HeaderLineIndex(request, "Content-Length:" + std::to_string(test.body.size()));
        EXPECT_GE(type, 0);
        EXPECT_GT(timestamp, type);
        EXPECT_GT(signature, timestamp);
        EXPECT_GT(length, signature);
        EXPECT_EQ(HeaderCount(request, "Content-Type"), 1);
        EXPECT_EQ(HeaderCount(request, "Content-Length"), 1);
        EXPECT_FALSE(request.chunked) << "the body must go out as announced by Content-Length";

        EXPECT_EQ(request.body, test.body);
        EXPECT_EQ(request.signatureOk, std::optional<bool>(true)) << "the peer's SHA-1 of key + \"" << ts << "\"";
        EXPECT_FALSE(request.keySeen);
    }
}

TEST_F(ReportTransportTest, AnswerIsHandedBackWithItsLengthAndANul) {
    struct Case {
        const char* query;
        int status;
        std::string answer;
    };
    const Case cases[] = {
        {"peer-status=200&peer-answer=accepted", 200, "accepted"},
        // The HTTP status is not looked at: an error answer is still a transfer that went through.
        {"peer-status=500&peer-answer=server%20broke", 500, "server broke"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.query);
        std::unique_ptr<char[]> answer;
        size_t answerLength = 0;
        ASSERT_EQ(PerformReport(curl_.Get(), kCommandNames, ItemFor(test.query, 1700000000, "body"), &answer,
                                &answerLength),
                  CURLE_OK);
        ASSERT_NE(answer, nullptr);
        ASSERT_EQ(answerLength, test.answer.size());
        EXPECT_EQ(std::string(answer.get(), answerLength), test.answer);
        EXPECT_EQ(answer[answerLength], '\0');

        std::vector<PeerRequest> requests = PeerRequestsWithQuery(test.query);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].status, test.status);
    }
}

TEST_F(ReportTransportTest, EmptyAnswerLeavesTheCallersAnswerAlone) {
    std::unique_ptr<char[]> answer(new char[5]{'e', 'a', 'r', 'l', '\0'});
    const char* const earlier = answer.get();
    size_t answerLength = 4;
    EXPECT_EQ(PerformReport(curl_.Get(), kCommandNames, ItemFor("peer-answer=", 5, "x"), &answer, &answerLength),
              CURLE_OK);
    EXPECT_EQ(answer.get(), earlier);
    EXPECT_STREQ(answer.get(), "earl");
    EXPECT_EQ(answerLength, 4u);
    EXPECT_EQ(PeerRequestsWithQuery("peer-answer=").size(), 1u);
}

// A server (or whoever answers in its place) cannot make the program keep an
// answer of any length: it is cut at the bound, and the log says so.
TEST_F(ReportTransportTest, LongAnswerIsCutAtTheBoundAndLogged) {
    ScopedTestLog log(L"report-transport-long-answer");
    const size_t repeat = 2 * kMaxReportAnswerBytes / 16 + 3;
    const std::string query = "peer-answer=0123456789abcdef&peer-answer-repeat=" + std::to_string(repeat);
    std::unique_ptr<char[]> answer;
    size_t answerLength = 0;
    ASSERT_EQ(PerformReport(curl_.Get(), kCommandNames, ItemFor(query, 7, "x"), &answer, &answerLength), CURLE_OK);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answerLength, kMaxReportAnswerBytes);
    EXPECT_EQ(std::string(answer.get(), 32), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(answer[answerLength], '\0');
    const std::string expected = "report answer cut at " + std::to_string(kMaxReportAnswerBytes) + " bytes, " +
                                 std::to_string(repeat * 16 - kMaxReportAnswerBytes) + " more dropped";
    EXPECT_TRUE(HasMessage(log.Messages(), expected)) << expected;

    // The writer itself: chunks past the bound are consumed and counted.
    ReportAnswerBuffer buffer;
    buffer.limit = 10;
    char chunk[] = "abcdefgh";
    EXPECT_EQ(WriteReportAnswer(chunk, 1, 8, &buffer), 8u);
    EXPECT_EQ(WriteReportAnswer(chunk, 2, 4, &buffer), 8u);
    EXPECT_EQ(buffer.bytes, "abcdefghab");
    EXPECT_EQ(buffer.dropped, 6u);
}

TEST_F(ReportTransportTest, LogNamesTheCommandOrCallsItUnknown) {
    ScopedTestLog log(L"report-transport-names");
    ASSERT_EQ(PerformReport(curl_.Get(), kCommandNames, ItemFor("case=named", 1, "a", 2), nullptr, nullptr), CURLE_OK);
    ASSERT_EQ(PerformReport(curl_.Get(), kCommandNames, ItemFor("case=unnamed", 1, "a", 77), nullptr, nullptr),
              CURLE_OK);
    std::vector<std::string> messages = log.Messages();
    EXPECT_TRUE(HasMessage(messages, "send log emCmd=2    type:emStartInstall"));
    EXPECT_TRUE(HasMessage(messages, "send log emCmd=77   type:unknow cmd"));
}

TEST_F(ReportTransportTest, RefusedConnectionIsLoggedAndReturnsItsCode) {
    const int port = ClosedLoopbackPort();
    ASSERT_NE(port, 0);
    ReportItem item;
    item.url = "http://127.0.0.1:" + std::to_string(port) + "/api/data-collect";
    item.ts = 1700000000;
    item.body = "body";
    item.cmd = 3;

    ScopedTestLog log(L"report-transport-refused");
    std::unique_ptr<char[]> answer;
    size_t answerLength = 0;
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(PerformReport(curl_.Get(), kCommandNames, item, &answer, &answerLength), CURLE_COULDNT_CONNECT);
    EXPECT_LT(GetTickCount64() - start, 10000u);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(answerLength, 0u);

    std::vector<std::string> messages = log.Messages();
    EXPECT_TRUE(HasMessage(messages, "send log emCmd=3    type:emEndInstall"));
    EXPECT_TRUE(HasMessage(messages, std::string("curl_easy_perform() failed:") +
                                         curl_easy_strerror(CURLE_COULDNT_CONNECT)));
}

TEST_F(ReportTransportTest, WithoutAHandleNothingIsSentAndTheResultIsSuccess) {
    ScopedTestLog log(L"report-transport-nohandle");
    std::unique_ptr<char[]> answer;
    size_t answerLength = 0;
    EXPECT_EQ(PerformReport(nullptr, kCommandNames, ItemFor("case=no-handle", 1, "a"), &answer, &answerLength),
              CURLE_OK);
    EXPECT_EQ(answer, nullptr);
    EXPECT_TRUE(PeerRequestsWithQuery("case=no-handle").empty());
    EXPECT_FALSE(HasMessageStartingWith(log.Messages(), "send log"));
}

namespace {

struct SenderWork {
    CURL* curl;
    std::string prefix;
    int reports;
    std::vector<CURLcode> results;
};

DWORD WINAPI SendReports(void* parameter) {
    SenderWork* work = static_cast<SenderWork*>(parameter);
    for (int i = 0; i < work->reports; ++i) {
        // The peer holds each answer back a little so that the two threads' transfers would overlap.
        ReportItem item = ItemFor("peer-delay=0.1&case=" + work->prefix + std::to_string(i), i, work->prefix + "-body");
        work->results.push_back(PerformReport(work->curl, kCommandNames, item, nullptr, nullptr));
    }
    return 0;
}

}  // namespace

TEST_F(ReportTransportTest, TwoThreadsOnOneHandleTakeTurns) {
    SenderWork first{curl_.Get(), "first", 4, {}};
    SenderWork second{curl_.Get(), "second", 4, {}};
    HANDLE threads[] = {CreateThread(nullptr, 0, SendReports, &first, 0, nullptr),
                        CreateThread(nullptr, 0, SendReports, &second, 0, nullptr)};
    ASSERT_NE(threads[0], nullptr);
    ASSERT_NE(threads[1], nullptr);
    if (WaitForMultipleObjects(2, threads, TRUE, 30000) != WAIT_OBJECT_0) {
        // The threads still use this test's handle and data: nothing can be checked or cleaned up.
        fprintf(stderr, "the transfers on the shared handle did not finish: they ran at the same time\n");
        fflush(stderr);
        ExitProcess(3);
    }
    CloseHandle(threads[0]);
    CloseHandle(threads[1]);

    for (const SenderWork* work : {&first, &second}) {
        EXPECT_EQ(work->results, std::vector<CURLcode>(4, CURLE_OK)) << work->prefix;
        for (int i = 0; i < work->reports; ++i) {
            std::vector<PeerRequest> requests =
                PeerRequestsWithQuery("peer-delay=0.1&case=" + work->prefix + std::to_string(i));
            ASSERT_EQ(requests.size(), 1u) << work->prefix << i;
            EXPECT_EQ(requests[0].body, work->prefix + "-body");
        }
    }
}

// The expected signatures come from the build: "ts=sha1hex,ts=sha1hex,...".
TEST(SignTimestampTest, MatchesTheDigestOfKeyAndDecimalTimestamp) {
    const char* expected = getenv("KESTRANO_EXPECTED_SIGNATURES");
    ASSERT_NE(expected, nullptr);
    std::string list = expected;
    int checked = 0;
    for (size_t start = 0; start < list.size();) {
        size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        size_t equals = entry.find('=');
        ASSERT_NE(equals, std::string::npos) << entry;
        int64_t ts = std::stoll(entry.substr(0, equals));
        EXPECT_EQ(SignTimestamp(ts), entry.substr(equals + 1)) << "ts " << ts;
        ++checked;
        start = end + 1;
    }
    EXPECT_GT(checked, 0);
}

TEST(ToLowerHexTest, TwoLowercaseDigitsPerByteHighNibbleFirst) {
    const uint8_t bytes[] = {0x00, 0x0F, 0xA0, 0x5C, 0xFF};
    EXPECT_EQ(ToLowerHex(bytes, sizeof(bytes)), "000fa05cff");
    EXPECT_EQ(ToLowerHex(bytes, 0), "");
}

TEST(ReadReportBodyTest, CopiesAtMostTheRequestedBytesAndEndsWithZero) {
    const std::string body = "0123456789";
    ReportBodyReader reader{body.data(), body.size(), 0};
    char buffer[16];
    struct Step {
        size_t size;
        size_t count;
        std::string expected;
    };
    const Step steps[] = {{1, 4, "0123"}, {2, 2, "4567"}, {4, 4, "89"}, {1, 4, ""}};
    for (const Step& step : steps) {
        memset(buffer, '#', sizeof(buffer));
        size_t copied = ReadReportBody(buffer, step.size, step.count, &reader);
        EXPECT_EQ(std::string(buffer, copied), step.expected);
        EXPECT_EQ(buffer[copied], '#') << "no byte beyond the returned count is written";
    }
}
