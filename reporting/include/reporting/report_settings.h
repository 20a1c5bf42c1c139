// Build settings of usage reporting: the data server's host and port and the
// request-signing key (reporting/CMakeLists.txt sets them; the environment
// variables KESTRANO_REPORT_HOST and KESTRANO_REPORT_PORT override host and port).
#pragma once

#include <cstddef>
#include <string>

// The defaults of this build.
extern const char kDefaultReportHost[];
extern const char kDefaultReportPort[];

inline constexpr size_t kSigningKeyLength = 40;

// Host name of the data server: KESTRANO_REPORT_HOST when set and not empty,
// otherwise the build's default.
std::string ReportServerHost();
// Port of the data server as text: KESTRANO_REPORT_PORT when set and not
// empty, otherwise the build's default.
std::string ReportServerPort();
// The 40 lowercase hexadecimal characters that requests are signed with. Only
// the signature leaves the program: the key is never logged, shown or sent.
const char* ReportSigningKey();
