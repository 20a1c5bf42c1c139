#include "reporting/report_settings.h"

#include <windows.h>

#include "foundation/text.h"

#ifndef KESTRANO_REPORT_DEFAULT_HOST
#error "KESTRANO_REPORT_DEFAULT_HOST must be defined by the build"
#endif
#ifndef KESTRANO_REPORT_DEFAULT_PORT
#error "KESTRANO_REPORT_DEFAULT_PORT must be defined by the build"
#endif
#ifndef KESTRANO_REPORT_SIGNING_KEY
#error "KESTRANO_REPORT_SIGNING_KEY must be defined by the build"
#endif

const char kDefaultReportHost[] = KESTRANO_REPORT_DEFAULT_HOST;
const char kDefaultReportPort[] = KESTRANO_REPORT_DEFAULT_PORT;

namespace {

constexpr char kSigningKey[] = KESTRANO_REPORT_SIGNING_KEY;
static_assert(sizeof(kSigningKey) == kSigningKeyLength + 1, "the signing key has 40 characters");

// The variable's value as UTF-8; empty when it is unset or empty.
std::string EnvironmentText(const wchar_t* name) {
    wchar_t buffer[1024];
    DWORD length = GetEnvironmentVariableW(name, buffer, ARRAYSIZE(buffer));
    if (length == 0 || length >= ARRAYSIZE(buffer)) return std::string();
    return WideToUtf8(buffer, length);
}

}  // namespace

std::string ReportServerHost() {
    std::string host = EnvironmentText(L"KESTRANO_REPORT_HOST");
    return host.empty() ? std::string(kDefaultReportHost) : host;
}

std::string ReportServerPort() {
    std::string port = EnvironmentText(L"KESTRANO_REPORT_PORT");
    return port.empty() ? std::string(kDefaultReportPort) : port;
}

const char* ReportSigningKey() {
    return kSigningKey;
}
