#include "report_peer_records.h"

#include <winsock2.h>
#include <windows.h>

#include <json/json.h>

#include <cstdlib>
#include <sstream>

#include "test_files.h"
#include "test_paths.h"

namespace {

std::string EnvironmentText(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (tolower(static_cast<unsigned char>(a[i])) != tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

PeerRequest RequestOf(const Json::Value& record) {
    PeerRequest request;
    request.requestLine = record["request_line"].asString();
    request.method = record["method"].asString();
    request.path = record["path"].asString();
    request.query = record["query"].asString();
    for (const Json::Value& line : record["header_lines"]) request.headerLines.push_back(line.asString());
    request.body = FromHex(record["body_hex"].asString());
    request.chunked = record["chunked"].asBool();
    if (record["signature_ok"].isBool()) request.signatureOk = record["signature_ok"].asBool();
    request.keySeen = record["key_seen"].asBool();
    request.status = record["status"].asInt();
    if (record["decoded"].isString()) request.decoded = record["decoded"].asString();
    return request;
}

}  // namespace

bool ReportPeerRunning() {
    return !EnvironmentText("KESTRANO_REPORT_RECORD").empty() && !EnvironmentText("KESTRANO_REPORT_PORT").empty();
}

std::string ReportPeerUrl(const std::string& pathAndQuery) {
    return "http://" + EnvironmentText("KESTRANO_REPORT_HOST") + ":" + EnvironmentText("KESTRANO_REPORT_PORT") +
           pathAndQuery;
}

std::vector<PeerRequest> ReadPeerRequests() {
    std::vector<PeerRequest> requests;
    std::vector<uint8_t> bytes = ReadBytes(HostPathFromEnvironment("KESTRANO_REPORT_RECORD"));
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    Json::CharReaderBuilder builder;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        Json::Value record;
        std::string errors;
        std::istringstream text(line);
        if (Json::parseFromStream(builder, text, &record, &errors)) requests.push_back(RequestOf(record));
    }
    return requests;
}

std::vector<PeerRequest> PeerRequestsWithQuery(const std::string& query) {
    std::vector<PeerRequest> matching;
    for (PeerRequest& request : ReadPeerRequests())
        if (request.query == query) matching.push_back(std::move(request));
    return matching;
}

std::optional<std::string> PeerHeaderValue(const PeerRequest& request, const std::string& name) {
    for (const std::string& line : request.headerLines) {
        size_t colon = line.find(':');
        if (colon != std::string::npos && SameNameIgnoringCase(line.substr(0, colon), name))
            return line.substr(colon + 1);
    }
    return std::nullopt;
}

int ClosedLoopbackPort() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 0;
    int port = 0;
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (probe != INVALID_SOCKET) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        int length = sizeof(address);
        if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
            getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        closesocket(probe);
    }
    WSACleanup();
    return port;
}
