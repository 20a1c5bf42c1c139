#include "setup_runner.h"

#include <algorithm>
#include <vector>

#include "foundation/text.h"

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

// A copy of the setup program whose payload resource has bytes of its packed
// data flipped. The resource is found in the file by its first bytes.
::testing::AssertionResult MakeDamagedSetupCopy(std::wstring& copy) {
    std::vector<uint8_t> payload;
    HMODULE image = LoadLibraryExW(SetupProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!image) return ::testing::AssertionFailure() << "cannot load " << WideToUtf8(SetupProgram());
    HRSRC resource = FindResourceExW(image, L"Active7z", MAKEINTRESOURCEW(132), 2052);
    const uint8_t* bytes = resource ? static_cast<const uint8_t*>(LockResource(LoadResource(image, resource))) : nullptr;
    if (bytes) payload.assign(bytes, bytes + SizeofResource(image, resource));
    FreeLibrary(image);
    if (payload.size() < 4096) return ::testing::AssertionFailure() << "payload of " << payload.size() << " bytes";

    std::vector<uint8_t> program = ReadBytes(SetupProgram());
    auto start = std::search(program.begin(), program.end(), payload.begin(), payload.begin() + 64);
    if (start == program.end()) return ::testing::AssertionFailure() << "payload not found in the program file";
    size_t offset = static_cast<size_t>(start - program.begin());
    for (size_t at = 200; at < 4000; at += 97) program[offset + at] ^= 0x5A;  // packed data, before the database
    copy = MakeScratchDir(L"damaged-setup") + L"\\KestranoSetup.exe";
    if (!WriteBytes(copy, program)) return ::testing::AssertionFailure() << "cannot write " << WideToUtf8(copy);
    return ::testing::AssertionSuccess();
}
