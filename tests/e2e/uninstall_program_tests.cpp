// The uninstaller as a file and as a process: its resources, its place in the
// payload, its log, and a second copy started while another runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <regex>
#include <string>

#include "foundation/exit_codes.h"
#include "foundation/handles.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/system_info.h"
#include "payload_check.h"
#include "program_image.h"
#include "second_copy.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

std::wstring UninstallProgram() {
    return HostPathFromEnvironment("KESTRANO_UNINSTALL_EXE");
}

}  // namespace

namespace {

// The firewall is reached only through its COM classes (the authorised
// applications of the firewall manager, or the rules of the firewall policy)
// or the netsh command.
constexpr CLSID kFirewallClasses[] = {
    {0x304CE942, 0x6E39, 0x40D8, {0x94, 0x3A, 0xB9, 0x13, 0xC4, 0x0C, 0x9C, 0xD4}},  // NetFwMgr
    {0xE2B3C97F, 0x6AE1, 0x41AC, {0x81, 0x7A, 0xF6, 0xF9, 0x21, 0x66, 0xD7, 0xDD}},  // NetFwPolicy2
};

bool Holds(const std::vector<uint8_t>& bytes, const void* pattern, size_t size) {
    const auto* begin = static_cast<const uint8_t*>(pattern);
    return std::search(bytes.begin(), bytes.end(), begin, begin + size) != bytes.end();
}

// Whether a program carries anything that reaches the firewall.
bool ReachesTheFirewall(const std::vector<uint8_t>& program) {
    for (const CLSID& firewallClass : kFirewallClasses)
        if (Holds(program, &firewallClass, sizeof(firewallClass))) return true;
    for (const wchar_t* text : {L"HNetCfg.", L"netsh"})
        if (Holds(program, text, wcslen(text) * sizeof(wchar_t))) return true;
    for (const char* text : {"HNetCfg.", "netsh"})
        if (Holds(program, text, strlen(text))) return true;
    return false;
}

// The uninstaller's log files in the logs folder.
std::vector<std::wstring> UninstallLogs() {
    std::vector<std::wstring> logs;
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((GetLogsDir(true) + L"KestranoUninstall_*.log").c_str(), &entry));
    if (!search.Valid()) return logs;
    do {
        logs.push_back(entry.cFileName);
    } while (FindNextFileW(search.Get(), &entry));
    return logs;
}

}  // namespace

// An uninstaller whose skin is damaged shows no empty window: it says so in
// the user's language and ends with a failure, having removed nothing.
TEST(UninstallProgram, BrokenSkinIsExplainedAndTheProgramFails) {
    std::wstring broken = CopyWithBrokenSkin(UninstallProgram(), L"uninst-broken-skin.exe", L"KVSKINZIP", 129);
    ASSERT_FALSE(broken.empty());
    bool windowShown = true;
    SecondCopyRun run = RunUntilMessageBox(broken, L"UIKVUnInstallMainFrame", &windowShown);
    if (!run.shown) {
        // What the run did instead, from its exit code and its log.
        std::string logged;
        for (const std::wstring& log : UninstallLogs())
            for (const std::string& message : LogMessages(GetLogsDir(true) + log)) logged += "\n  " + message;
        FAIL() << "no message box; ended " << run.ended << ", exit code " << run.exitCode << "; logged:" << logged;
    }
    EXPECT_EQ(WideToUtf8(run.text),
              IsChineseUI() ? "卸载程序的界面无法加载，无法卸载。" : "The uninstaller's window could not be loaded.");
    EXPECT_FALSE(windowShown);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitFailed));
    DeleteFileW(broken.c_str());
}

TEST(UninstallProgram, ManifestAndVersionAsTheSetupProgram) {
    ProgramImage image(UninstallProgram());
    ASSERT_TRUE(image.Get());
    std::string manifest = image.Manifest();
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(MissingManifestEntries(manifest), "");
    EXPECT_EQ(FileVersionOf(UninstallProgram()), "1.27.0.786");
}

TEST(UninstallProgram, PayloadCarriesItAsUninstExe) {
    std::vector<uint8_t> program = ReadBytes(UninstallProgram());
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(ReadBytes(PayloadStageDir() + L"\\uninst.exe") == program);
}

// The program opens its log and its window; closed on its first page, it
// ends without removing anything, with the code of a cancelled run.
TEST(UninstallProgram, WritesItsOwnLogAndEnds) {
    ASSERT_TRUE(UninstallLogs().empty());
    StartedProcess program = StartProgram(UninstallProgram(), L"");
    ASSERT_TRUE(program.process);
    HWND window = nullptr;
    ASSERT_TRUE(WaitUntil(
        [&] {
            window = FindWindowOf(program.processId, [](HWND w) { return WindowClass(w) == L"UIKVUnInstallMainFrame"; });
            return window != nullptr;
        },
        60000));
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD exitCode = 1;
    ASSERT_TRUE(WaitForExit(program, 60000, &exitCode));
    EXPECT_EQ(exitCode, static_cast<DWORD>(kExitUserCancelled));

    std::vector<std::wstring> logs = UninstallLogs();
    ASSERT_EQ(logs.size(), 1u);
    const std::string name = WideToUtf8(logs[0]);
    EXPECT_TRUE(std::regex_match(name, std::regex("KestranoUninstall_" + std::to_string(program.processId) + "_-?\\d+\\.log")))
        << name;
    std::vector<std::string> messages = LogMessages(GetLogsDir(true) + logs[0]);
    EXPECT_FALSE(HasMessage(messages, "KillMainProcess"));
}

// The firewall entries the setup program adds stay after an uninstallation.
// Wine's firewall keeps no entries to look at afterwards, so the programs
// themselves are checked: the setup program reaches the firewall, the
// uninstaller does not.
TEST(UninstallProgram, LeavesTheFirewallAlone) {
    std::vector<uint8_t> setup = ReadBytes(HostPathFromEnvironment("KESTRANO_SETUP_EXE"));
    std::vector<uint8_t> uninstaller = ReadBytes(UninstallProgram());
    ASSERT_FALSE(setup.empty());
    ASSERT_FALSE(uninstaller.empty());
    EXPECT_TRUE(ReachesTheFirewall(setup));
    EXPECT_FALSE(ReachesTheFirewall(uninstaller));
}

TEST(UninstallProgram, SecondCopyShowsTheAlreadyRunningMessage) {
    SecondCopyRun run = RunSecondCopy(UninstallProgram());
    ASSERT_TRUE(run.shown);
    bool chinese = IsChineseUI();
    EXPECT_EQ(WideToUtf8(run.text), chinese ? "卸载程序已经在运行!" : "The uninstall program is running!");
    EXPECT_EQ(WideToUtf8(run.caption), chinese ? "提示" : "Info");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
}
