// Report server settings: the environment overrides the build's host and port
// defaults, and an empty value counts as unset.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "reporting/report_settings.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

// Sets (or with null removes) an environment variable and puts back its
// earlier value at the end of the scope.
class ScopedEnvironmentValue {
public:
    ScopedEnvironmentValue(const wchar_t* name, const wchar_t* value)
        : name_(name), earlier_(EnvironmentValue(name)), hadValue_(GetEnvironmentVariableW(name, nullptr, 0) > 0) {
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedEnvironmentValue() { SetEnvironmentVariableW(name_.c_str(), hadValue_ ? earlier_.c_str() : nullptr); }

private:
    std::wstring name_;
    std::wstring earlier_;
    bool hadValue_;
};

}  // namespace

TEST(ReportSettingsTest, EnvironmentOverridesTheBuildDefaults) {
    // The build's defaults, as CMake set them.
    const std::string defaultHost = WideToUtf8(EnvironmentValue(L"KESTRANO_EXPECTED_DEFAULT_HOST"));
    const std::string defaultPort = WideToUtf8(EnvironmentValue(L"KESTRANO_EXPECTED_DEFAULT_PORT"));
    ASSERT_FALSE(defaultHost.empty());
    ASSERT_FALSE(defaultPort.empty());

    struct Case {
        const wchar_t* host;  // null: unset
        const wchar_t* port;
        std::string expectedHost;
        std::string expectedPort;
    };
    const Case cases[] = {
        {L"reports.example.test", L"8080", "reports.example.test", "8080"},
        {L"", L"", defaultHost, defaultPort},
        {nullptr, nullptr, defaultHost, defaultPort},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.expectedHost);
        ScopedEnvironmentValue host(L"KESTRANO_REPORT_HOST", test.host);
        ScopedEnvironmentValue port(L"KESTRANO_REPORT_PORT", test.port);
        EXPECT_EQ(ReportServerHost(), test.expectedHost);
        EXPECT_EQ(ReportServerPort(), test.expectedPort);
    }
}
