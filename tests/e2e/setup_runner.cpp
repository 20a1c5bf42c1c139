#include "setup_runner.h"

#include "test_files.h"
#include "test_paths.h"

std::wstring SetupProgram() {
    return HostPathFromEnvironment("KESTRANO_SETUP_EXE");
}

StartedUpdater StartSilentInstallThroughUpdater(const std::wstring& hint, const std::wstring& setup) {
    StartedUpdater started;
    std::wstring dir = MakeScratchDir(hint);
    std::wstring updater = dir + L"\\Update.exe";
    CopyFileW((SampleClientsDir() + L"\\Update.exe").c_str(), updater.c_str(), FALSE);
    started.recordFile = dir + L"\\updater.txt";
    started.process = StartProgram(updater, L"/setup=\"" + setup + L"\" /result=\"" + started.recordFile + L"\"");
    return started;
}

UpdaterRun FinishUpdater(StartedUpdater& started) {
    UpdaterRun run;
    run.recordFile = started.recordFile;
    run.finished = WaitForExit(started.process, 180000);
    EndProcess(started.process);
    return run;
}

UpdaterRun RunSilentInstallThroughUpdater(const std::wstring& hint, const std::wstring& setup) {
    StartedUpdater started = StartSilentInstallThroughUpdater(hint, setup);
    return FinishUpdater(started);
}
