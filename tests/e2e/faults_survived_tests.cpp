// Silent installations that meet a fault: a client file in use, the setup
// program ended in the middle of its work, a damaged payload, a usage-data
// server that refuses or never answers. Each ends in a declared state, and
// the installation that follows succeeds.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/handles.h"
#include "dead_servers.h"
#include "earlier_client.h"
#include "earlier_installation.h"
#include "installed_state.h"
#include "foundation/log.h"
#include "foundation/system_info.h"
#include "machine_state.h"
#include "setup_runner.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"
#include "test_processes.h"

namespace {

const std::vector<std::string> kSucceeded = {"ready", "result=1", "exit=0"};
const std::vector<std::string> kFailed = {"ready", "result=0", "exit=0"};

// What a successful silent installation leaves: every payload file, no
// temporary archive, success told to the updater.
MachineState Installed(const UpdaterRun& run) {
    MachineState state;
    state.installFolder = DefaultInstallFolder();
    state.payloadInstalled = true;
    state.absent = {state.installFolder + L"Active.7z"};
    state.updaterRecord = kSucceeded;
    state.updaterRecordFile = run.recordFile;
    return state;
}

// The process id of a running program with this file name; 0 when none runs.
DWORD ProcessNamed(const wchar_t* exeName) {
    UniqueHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.Get(), &entry); more; more = Process32NextW(snapshot.Get(), &entry))
        if (_wcsicmp(entry.szExeFile, exeName) == 0) return entry.th32ProcessID;
    return 0;
}

}  // namespace

// A client file in use stops the unpacking: the updater learns of the
// failure, the log names the file. Once it is released, the next update
// puts every file in place.
TEST(FaultsSurvived, ClientFileHeldOpenDuringASilentUpdate) {
    ASSERT_TRUE(RunSilentInstallThroughUpdater(L"first").finished);
    const std::wstring held = DefaultInstallFolder() + L"1.27.0.786\\html\\index.html";
    {
        UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(file) << "cannot hold " << WideToUtf8(held);
        UpdaterRun blocked = RunSilentInstallThroughUpdater(L"held");
        ASSERT_TRUE(blocked.finished);

        MachineState expected;
        expected.absent = {DefaultInstallFolder() + L"Active.7z"};
        expected.setupLog = {"fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(held), "~~~Unzip7zip, res = 0"};
        expected.updaterRecord = kFailed;
        expected.updaterRecordFile = blocked.recordFile;
        ExpectMachineState(expected);
    }

    UpdaterRun released = RunSilentInstallThroughUpdater(L"released");
    ASSERT_TRUE(released.finished);
    ExpectMachineState(Installed(released));
}

namespace {

// Starts a silent installation and ends the setup program by force as soon as
// its unpacking is under way; true when it was ended before it had finished
// (its journal still says it was unpacking).
bool EndSetupWhileUnpacking(const std::wstring& hint) {
    const std::wstring versionFolder = DefaultInstallFolder() + L"1.27.0.786";
    StartedUpdater updater = StartSilentInstallThroughUpdater(hint);
    EXPECT_TRUE(updater.process.process);
    // Unpacking has begun once the journal says so (the earlier installation
    // is aside) and its first folder is made.
    const std::wstring journal = JournalBeside(DefaultInstallFolder());
    auto journalSaysUnpacking = [&] {
        const std::vector<std::string> lines = ReadLines(journal);
        return std::find(lines.begin(), lines.end(), "stage=unpacking") != lines.end();
    };
    bool unpacking = false;
    for (DWORD start = GetTickCount(); !unpacking && GetTickCount() - start < 60000; Sleep(1))
        unpacking = FolderExists(versionFolder) && journalSaysUnpacking();
    EXPECT_TRUE(unpacking) << "the unpacking was not seen";
    UniqueHandle setup(OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, ProcessNamed(L"KestranoSetup.exe")));
    if (setup) {
        TerminateProcess(setup.Get(), 9);
        WaitForSingleObject(setup.Get(), 10000);
    }
    UpdaterRun ended = FinishUpdater(updater);
    EXPECT_TRUE(ended.finished);
    if (!journalSaysUnpacking()) return false;
    EXPECT_EQ(ReadLines(ended.recordFile), (std::vector<std::string>{"ready", "exit=9"}));
    return true;
}

}  // namespace

// The setup program ended by force while it unpacks leaves its journal and
// part of the files behind; the next run completes the installation.
TEST(FaultsSurvived, SetupEndedByForceWhileUnpacking) {
    bool endedInTime = false;
    // The end may come too late on a busy machine; a finished run only means another try.
    for (int attempt = 0; attempt < 5 && !endedInTime && !HasFailure(); ++attempt)
        endedInTime = EndSetupWhileUnpacking(L"ended-" + std::to_wstring(attempt));
    ASSERT_TRUE(endedInTime) << "the setup program always finished before it could be ended";

    UpdaterRun again = RunSilentInstallThroughUpdater(L"again");
    ASSERT_TRUE(again.finished);
    ExpectMachineState(Installed(again));
}

