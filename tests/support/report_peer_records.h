// The report peer of a test run (support/report_peer.py, started by wine-run.sh
// --report-peer): its address, and the requests it has recorded.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct PeerRequest {
    std::string requestLine;               // "POST /path?query HTTP/1.1"
    std::string method;
    std::string path;
    std::string query;
    std::vector<std::string> headerLines;  // as received, without CR LF
    std::string body;                      // the body bytes (de-chunked)
    bool chunked = false;                  // sent with "Transfer-Encoding: chunked"
    std::optional<bool> signatureOk;       // the peer's own check of xts/xsign; empty when not made
    bool keySeen = false;                  // the signing key's text appeared in the request
    int status = 0;                        // the status the peer answered with
    std::optional<std::string> decoded;    // a collect body as "protoc --decode" printed it
};

// True when the test runs with a report peer.
bool ReportPeerRunning();
// "http://127.0.0.1:PORT" + pathAndQuery.
std::string ReportPeerUrl(const std::string& pathAndQuery);
// Every request recorded so far, oldest first.
std::vector<PeerRequest> ReadPeerRequests();
// The requests whose query equals query (tests tell their requests apart by it).
std::vector<PeerRequest> PeerRequestsWithQuery(const std::string& query);
// The text after the colon of the first header line with that name (any
// case), verbatim; nullopt when there is none.
std::optional<std::string> PeerHeaderValue(const PeerRequest& request, const std::string& name);
// A loopback port on which nothing listens: taken from the system and released.
int ClosedLoopbackPort();
