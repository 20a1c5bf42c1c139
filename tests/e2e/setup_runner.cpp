#include "setup_runner.h"

#include "test_files.h"
#include "test_paths.h"
#include "test_processes.h"

std::wstring SetupProgram() {
    return HostPathFromEnvironment("KESTRANO_SETUP_EXE");
}

UpdaterRun RunSilentInstallThroughUpdater(const std::wstring& hint) {
    UpdaterRun run;
    std::wstring dir = MakeScratchDir(hint);
    std::wstring updater = dir + L"\\Update.exe";
    CopyFileW((SampleClientsDir() + L"\\Update.exe").c_str(), updater.c_str(), FALSE);
    run.recordFile = dir + L"\\updater.txt";
    StartedProcess process =
        StartProgram(updater, L"/setup=\"" + SetupProgram() + L"\" /result=\"" + run.recordFile + L"\"");
    run.finished = WaitForExit(process, 180000);
    EndProcess(process);
    return run;
}
