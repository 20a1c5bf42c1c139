// The client is started with the user's own token, never with the elevated
// one of the setup program: the token's elevation query, which fails closed,
// and a start through StartUnelevated of a probe that reports its own token.
// (Wine keeps no integrity levels; what it shows is the call path and the
// TokenElevation answer the started program gets.)
// KESTRANO_TOKEN_PROBE is the probe program (a Unix path).
#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>

#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/unelevated_start.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"

namespace {

bool OwnTokenIsElevated() {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return true;
    UniqueHandle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token.Get(), TokenElevation, &elevation, sizeof(elevation), &size)) return true;
    return elevation.TokenIsElevated != 0;
}

}  // namespace

// What the token says, and "elevated" whenever it cannot be asked.
TEST(UnelevatedStart, ElevationQueryFailsClosed) {
    HANDLE raw = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw));
    UniqueHandle queryable(raw);
    EXPECT_EQ(IsTokenElevated(queryable.Get()), OwnTokenIsElevated());

    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &raw));
    UniqueHandle notQueryable(raw);
    EXPECT_TRUE(IsTokenElevated(notQueryable.Get())) << "a token that cannot be asked counts as elevated";
    EXPECT_TRUE(IsTokenElevated(nullptr));
    UniqueHandle notAToken(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    EXPECT_TRUE(IsTokenElevated(notAToken.Get()));
}

// The desktop shell starts the client only when its own token is not
// elevated (with UAC off, or a shell run as administrator, the client would
// run elevated through it); a shell whose token cannot be had does not either.
// Wine alone, which has no unelevated token at all, always lets it.
TEST(UnelevatedStart, DesktopShellStartsOnlyWhenItIsNotElevated) {
    HANDLE raw = nullptr;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw));
    UniqueHandle own(raw);
    const bool ownElevated = OwnTokenIsElevated();
    EXPECT_EQ(DesktopShellMayStart(own.Get(), false), !ownElevated);
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_DUPLICATE, &raw));
    UniqueHandle notQueryable(raw);
    EXPECT_FALSE(DesktopShellMayStart(notQueryable.Get(), false));
    EXPECT_FALSE(DesktopShellMayStart(nullptr, false));
    EXPECT_TRUE(DesktopShellMayStart(nullptr, true));
    EXPECT_TRUE(DesktopShellMayStart(own.Get(), true));
}

// The program started at the end of a windowed installation: it runs with a
// token that is not elevated, or, when no such token can be had, it is not
// started at all (and the log says so). Never elevated. From an elevated
// process (Wine gives one to a program by default) the start goes through the
// desktop shell or its token; from an unelevated one it is direct.
TEST(UnelevatedStart, StartedProgramNeverRunsElevated) {
    const std::wstring probe = HostPathFromEnvironment("KESTRANO_TOKEN_PROBE");
    ASSERT_TRUE(FileExists(probe)) << WideToUtf8(probe);
    const std::wstring scratch = MakeScratchDir(L"unelevated-start");
    const std::wstring program = scratch + L"\\Launch.exe";
    ASSERT_TRUE(CopyFileW(probe.c_str(), program.c_str(), FALSE));
    const std::wstring result = program + L".elevated";
    ScopedTestLog log(L"unelevated-start-log");
    const UnelevatedStart started = StartUnelevated(program);
    const std::vector<std::string> messages = log.Messages();
    if (started == UnelevatedStart::NotStarted) {
        EXPECT_TRUE(OwnTokenIsElevated()) << "an unelevated process starts the program itself";
        EXPECT_TRUE(HasMessage(messages, "the client was not started: no unelevated token to start it with (" +
                                             WideToUtf8(program) + ")"));
        EXPECT_FALSE(FileExists(result));
        return;
    }
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!FileExists(result) && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(FileExists(result)) << "the probe did not report within 60 s";
    // Under Wine every process gets an elevated token, the shell's too.
    if (RunningUnderWine() && OwnTokenIsElevated()) GTEST_SKIP() << "Wine has no unelevated token to show";
    EXPECT_EQ(ReadLines(result), std::vector<std::string>{"0"});
}
