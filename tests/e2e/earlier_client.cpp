#include "earlier_client.h"

#include "foundation/system_info.h"
#include "installed_state.h"
#include "setup_runner.h"
#include "test_files.h"
#include "test_log.h"

::testing::AssertionResult InstallEarlierClient(EarlierClient& earlier) {
    earlier.folder = DefaultInstallFolder();
    UpdaterRun first = RunSilentInstallThroughUpdater(L"earlier");
    if (!first.finished) return ::testing::AssertionFailure() << "the earlier installation did not finish";
    if (FileExists(JournalBeside(earlier.folder)) || FolderExists(KeptFolderBeside(earlier.folder))) {
        ::testing::AssertionResult left = ::testing::AssertionFailure();
        left << "the earlier installation left its journal or kept-aside folder; its log:";
        for (const std::string& message : LogMessages(NewestSetupLog())) left << "\n  " << message;
        return left;
    }
    ::testing::AssertionResult changed = MakeEarlierContent(earlier.folder);
    if (!changed) return changed;
    earlier.files = TakeFolderSnapshot(earlier.folder);
    earlier.registered = MachineState();
    ExpectRegistration(earlier.registered, earlier.folder, InstallKind::Silent, IsChineseUI());
    earlier.registered.configIni = {{L"UPDATE", L"KestranoNew", L"1.27.0.786"}, {L"UPDATE", L"KestranoOld", L""}};
    return ::testing::AssertionSuccess();
}

void ExpectEarlierClientIntact(const EarlierClient& earlier) {
    EXPECT_EQ(SnapshotDifferences(earlier.files, earlier.folder), std::vector<std::string>{});
    ExpectMachineState(earlier.registered);
    EXPECT_FALSE(FileExists(JournalBeside(earlier.folder)));
    EXPECT_FALSE(FolderExists(KeptFolderBeside(earlier.folder)));
    EXPECT_TRUE(LauncherStarts(earlier.folder)) << "the earlier installation's Launch.exe does not start";
}