// A setup program whose payload is damaged fails without crashing, tells the
// updater, and says in its log why.
TEST(FaultsSurvived, DamagedPayloadFailsCleanly) {
    std::wstring damaged;
    ASSERT_TRUE(MakeDamagedSetupCopy(damaged));

    UpdaterRun run = RunSilentInstallThroughUpdater(L"damaged", damaged);
    ASSERT_TRUE(run.finished);

    MachineState expected;
    expected.absent = {DefaultInstallFolder() + L"Active.7z"};
    expected.setupLog = {"~~~Unzip7zip, res = 0"};
    expected.updaterRecord = kFailed;  // exit=0: the program ended normally
    expected.updaterRecordFile = run.recordFile;
    ExpectMachineState(expected);
    std::vector<std::string> messages = LogMessages(NewestSetupLog());
    EXPECT_TRUE(HasMessageStartingWith(messages, "SzArEx_Extract Error, res = "));
}

// The silent road sends no usage report: a data server that refuses
// connections, or one that takes them and never answers, changes nothing.
TEST(FaultsSurvived, DeadUsageServerLeavesTheSilentRoadAlone) {
    WinsockSession winsock;
    SilentServer silent;
    struct Case {
        const char* what;
        unsigned short port;
    };
    const Case cases[] = {{"refusing", RefusingPort()}, {"never answering", silent.Port()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetEnvironmentVariableW(L"KESTRANO_REPORT_HOST", L"127.0.0.1");
        SetEnvironmentVariableW(L"KESTRANO_REPORT_PORT", std::to_wstring(c.port).c_str());
        UpdaterRun run = RunSilentInstallThroughUpdater(L"dead-server");
        SetEnvironmentVariableW(L"KESTRANO_REPORT_HOST", nullptr);
        SetEnvironmentVariableW(L"KESTRANO_REPORT_PORT", nullptr);
        ASSERT_TRUE(run.finished);
        ExpectMachineState(Installed(run));
    }
    EXPECT_FALSE(silent.WasCalled()) << "the silent road connected to the usage-data server";
}


// A silent update that fails late in its unpacking, on a file another program
// holds open or on a damaged payload, gives the earlier installation back as
// it was; the updater learns of the failure and the client it started from
// keeps working.
TEST(FaultsSurvived, FailedSilentUpdateKeepsTheEarlierInstallation) {
    std::wstring damaged;
    ASSERT_TRUE(MakeDamagedSetupCopy(damaged));
    struct Case {
        const char* what;
        bool holdFile;
        std::wstring setup;
        std::string failureLine;
    };
    const std::wstring held = DefaultInstallFolder() + L"1.27.0.786\\html\\index.html";
    const Case cases[] = {
        {"a file held open", true, SetupProgram(), "fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(held)},
        {"a damaged payload", false, damaged, "~~~Unzip7zip, res = 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EarlierClient earlier;
        ASSERT_TRUE(InstallEarlierClient(earlier));
        {
            UniqueHandle file;
            if (c.holdFile) {
                file.Reset(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
                ASSERT_TRUE(file) << "cannot hold " << WideToUtf8(held);
            }
            UpdaterRun failed = RunSilentInstallThroughUpdater(L"failing", c.setup);
            ASSERT_TRUE(failed.finished);
            MachineState expected;
            expected.setupLog = {"kept aside " + WideToUtf8(earlier.folder) + "uninst.exe in " +
                                     WideToUtf8(KeptFolderBeside(earlier.folder)) + "\\",
                                 c.failureLine, "restored the earlier installation in " + WideToUtf8(earlier.folder)};
            expected.updaterRecord = kFailed;
            expected.updaterRecordFile = failed.recordFile;
            ExpectMachineState(expected);
        }
        ExpectEarlierClientIntact(earlier);
    }
}

// A silent update ended by force in the middle of its unpacking leaves its
// journal; the next run of the setup program rolls the folder back before it
// does anything else, so that when that run fails too (its payload is
// damaged) the earlier installation is still there as it was.
TEST(FaultsSurvived, JournalOfARunEndedByForceRollsBack) {
    std::wstring damaged;
    ASSERT_TRUE(MakeDamagedSetupCopy(damaged));
    EarlierClient earlier;
    ASSERT_TRUE(InstallEarlierClient(earlier));
    bool endedInTime = false;
    for (int attempt = 0; attempt < 5 && !endedInTime && !HasFailure(); ++attempt) {
        endedInTime = EndSetupWhileUnpacking(L"ended-" + std::to_wstring(attempt));
        // A run that finished installed the new client: the next attempt needs the earlier one again.
        if (!endedInTime) {
            ASSERT_TRUE(InstallEarlierClient(earlier));
        }
    }
    ASSERT_TRUE(endedInTime) << "the setup program always finished before it could be ended";
    EXPECT_TRUE(FileExists(JournalBeside(earlier.folder))) << "no journal left by the run ended by force";

    UpdaterRun next = RunSilentInstallThroughUpdater(L"after-ended", damaged);
    ASSERT_TRUE(next.finished);
    MachineState expected;
    expected.setupLog = {"found the journal " + WideToUtf8(JournalBeside(earlier.folder)) +
                             " of an installation that did not end (unpacking)",
                         "restored the earlier installation in " + WideToUtf8(earlier.folder), "~~~Unzip7zip, res = 0"};
    expected.updaterRecord = kFailed;
    expected.updaterRecordFile = next.recordFile;
    ExpectMachineState(expected);
    ExpectEarlierClientIntact(earlier);
}
