#include <gtest/gtest.h>

#include "earlier_installation.h"

#include "payload_check.h"
#include "test_files.h"
#include "test_paths.h"
#include "test_processes.h"

FolderSnapshot TakeFolderSnapshot(const std::wstring& folder) {
    FolderSnapshot snapshot;
    for (const std::wstring& file : FilesBelow(folder)) {
        const std::wstring path = folder + L"\\" + file;
        snapshot.files[file] = ReadBytes(path);
        snapshot.readOnly[file] = (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY) != 0;
    }
    return snapshot;
}

std::vector<std::string> SnapshotDifferences(const FolderSnapshot& snapshot, const std::wstring& folder) {
    std::vector<std::string> differences;
    FolderSnapshot now = TakeFolderSnapshot(folder);
    for (const auto& [file, bytes] : snapshot.files) {
        auto found = now.files.find(file);
        if (found == now.files.end())
            differences.push_back("missing " + WideToUtf8(file));
        else if (found->second != bytes)
            differences.push_back("other bytes in " + WideToUtf8(file));
        else if (now.readOnly[file] != snapshot.readOnly.at(file))
            differences.push_back("other read-only attribute on " + WideToUtf8(file));
    }
    for (const auto& entry : now.files)
        if (!snapshot.files.count(entry.first)) differences.push_back("new file " + WideToUtf8(entry.first));
    return differences;
}

::testing::AssertionResult MakeEarlierContent(const std::wstring& installFolder) {
    const std::wstring version = installFolder + L"1.27.0.786\\";
    const std::pair<std::wstring, std::string> changed[] = {
        {version + L"html\\index.html", "<html>the earlier page</html>"},
        {version + L"html\\css\\site.css", "body { color: teal; }"},
        {version + L"res\\lang\\en.json", "{\"earlier\": true}"},
        {version + L"earlier-only.txt", "a file the new payload does not have"},
    };
    for (const auto& [path, text] : changed)
        if (!WriteText(path, text)) return ::testing::AssertionFailure() << "cannot write " << WideToUtf8(path);
    CreateDirectoryW((installFolder + L"1.26.0.700").c_str(), nullptr);
    if (!WriteText(installFolder + L"1.26.0.700\\old.txt", "the version before"))
        return ::testing::AssertionFailure() << "cannot write the older version folder";
    return ::testing::AssertionSuccess();
}

std::wstring JournalBeside(const std::wstring& installFolder) {
    return installFolder.substr(0, installFolder.size() - 1) + L".KestranoSetup-journal";
}

std::wstring KeptFolderBeside(const std::wstring& installFolder) {
    return installFolder.substr(0, installFolder.size() - 1) + L".KestranoSetup-kept";
}

bool LauncherStarts(const std::wstring& installFolder) {
    const std::wstring record = MakeScratchDir(L"launch-record") + L"\\launch.txt";
    StartedProcess launcher = StartProgram(installFolder + L"Launch.exe", L"/record=" + record);
    if (!launcher.process) return false;
    bool started = WaitUntil([&] { return !ReadLines(record).empty(); }, 60000);
    EndProcess(launcher);
    return started;
}
