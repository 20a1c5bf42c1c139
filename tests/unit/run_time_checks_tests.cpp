// The run-time checks that the shipped programs are built with stop a copy
// past the end of a buffer, in a program built and linked as they are
// (checked_copy_probe.exe, KESTRANO_CHECKED_COPY_PROBE): the checked copies
// of string.h and the stack canary end it with the check's trap (an illegal
// instruction), where it would otherwise run on or crash at its return.
// tests/support/check-sections.sh checks the shipped programs themselves.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "foundation/text.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

constexpr DWORD kTrap = STATUS_ILLEGAL_INSTRUCTION;

}  // namespace

TEST(RunTimeChecksTest, CopyPastABufferEndsWithTheChecksTrap) {
    const std::wstring probe = HostPathFromEnvironment("KESTRANO_CHECKED_COPY_PROBE");
    struct Case {
        const wchar_t* arguments;
        DWORD exitCode;
    };
    const Case cases[] = {
        {L"memcpy 16", 0},
        {L"memcpy 20", kTrap},
        {L"strcpy 15", 0},
        {L"strcpy 16", kTrap},  // with its terminating zero, one past the end
        {L"stack 16", 0},
        {L"stack 64", kTrap},
    };
    for (const Case& test : cases) {
        StartedProcess started = StartProgram(probe, test.arguments);
        ASSERT_TRUE(started.process.Valid()) << WideToUtf8(test.arguments);
        DWORD exitCode = 0;
        ASSERT_TRUE(WaitForExit(started, 60000, &exitCode)) << WideToUtf8(test.arguments);
        EXPECT_EQ(exitCode, test.exitCode) << WideToUtf8(test.arguments) << " ended with 0x" << std::hex << exitCode;
    }
}
