// An earlier installation of the client for the tests of failed
// installations: installed silently through the updater, then changed to a
// content of its own, and the checks that it is still there as it was.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "earlier_installation.h"
#include "machine_state.h"

struct EarlierClient {
    std::wstring folder;
    FolderSnapshot files;
    MachineState registered;  // its registration and config.ini
};

::testing::AssertionResult InstallEarlierClient(EarlierClient& earlier);

// Every file with its bytes and nothing of the new installation, its
// registration, no journal and no kept-aside folder, and a launcher that starts.
void ExpectEarlierClientIntact(const EarlierClient& earlier);
