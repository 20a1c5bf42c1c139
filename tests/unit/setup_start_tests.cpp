// The setup program's start: silent switch, UAC switch, road choice, and the
// two refusals taken for real (message box, updater message).
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <thread>

#include "foundation/command_line.h"
#include "foundation/desktop_session.h"
#include "foundation/exit_codes.h"
#include "foundation/single_instance.h"
#include "foundation/text.h"
#include "setup_start.h"
#include "test_files.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {
constexpr wchar_t kPolicyKey[] = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";

bool ExpectChinese() {
    return EnvironmentValue(L"KESTRANO_EXPECT_LANGUAGE") == L"zh";
}

std::string ReadUtf8(const std::wstring& path) {
    std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}
}  // namespace

TEST(SilentSwitch, ExactCaseSensitiveSubstring) {
    struct Case {
        const wchar_t* commandLine;
        bool silent;
    } cases[] = {{L"/Silentinstall", true},         {L"\"C:\\x\\setup.exe\" /Silentinstall", true},
                 {L"x/Silentinstallx", true},       {L"/silentinstall", false},
                 {L"/SILENTINSTALL", false},        {L"/Silent install", false},
                 {L"", false},                      {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(HasSilentSwitch(c.commandLine), c.silent) << (c.commandLine ? WideToUtf8(c.commandLine) : "null");
}

TEST(SetupRoads, RightsAndModeChooseTheRoad) {
    struct Case {
        bool admin, uac, silent, deploy;
        SetupRoad road;
    } cases[] = {
        {false, false, true, false, SetupRoad::RefuseSilently},
        {false, false, false, false, SetupRoad::RefuseWithMessage},
        {true, false, true, false, SetupRoad::InstallSilently},
        {true, false, false, false, SetupRoad::ShowWindow},
        {false, true, true, false, SetupRoad::InstallSilently},
        {false, true, false, false, SetupRoad::ShowWindow},
        {true, true, true, false, SetupRoad::InstallSilently},
        {true, true, false, false, SetupRoad::ShowWindow},
        // "/S": a standard account with UAC off gets an exit code, no message.
        {false, false, false, true, SetupRoad::RefuseDeployment},
        {true, false, false, true, SetupRoad::InstallForDeployment},
        {false, true, false, true, SetupRoad::InstallForDeployment},
        // The updater's switch wins over "/S".
        {true, true, true, true, SetupRoad::InstallSilently},
        {false, false, true, true, SetupRoad::RefuseSilently},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChooseSetupRoad(c.admin, c.uac, c.silent, c.deploy), c.road)
            << c.admin << c.uac << c.silent << c.deploy;
    }
}

// The command lines deployment tools and administrators write, as both
// programs read them.
TEST(ProgramSwitches, WhatToolsWrite) {
    struct Case {
        const wchar_t* line;
        bool silent, force, updater;
        const wchar_t* folder;
        const wchar_t* log;
        size_t unknown, arguments;
        bool usage = false, noKill = false, noDesktopShortcut = false;
    } cases[] = {
        {L"", false, false, false, L"", L"", 0, 0},
        {L"/S", true, false, false, L"", L"", 0, 0},
        {L"-S", true, false, false, L"", L"", 0, 0},
        {L"/s /FORCE", true, true, false, L"", L"", 0, 0},
        {L"-s -force", true, true, false, L"", L"", 0, 0},
        {L"/S /D=C:\\Deploy Folder\\Kestrano  ", true, false, false, L"C:\\Deploy Folder\\Kestrano", L"", 0, 0},
        // Unquoted, the folder ends where another switch starts.
        {L"/D=D:\\Apps /S", true, false, false, L"D:\\Apps", L"", 0, 0},
        {L"/D=C:\\My /S Folder", true, false, false, L"C:\\My", L"", 0, 1},
        {L"/D=C:\\Class -Room /S", true, false, false, L"C:\\Class -Room", L"", 0, 0},
        {L"/D=C:\\Apps /VERYSILENT", false, false, false, L"C:\\Apps", L"", 1, 0},
        // Quotes around the folder, or around the whole word, are no part of it.
        {L"/D=\"C:\\Program Files\\Kestrano\" /log=x", false, false, false, L"C:\\Program Files\\Kestrano", L"x", 0, 0},
        {L"\"/D=C:\\Deploy Folder\" /S", true, false, false, L"C:\\Deploy Folder", L"", 0, 0},
        {L"/S \"/D=C:\\Deploy Folder\"", true, false, false, L"C:\\Deploy Folder", L"", 0, 0},
        {L"/S \"/log=C:\\logs\\setup log.txt\" /D=D:\\Apps", true, false, false, L"D:\\Apps",
         L"C:\\logs\\setup log.txt", 0, 0},
        {L"/log=\"C:\\logs\\setup log.txt\" /S", true, false, false, L"", L"C:\\logs\\setup log.txt", 0, 0},
        {L"/NORESTART /S", true, false, false, L"", L"", 0, 0},
        {L"/SUPPRESSMSGBOXES /norestart -S", true, false, false, L"", L"", 0, 0},
        // NSIS installers' "/NCRC", in any case and with either mark.
        {L"/NCRC /S", true, false, false, L"", L"", 0, 0},
        {L"-ncrc /S /D=C:\\Apps", true, false, false, L"C:\\Apps", L"", 0, 0},
        {L"/NCRCX /S", true, false, false, L"", L"", 1, 0},
        {L"/Silentinstall", false, false, true, L"", L"", 0, 0},
        {L"/silentinstall", false, false, false, L"", L"", 1, 0},
        {L"/VERYSILENT", false, false, false, L"", L"", 1, 0},
        {L"/quiet", false, false, false, L"", L"", 1, 0},
        {L"-quiet", false, false, false, L"", L"", 1, 0},
        {L"/Sx /S", true, false, false, L"", L"", 1, 0},
        {L"C:\\Apps\\Kestrano /S", true, false, false, L"", L"", 0, 1},
        {L"/S/D=C:\\Apps", false, false, false, L"", L"", 1, 0},
        {L"/?", false, false, false, L"", L"", 0, 0, true},
        {L"/S -?", true, false, false, L"", L"", 0, 0, true},
        {L"/S /nokill /NoDesktopShortcut", true, false, false, L"", L"", 0, 0, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        ProgramSwitches s = ParseProgramSwitches(c.line);
        EXPECT_EQ(s.silent, c.silent);
        EXPECT_EQ(s.force, c.force);
        EXPECT_EQ(s.updaterSilent, c.updater);
        EXPECT_EQ(WideToUtf8(s.folder), WideToUtf8(c.folder));
        EXPECT_EQ(WideToUtf8(s.logCopy), WideToUtf8(c.log));
        EXPECT_EQ(s.unknown.size(), c.unknown);
        EXPECT_EQ(s.arguments.size(), c.arguments);
        EXPECT_EQ(s.usage, c.usage);
        EXPECT_EQ(s.noKill, c.noKill);
        EXPECT_EQ(s.noDesktopShortcut, c.noDesktopShortcut);
    }
}

// Where no one can see a window (the system account, session 0, a window
// station that is not interactive), the window's road is never taken; the
// updater's road as the system account with nothing installed is refused.
TEST(SetupRoads, NoWindowWithoutADesktop) {
    struct Case {
        const char* what;
        SetupFacts facts;
        SetupRoad road;
    };
    auto facts = [](bool updater, bool deploy, bool desktop, bool system, bool installed, bool admin = true) {
        SetupFacts f;
        f.admin = admin;
        f.uacEnabled = false;
        f.updater = updater;
        f.deploy = deploy;
        f.canShowWindow = desktop;
        f.systemAccount = system;
        f.installedOnRecord = installed;
        return f;
    };
    const Case cases[] = {
        {"window, desktop", facts(false, false, true, false, true), SetupRoad::ShowWindow},
        {"window, no desktop", facts(false, false, false, false, true), SetupRoad::RefuseWithoutDesktop},
        {"window, system account", facts(false, false, false, true, false), SetupRoad::RefuseWithoutDesktop},
        {"window, no desktop, no rights", facts(false, false, false, false, true, false), SetupRoad::RefuseWithoutDesktop},
        {"/S as the system account", facts(false, true, false, true, false), SetupRoad::InstallForDeployment},
        {"updater as the system account, installed", facts(true, false, false, true, true), SetupRoad::InstallSilently},
        {"updater as the system account, nothing installed", facts(true, false, false, true, false),
         SetupRoad::RefuseUpdaterAsSystem},
        {"updater as a user, nothing installed", facts(true, false, true, false, false), SetupRoad::InstallSilently},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseSetupRoad(c.facts), c.road) << c.what;
}

TEST(DesktopFacts, AnyOneKeepsTheWindowAway) {
    struct Case {
        DesktopFacts facts;
        bool canShow;
        const char* described;
    } cases[] = {
        {{false, false, true}, true, ""},
        {{true, false, true}, false, "system account"},
        {{false, true, true}, false, "session 0"},
        {{false, false, false}, false, "window station not interactive"},
        {{true, true, false}, false, "system account, session 0, window station not interactive"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanShowWindow(c.facts), c.canShow) << c.described;
        EXPECT_EQ(WideToUtf8(DescribeNoDesktop(c.facts)), c.described);
    }
    // The tests run as a user on a desktop of their own.
    EXPECT_TRUE(CanShowWindow(CurrentDesktopFacts())) << WideToUtf8(DescribeNoDesktop(CurrentDesktopFacts()));
}

TEST(UacSwitch, EnableLuaValues) {
    DWORD saved = 0, size = sizeof(saved);
    bool hadValue = SHGetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", nullptr, &saved, &size) == ERROR_SUCCESS;
    struct Case {
        DWORD value;
        bool enabled;
    } cases[] = {{1, true}, {0, false}, {2, false}};
    for (const Case& c : cases) {
        ASSERT_EQ(SHSetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", REG_DWORD, &c.value, sizeof(c.value)),
                  ERROR_SUCCESS);
        EXPECT_EQ(IsSystemUACEnable(), c.enabled) << c.value;
    }
    SHDeleteValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA");
    EXPECT_TRUE(IsSystemUACEnable()) << "a missing value counts as on";
    if (hadValue) SHSetValueW(HKEY_LOCAL_MACHINE, kPolicyKey, L"EnableLUA", REG_DWORD, &saved, sizeof(saved));
}

TEST(SetupRoads, RefusalShowsTheAdministratorMessage) {
    int exitCode = 0;
    std::thread road([&exitCode] { exitCode = TakeSetupRoad(SetupRoad::RefuseWithMessage, nullptr); });
    HWND box = nullptr;
    bool shown = WaitUntil(
        [&] {
            box = FindMessageBoxOf(GetCurrentProcessId());
            return box && !MessageBoxText(box).empty();
        },
        15000);
    if (shown) {
        EXPECT_EQ(WideToUtf8(MessageBoxText(box)), ExpectChinese() ? "请使用管理员权限安装!" : "Go to the administrator account to install!");
        EXPECT_EQ(WideToUtf8(WindowTitle(box)), ExpectChinese() ? "提示" : "tip");
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    road.join();
    EXPECT_TRUE(shown);
    EXPECT_EQ(exitCode, kExitFailed) << "the message closed ends in failure";
}

// Both silent refusals (no rights; the system account with nothing
// installed) tell the updater of the failure.
TEST(SetupRoads, SilentRefusalsTellTheUpdaterOfTheFailure) {
    for (SetupRoad refusal : {SetupRoad::RefuseSilently, SetupRoad::RefuseUpdaterAsSystem}) {
        std::wstring dir = MakeScratchDir(L"refusal");
        std::wstring result = dir + L"\\result.txt";
        DeleteFileW(result.c_str());
        StartedProcess updater = StartProgram(SampleClientsDir() + L"\\Update.exe", L"/result=\"" + result + L"\"");
        ASSERT_TRUE(updater.process);
        bool ready = WaitUntil([&] { return ReadUtf8(result).find("ready") != std::string::npos; }, 60000);
        if (ready) {
            TakeSetupRoad(refusal, nullptr);
            WaitUntil([&] { return ReadUtf8(result).find("result=") != std::string::npos; }, 60000);
        }
        EndProcess(updater);
        ASSERT_TRUE(ready);
        EXPECT_EQ(ReadUtf8(result), "ready\r\nresult=0\r\n");
    }
}

TEST(SetupLog, NamedAfterProcessAndTicksInTheLogsFolder) {
    std::wstring path = SetupLogPath();
    std::wstring prefix = L"\\KestranoSetup_" + std::to_wstring(GetCurrentProcessId()) + L"_";
    EXPECT_NE(path.find(prefix), std::wstring::npos) << WideToUtf8(path);
    EXPECT_EQ(path.substr(path.size() - 4), L".log");
    EXPECT_EQ(path.rfind(L"\\KestranoData\\logs\\", path.find(prefix)), path.find(L"\\KestranoData\\logs\\"));
}
