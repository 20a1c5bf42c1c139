// The setup program's start: silent switch, UAC switch, road choice, and the
// two refusals taken for real (message box, updater message).
#include <gtest/gtest.h>

#include <shlwapi.h>

#include <thread>

#include "foundation/command_line.h"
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

TEST(ProgramSwitches, WordsAnyCaseAndTheFolderToTheEndOfTheLine) {
    struct Case {
        const wchar_t* line;
        bool silent, force, updater;
        const wchar_t* folder;
        const wchar_t* log;
        size_t unknown, arguments;
    } cases[] = {
        {L"", false, false, false, L"", L"", 0, 0},
        {L"/S", true, false, false, L"", L"", 0, 0},
        {L"/s /FORCE", true, true, false, L"", L"", 0, 0},
        {L"/S /D=C:\\Deploy Folder\\Kestrano  ", true, false, false, L"C:\\Deploy Folder\\Kestrano", L"", 0, 0},
        {L"/D=C:\\My /S Folder", false, false, false, L"C:\\My /S Folder", L"", 0, 0},
        {L"/S \"/log=C:\\logs\\setup log.txt\" /D=D:\\Apps", true, false, false, L"D:\\Apps",
         L"C:\\logs\\setup log.txt", 0, 0},
        {L"/Silentinstall", false, false, true, L"", L"", 0, 0},
        {L"/silentinstall", false, false, false, L"", L"", 1, 0},
        {L"/Sx /S", true, false, false, L"", L"", 1, 0},
        {L"C:\\Apps\\Kestrano /S", true, false, false, L"", L"", 0, 1},
        {L"/S/D=C:\\Apps", false, false, false, L"", L"", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        ProgramSwitches s = ParseProgramSwitches(c.line);
        EXPECT_EQ(s.silent, c.silent);
        EXPECT_EQ(s.force, c.force);
        EXPECT_EQ(s.updaterSilent, c.updater);
        EXPECT_EQ(s.folder, c.folder);
        EXPECT_EQ(s.logCopy, c.log);
        EXPECT_EQ(s.unknown.size(), c.unknown);
        EXPECT_EQ(s.arguments.size(), c.arguments);
    }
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
    std::thread road([] { TakeSetupRoad(SetupRoad::RefuseWithMessage, nullptr); });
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
}

TEST(SetupRoads, SilentRefusalTellsTheUpdaterOfTheFailure) {
    std::wstring dir = MakeScratchDir(L"refusal");
    std::wstring result = dir + L"\\result.txt";
    StartedProcess updater = StartProgram(SampleClientsDir() + L"\\Update.exe", L"/result=\"" + result + L"\"");
    ASSERT_TRUE(updater.process);
    bool ready = WaitUntil([&] { return ReadUtf8(result).find("ready") != std::string::npos; }, 60000);
    if (ready) {
        TakeSetupRoad(SetupRoad::RefuseSilently, nullptr);
        WaitUntil([&] { return ReadUtf8(result).find("result=") != std::string::npos; }, 60000);
    }
    EndProcess(updater);
    ASSERT_TRUE(ready);
    EXPECT_EQ(ReadUtf8(result), "ready\r\nresult=0\r\n");
}

TEST(SetupLog, NamedAfterProcessAndTicksInTheLogsFolder) {
    std::wstring path = SetupLogPath();
    std::wstring prefix = L"\\KestranoSetup_" + std::to_wstring(GetCurrentProcessId()) + L"_";
    EXPECT_NE(path.find(prefix), std::wstring::npos) << WideToUtf8(path);
    EXPECT_EQ(path.substr(path.size() - 4), L".log");
    EXPECT_EQ(path.rfind(L"\\KestranoData\\logs\\", path.find(prefix)), path.find(L"\\KestranoData\\logs\\"));
}
