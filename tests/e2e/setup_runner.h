// Starting the setup program the ways the tests need: through the sample
// updater as the client starts it, or directly.
#pragma once

#include <windows.h>

#include <string>

// The setup program under test.
std::wstring SetupProgram();

struct UpdaterRun {
    bool finished = false;       // the updater ended within the time
    std::wstring recordFile;     // what the updater recorded
};
// Runs the sample updater from a scratch folder, which starts the setup
// program with "/Silentinstall" and records its result; waits for it to end.
UpdaterRun RunSilentInstallThroughUpdater(const std::wstring& hint);
