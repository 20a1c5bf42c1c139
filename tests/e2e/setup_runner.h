// Starting the setup program the ways the tests need: through the sample
// updater as the client starts it, or directly.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "test_processes.h"

// The setup program under test.
std::wstring SetupProgram();

struct UpdaterRun {
    bool finished = false;       // the updater ended within the time
    std::wstring recordFile;     // what the updater recorded
};
// The sample updater started from a scratch folder: it starts the setup
// program with "/Silentinstall" and records its result.
struct StartedUpdater {
    StartedProcess process;
    std::wstring recordFile;
};
// Starts the updater with the given setup program, without waiting.
StartedUpdater StartSilentInstallThroughUpdater(const std::wstring& hint, const std::wstring& setup = SetupProgram());
// Waits for a started updater to end.
UpdaterRun FinishUpdater(StartedUpdater& started);
// Starts the updater and waits for it to end.
UpdaterRun RunSilentInstallThroughUpdater(const std::wstring& hint, const std::wstring& setup = SetupProgram());

// A copy of the setup program whose payload resource has bytes of its packed
// data flipped: its unpacking fails.
::testing::AssertionResult MakeDamagedSetupCopy(std::wstring& copy);
