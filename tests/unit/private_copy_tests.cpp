// The uninstaller's private copy: the command line passed to the copy and
// read back by it, when a program counts as started from the install folder,
// and the copy's folder and file made, run and removed through handles. (The
// uninstaller's own copy, its waiting original and the exit code are shown end
// to end by the uninstaller window tests.)
#include <gtest/gtest.h>

#include <windows.h>
#include <sddl.h>

#include "folder_links.h"
#include "foundation/handles.h"
#include "private_copy.h"
#include "test_log.h"
#include "test_files.h"
#include "test_paths.h"

TEST(PrivateCopy, ArgumentsAreWhatFollowsTheProgramsName) {
    const struct {
        const wchar_t* commandLine;
        const wchar_t* arguments;
    } cases[] = {
        {L"\"C:\\Program Files\\Kestrano\\uninst.exe\"", L""},
        {L"\"C:\\Program Files\\Kestrano\\uninst.exe\" /S", L"/S"},
        {L"\"C:\\Program Files\\Kestrano\\uninst.exe\"   /S  \"D:\\a b\"", L"/S  \"D:\\a b\""},
        {L"C:\\Kestrano\\uninst.exe /S", L"/S"},
        {L"uninst.exe", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(ArgumentsOf(c.commandLine), c.arguments) << WideToUtf8(c.commandLine);
}

// What the original passes on, the copy reads back: the original's command
// line (its program in the install folder, its arguments unchanged) and the
// install folder.
TEST(PrivateCopy, CommandLineRoundTrip) {
    const std::wstring copy = L"C:\\Temp\\Kestrano-uninstall-1a2b\\uninst.exe";
    const struct {
        const wchar_t* original;
        const wchar_t* folder;
        const wchar_t* seenByCopy;
    } cases[] = {
        {L"\"C:\\Program Files\\Kestrano\\uninst.exe\"", L"C:\\Program Files\\Kestrano\\",
         L"\"C:\\Program Files\\Kestrano\\uninst.exe\""},
        {L"\"C:\\Program Files\\Kestrano\\uninst.exe\" /S \"x y\"", L"C:\\Program Files\\Kestrano",
         L"\"C:\\Program Files\\Kestrano\\uninst.exe\" /S \"x y\""},
        {L"C:\\K\\uninst.exe D:\\Kestrano", L"C:\\K", L"\"C:\\K\\uninst.exe\" D:\\Kestrano"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.original));
        const std::wstring line = PrivateCopyCommandLine(copy, c.original, c.folder);
        const UninstallerRun run = ReadUninstallerRun(line, copy);
        EXPECT_TRUE(run.isPrivateCopy);
        std::wstring folder = c.folder;
        if (folder.back() == L'\\') folder.pop_back();
        EXPECT_EQ(run.installFolder, folder);
        EXPECT_EQ(run.commandLine, c.seenByCopy);
    }
    // The original itself is no copy.
    const UninstallerRun original = ReadUninstallerRun(L"\"C:\\K\\uninst.exe\" /S", L"C:\\K\\uninst.exe");
    EXPECT_FALSE(original.isPrivateCopy);
    EXPECT_EQ(original.commandLine, L"\"C:\\K\\uninst.exe\" /S");
}

// Started from the folder the uninstall entry records, or, with none recorded,
// from a folder that holds the launcher too; from anywhere else (a build
// folder, a copy made by hand) the program does the work itself.
TEST(PrivateCopy, StartedFromTheInstallFolder) {
    const std::wstring scratch = MakeScratchDir(L"private-copy");
    const std::wstring install = scratch + L"\\Kestrano";
    const std::wstring elsewhere = scratch + L"\\Downloads";
    CreateDirectoryW(install.c_str(), nullptr);
    CreateDirectoryW(elsewhere.c_str(), nullptr);
    ASSERT_TRUE(WriteText(install + L"\\Launch.exe", "launcher"));
    const std::wstring program = install + L"\\uninst.exe";
    EXPECT_TRUE(RunsFromInstallFolder(program, install));
    EXPECT_TRUE(RunsFromInstallFolder(program, install + L"\\"));
    EXPECT_TRUE(RunsFromInstallFolder(program, L""));
    EXPECT_FALSE(RunsFromInstallFolder(program, elsewhere)) << "another folder is recorded";
    EXPECT_FALSE(RunsFromInstallFolder(elsewhere + L"\\uninst.exe", L"")) << "no launcher beside it";
    EXPECT_FALSE(RunsFromInstallFolder(elsewhere + L"\\uninst.exe", install));
}

// In the copy, the original (which waits and so cannot be deleted) leaves the
// install folder for the copy's own folder.
TEST(PrivateCopy, OriginalIsMovedOutOfTheInstallFolder) {
    const std::wstring scratch = MakeScratchDir(L"private-copy-move");
    const std::wstring install = scratch + L"\\Kestrano";
    const std::wstring privateFolder = scratch + L"\\private";
    CreateDirectoryW(install.c_str(), nullptr);
    CreateDirectoryW(privateFolder.c_str(), nullptr);
    ASSERT_TRUE(WriteText(install + L"\\uninst.exe", "original"));
    const std::wstring moved = MoveOriginalOutOfInstallFolder(install, privateFolder + L"\\uninst.exe");
    EXPECT_EQ(moved, MovedOriginalPath(privateFolder, L"uninst.exe"));
    EXPECT_FALSE(FileExists(install + L"\\uninst.exe"));
    EXPECT_TRUE(FileExists(moved));
    EXPECT_TRUE(RemoveDirectoryW(install.c_str())) << "the install folder is empty now";
}

// Private folders left by earlier runs beside the install folder go; a file
// or another user's folder of that name stays, and so does a folder whose
// name is not a private folder's.
TEST(PrivateCopy, LeftPrivateFoldersAreRemoved) {
    const std::wstring scratch = MakeScratchDir(L"private-copy-left");
    const std::wstring install = scratch + L"\\Kestrano";
    CreateDirectoryW(install.c_str(), nullptr);
    const std::wstring left = scratch + L"\\Kestrano-uninstall-1a2b3c4d";
    CreateDirectoryW(left.c_str(), nullptr);
    ASSERT_TRUE(WriteText(left + L"\\original-uninst.exe", "moved original"));
    const std::wstring leftFile = scratch + L"\\Kestrano-uninstall-file";
    ASSERT_TRUE(WriteText(leftFile, "not a folder"));
    const std::wstring other = scratch + L"\\Kestrano-photos";
    CreateDirectoryW(other.c_str(), nullptr);

    RemoveLeftPrivateFolders(install);
    EXPECT_FALSE(FolderExists(left));
    EXPECT_TRUE(FileExists(leftFile));
    EXPECT_TRUE(FolderExists(other));
    EXPECT_TRUE(FolderExists(install));
}

// A copy whose removal failed puts the uninstaller back for a retry, and
// never writes over one that is there.
TEST(PrivateCopy, UninstallerPutBackForARetry) {
    const std::wstring scratch = MakeScratchDir(L"private-copy-back");
    const std::wstring install = scratch + L"\\Kestrano";
    CreateDirectoryW(install.c_str(), nullptr);
    const std::wstring copy = scratch + L"\\copy.exe";
    ASSERT_TRUE(WriteText(copy, "the copy"));
    ASSERT_TRUE(PutUninstallerBack(install + L"\\", copy));
    EXPECT_EQ(ReadLines(install + L"\\copy.exe"), std::vector<std::string>{"the copy"});
    ASSERT_TRUE(WriteText(copy, "a newer copy"));
    EXPECT_TRUE(PutUninstallerBack(install, copy));
    EXPECT_EQ(ReadLines(install + L"\\copy.exe"), std::vector<std::string>{"the copy"});
}

// The copy is made, run and removed through handles: its folder is made
// beside the install folder relative to the handle of the folder there, the
// program copied into it through that handle, and both deleted through their
// handles once the copy has ended. (A small system program stands in for the
// uninstaller: the copy only has to start and end.)
TEST(PrivateCopy, CopyIsMadeRunAndRemovedBesideTheInstallFolder) {
    const std::wstring scratch = MakeScratchDir(L"private-copy-run");
    const std::wstring install = scratch + L"\\Kestrano";
    CreateDirectoryW(install.c_str(), nullptr);
    wchar_t system[MAX_PATH] = {};
    GetSystemDirectoryW(system, MAX_PATH);
    const std::wstring program = std::wstring(system) + L"\\hostname.exe";
    ASSERT_TRUE(FileExists(program));
    int exitCode = -1;
    ASSERT_TRUE(RunPrivateCopyAndWait(program, install, L"", exitCode));
    EXPECT_NE(exitCode, -1);
    // Nothing of the copy is left beside the install folder.
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW((scratch + L"\\Kestrano-uninstall-*").c_str(), &entry);
    EXPECT_EQ(search, INVALID_HANDLE_VALUE) << WideToUtf8(entry.cFileName);
    if (search != INVALID_HANDLE_VALUE) FindClose(search);
    EXPECT_TRUE(FolderExists(install));
}

// Links at the names the copy acts on are never followed: a link at the
// original's name is not moved, and a link named like a private folder left
// by an earlier run is not entered; what they lead to stays.
TEST(PrivateCopy, LinksAtTheNamesAreNeverFollowed) {
    const std::wstring scratch = MakeScratchDir(L"private-copy-links");
    const std::wstring install = scratch + L"\\Kestrano";
    const std::wstring privateFolder = scratch + L"\\private";
    const std::wstring outside = scratch + L"\\outside";
    CreateDirectoryW(install.c_str(), nullptr);
    CreateDirectoryW(privateFolder.c_str(), nullptr);
    CreateDirectoryW(outside.c_str(), nullptr);
    ASSERT_TRUE(WriteText(outside + L"\\precious.txt", "outside"));

    ASSERT_TRUE(MakeFolderLink(install + L"\\uninst.exe", outside));
    const std::wstring moved = MoveOriginalOutOfInstallFolder(install, privateFolder + L"\\uninst.exe");
    EXPECT_NE(moved, MovedOriginalPath(privateFolder, L"uninst.exe"));
    EXPECT_FALSE(FileExists(MovedOriginalPath(privateFolder, L"uninst.exe")));
    EXPECT_FALSE(FolderExists(MovedOriginalPath(privateFolder, L"uninst.exe")));

    ASSERT_TRUE(MakeFolderLink(scratch + L"\\Kestrano-uninstall-0badf00d", outside));
    RemoveLeftPrivateFolders(install);
    EXPECT_EQ(ReadLines(outside + L"\\precious.txt"), std::vector<std::string>{"outside"});
    RemoveDirectoryW((install + L"\\uninst.exe").c_str());
    RemoveDirectoryW((scratch + L"\\Kestrano-uninstall-0badf00d").c_str());
}

// Only a folder that is one of ours goes: of the copies' name (the prefix and
// at most 16 hexadecimal digits), holding nothing but the uninstaller's copy
// or its moved original (or nothing), and changeable by no one but the
// administrators. A folder of that name a user made with other things in it
// stays, with everything in it, and the log says why.
TEST(PrivateCopy, OnlyOurOwnLeftFoldersAreRemoved) {
    const std::wstring scratch = MakeScratchDir(L"private-copy-ours");
    const std::wstring install = scratch + L"\\Kestrano";
    CreateDirectoryW(install.c_str(), nullptr);
    struct Case {
        const char* what;
        const wchar_t* name;
        std::vector<const wchar_t*> files;
        const wchar_t* subfolder;
        bool removed;
    };
    const Case cases[] = {
        {"the moved original", L"Kestrano-uninstall-0123456789abcdef", {L"original-uninst.exe"}, nullptr, true},
        {"the copy and its original", L"Kestrano-uninstall-00FF00FF", {L"uninst.exe", L"original-uninst.exe"}, nullptr,
         true},
        {"empty", L"Kestrano-uninstall-5a5a", {}, nullptr, true},
        {"a user's file beside the copy", L"Kestrano-uninstall-1234abcd", {L"uninst.exe", L"notes.txt"}, nullptr, false},
        {"a folder inside", L"Kestrano-uninstall-4321dcba", {L"original-uninst.exe"}, L"photos", false},
        {"another program", L"Kestrano-uninstall-77777777", {L"setup.exe"}, nullptr, false},
        {"a name that is no copy's", L"Kestrano-uninstall-photos", {L"original-uninst.exe"}, nullptr, false},
        {"too many digits", L"Kestrano-uninstall-0123456789abcdef0", {L"original-uninst.exe"}, nullptr, false},
    };
    for (const Case& c : cases) {
        const std::wstring folder = scratch + L"\\" + c.name;
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << c.what;
        for (const wchar_t* file : c.files) ASSERT_TRUE(WriteText(folder + L"\\" + file, "content")) << c.what;
        if (c.subfolder) ASSERT_TRUE(CreateDirectoryW((folder + L"\\" + c.subfolder).c_str(), nullptr)) << c.what;
    }
    std::vector<std::string> messages;
    {
        ScopedTestLog log(L"private-copy-ours-log");
        RemoveLeftPrivateFolders(install);
        messages = log.Messages();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring folder = scratch + L"\\" + c.name;
        EXPECT_EQ(FolderExists(folder), !c.removed);
        if (c.removed) continue;
        for (const wchar_t* file : c.files) EXPECT_TRUE(FileExists(folder + L"\\" + file)) << WideToUtf8(file);
    }
    EXPECT_TRUE(HasMessageStartingWith(messages, "removed the uninstaller's folder an earlier removal left: "));
    bool explained = false;
    for (const std::string& message : messages)
        explained = explained || (message.find("Kestrano-uninstall-1234abcd: it holds other things than the "
                                               "uninstaller's copy") != std::string::npos);
    EXPECT_TRUE(explained) << "the log does not say why the user's folder stays";
    EXPECT_TRUE(FolderExists(install));
}

// A folder of a copy's name and content that others than the administrators
// may change is not ours (another user could have put the file there): it stays.
TEST(PrivateCopy, LeftFolderOthersCanChangeStays) {
    const std::wstring scratch = MakeScratchDir(L"private-copy-open");
    const std::wstring install = scratch + L"\\Kestrano";
    CreateDirectoryW(install.c_str(), nullptr);
    const std::wstring left = scratch + L"\\Kestrano-uninstall-abcdef01";
    ASSERT_TRUE(CreateDirectoryW(left.c_str(), nullptr));
    ASSERT_TRUE(WriteText(left + L"\\original-uninst.exe", "planted"));
    PSECURITY_DESCRIPTOR open = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1, &open,
                                                                     nullptr));
    LocalMemory owned(open);
    ASSERT_TRUE(SetFileSecurityW(left.c_str(), DACL_SECURITY_INFORMATION, open));
    std::vector<std::string> messages;
    {
        ScopedTestLog log(L"private-copy-open-log");
        RemoveLeftPrivateFolders(install);
        messages = log.Messages();
    }
    EXPECT_TRUE(FileExists(left + L"\\original-uninst.exe"));
    bool explained = false;
    for (const std::string& message : messages)
        explained = explained || (message.find("Kestrano-uninstall-abcdef01: others than the administrators can change it") !=
                                  std::string::npos);
    EXPECT_TRUE(explained) << "the folder stayed for another reason";
}
