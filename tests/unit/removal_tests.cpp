// The removal helpers: recursive folder removal in its three modes, forced
// file deletion, registry tree deletion, and the Windows bitness test.
#include <gtest/gtest.h>
#include <shlwapi.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/handles.h"
#include "foundation/install_journal.h"
#include "foundation/kept_removal.h"
#include "foundation/installed_files.h"
#include "foundation/listed_removal.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"
#include "foundation/whole_files.h"
#include "folder_links.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

using Tree = std::set<std::wstring>;

// Creates the entries below root: names ending in "\" are folders, the others
// files; missing parent folders are created on the way.
void MakeTree(const std::wstring& root, const std::vector<std::wstring>& entries) {
    for (const std::wstring& entry : entries) {
        for (size_t slash = entry.find(L'\\'); slash != std::wstring::npos; slash = entry.find(L'\\', slash + 1)) {
            CreateDirectoryW((root + L"\\" + entry.substr(0, slash)).c_str(), nullptr);
        }
        if (entry.back() != L'\\') {
            ASSERT_TRUE(WriteText(root + L"\\" + entry, "content")) << WideToUtf8(entry);
        }
    }
}

// Every entry below root as a relative path, folders with a trailing "\".
void ListInto(const std::wstring& root, const std::wstring& relative, Tree& out) {
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((root + L"\\" + relative + L"*").c_str(), &entry));
    if (!search.Valid()) return;
    do {
        std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.insert(relative + name + L"\\");
            ListInto(root, relative + name + L"\\", out);
        } else {
            out.insert(relative + name);
        }
    } while (FindNextFileW(search.Get(), &entry));
}

// Removes a chain of nested folders deepest first, by path (test clean-up only).
void RemoveBeyondTheBound(const std::wstring& top) {
    std::vector<std::wstring> chain{top};
    for (;;) {
        WIN32_FIND_DATAW entry;
        FindHandle search(FindFirstFileW((chain.back() + L"\\*").c_str(), &entry));
        std::wstring next;
        if (search.Valid()) {
            do {
                std::wstring name = entry.cFileName;
                if (name == L"." || name == L"..") continue;
                if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) next = chain.back() + L"\\" + name;
                else DeleteFileW((chain.back() + L"\\" + name).c_str());
            } while (FindNextFileW(search.Get(), &entry));
        }
        if (next.empty()) break;
        chain.push_back(next);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) RemoveDirectoryW(it->c_str());
}

Tree ListTree(const std::wstring& root) {
    Tree tree;
    ListInto(root, L"", tree);
    return tree;
}

std::string Describe(const Tree& tree) {
    std::string text;
    for (const std::wstring& entry : tree) text += WideToUtf8(entry) + "\n";
    return text;
}

void ClearAttributesBelow(const std::wstring& root) {
    for (const std::wstring& entry : ListTree(root)) SetFileAttributesW((root + L"\\" + entry).c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Each test works in its own scratch folder, removed again at the end.
class Removal : public ::testing::Test {
protected:
    void SetUp() override {
        scratch_ = MakeScratchDir(L"removal-" + Utf8ToWide(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        ASSERT_TRUE(FolderExists(scratch_));
    }
    void TearDown() override {
        ClearAttributesBelow(scratch_);
        RemoveFolderAt(scratch_, kRemoveFilesAndFolders);
    }

    std::wstring scratch_;
};

// One tree for all three modes: files at several depths, empty folders, and a
// folder that holds only empty folders.
const std::vector<std::wstring> kTree = {
    L"tree\\top.txt",         L"tree\\a\\f1.txt",    L"tree\\a\\b\\f2.txt", L"tree\\a\\b\\c\\",
    L"tree\\a\\d\\e\\f3.txt", L"tree\\a\\g\\h\\",    L"tree\\empty\\",
};

}  // namespace

TEST_F(Removal, ModesOnOneTree) {
    struct Case {
        const char* what;
        int mode;
        std::vector<std::wstring> entries;
        Tree remaining;
        bool succeeds;
    } cases[] = {
        {"mode 0 removes everything", kRemoveFilesAndFolders, kTree, {}, true},
        {"mode 1 empties every folder and keeps the folder tree",
         kRemoveFilesOnly,
         kTree,
         {L"tree\\", L"tree\\a\\", L"tree\\a\\b\\", L"tree\\a\\b\\c\\", L"tree\\a\\d\\", L"tree\\a\\d\\e\\",
          L"tree\\a\\g\\", L"tree\\a\\g\\h\\", L"tree\\empty\\"},
         true},
        {"mode 2 removes only folders without a file below them",
         kRemoveEmptyFoldersOnly,
         kTree,
         {L"tree\\", L"tree\\top.txt", L"tree\\a\\", L"tree\\a\\f1.txt", L"tree\\a\\b\\", L"tree\\a\\b\\f2.txt",
          L"tree\\a\\d\\", L"tree\\a\\d\\e\\", L"tree\\a\\d\\e\\f3.txt"},
         false},
        {"mode 1 on an empty folder", kRemoveFilesOnly, {L"tree\\"}, {L"tree\\"}, true},
        {"mode 2 on folders only", kRemoveEmptyFoldersOnly, {L"tree\\x\\y\\", L"tree\\z\\"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTree(scratch_, c.entries);
        int result = RemoveFolderAt(scratch_ + L"\\tree", c.mode);
        EXPECT_EQ(result != 0, c.succeeds);
        Tree remaining = ListTree(scratch_);
        EXPECT_EQ(remaining, c.remaining) << Describe(remaining);
        RemoveFolderAt((scratch_ + L"\\tree"), kRemoveFilesAndFolders);
    }
}

TEST_F(Removal, ReadOnlyFileAndFolderAreRemovedInMode0) {
    MakeTree(scratch_, {L"tree\\locked\\ro.txt", L"tree\\plain\\ro2.txt", L"tree\\rofolder\\"});
    for (const wchar_t* file : {L"\\tree\\locked\\ro.txt", L"\\tree\\plain\\ro2.txt"}) {
        ASSERT_TRUE(SetFileAttributesW((scratch_ + file).c_str(), FILE_ATTRIBUTE_READONLY));
        ASSERT_TRUE(GetFileAttributesW((scratch_ + file).c_str()) & FILE_ATTRIBUTE_READONLY);
    }
    // Wine accepts the read-only attribute on folders but does not keep it.
    for (const wchar_t* folder : {L"\\tree\\locked", L"\\tree\\rofolder"}) {
        ASSERT_TRUE(SetFileAttributesW((scratch_ + folder).c_str(), FILE_ATTRIBUTE_READONLY));
    }

    EXPECT_NE(RemoveFolderAt((scratch_ + L"\\tree"), kRemoveFilesAndFolders), 0);
    EXPECT_EQ(ListTree(scratch_), Tree{}) << Describe(ListTree(scratch_));
}

TEST_F(Removal, TrailingSeparatorIsIgnored) {
    for (const wchar_t* separator : {L"\\", L"/"}) {
        SCOPED_TRACE(WideToUtf8(separator));
        MakeTree(scratch_, {L"tree\\sub\\f.txt", L"tree\\g.txt"});
        EXPECT_NE(RemoveFolderAt((scratch_ + L"\\tree" + separator), kRemoveFilesAndFolders), 0);
        EXPECT_FALSE(FolderExists(scratch_ + L"\\tree"));
    }
}

// A tree deeper than any path of 260 characters: the walk goes by the real
// places of the folders it has opened, in their long form, and takes it all;
// read-only files on the way go too.
TEST_F(Removal, TreeDeeperThanAPathOf260CharactersIsRemoved) {
    std::wstring folder = L"\\\\?\\" + scratch_ + L"\\deep";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    for (int level = 0; level < 30; ++level) {
        folder += L"\\level-" + std::to_wstring(level) + L"-" + std::wstring(20, L'x');
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << level;
        ASSERT_TRUE(WriteText(folder + L"\\file.txt", "content"));
    }
    ASSERT_GT(folder.size(), 800u);
    ASSERT_TRUE(SetFileAttributesW((folder + L"\\file.txt").c_str(), FILE_ATTRIBUTE_READONLY));

    EXPECT_NE(RemoveFolderAt((scratch_ + L"\\deep"), kRemoveFilesAndFolders), 0);
    EXPECT_FALSE(FolderExists(scratch_ + L"\\deep"));
}

TEST_F(Removal, RefusedOrMissingPathsGiveZero) {
    const CheckedFolder scratch = CheckedFolder::Open(scratch_);
    ASSERT_TRUE(scratch);
    for (const wchar_t* name : {L"", L".", L"..", L"a\\b", L"a/b"})
        EXPECT_EQ(CrtRecurseRemoveDirectory(scratch, name, kRemoveFilesAndFolders), 0) << WideToUtf8(name);
    EXPECT_EQ(CrtRecurseRemoveDirectory(CheckedFolder(), L"tree", kRemoveFilesAndFolders), 0);
    EXPECT_EQ(RemoveFolderAt(L"Z", kRemoveFilesAndFolders), 0);
    EXPECT_EQ(RemoveFolderAt((scratch_ + L"\\missing"), kRemoveFilesAndFolders), 0);
    EXPECT_EQ(RemoveFolderAt((scratch_ + L"\\missing"), kRemoveFilesOnly), 0);
}

// A file open without delete sharing (like a log another thread writes)
// stays, and with it every folder on its path; everything else goes.
TEST_F(Removal, FileInUseKeepsItsFoldersAndEverythingElseGoes) {
    MakeTree(scratch_, {L"tree\\keep\\deeper\\log.txt", L"tree\\keep\\other.txt", L"tree\\keep\\sub\\x.txt",
                        L"tree\\gone\\y.txt", L"tree\\z.txt", L"tree\\emptied\\"});
    UniqueHandle held(CreateFileW((scratch_ + L"\\tree\\keep\\deeper\\log.txt").c_str(), GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                  nullptr));
    ASSERT_TRUE(held);

    EXPECT_EQ(RemoveFolderAt((scratch_ + L"\\tree"), kRemoveFilesAndFolders), 0);
    const Tree expected = {L"tree\\", L"tree\\keep\\", L"tree\\keep\\deeper\\", L"tree\\keep\\deeper\\log.txt"};
    EXPECT_EQ(ListTree(scratch_), expected) << Describe(ListTree(scratch_));
}

// A folder link planted where the removal goes (the machine-wide "html" folder
// can be made by any user) is removed as a link; what it points at stays,
// whether the link is the folder given or one met on the way.
TEST_F(Removal, FolderLinksAreNeverFollowed) {
    const Tree target = {L"target\\", L"target\\keep.txt", L"target\\sub\\", L"target\\sub\\deep.txt"};
    MakeTree(scratch_, {L"target\\keep.txt", L"target\\sub\\deep.txt"});
    struct Case {
        const char* what;
        std::wstring removed;
        int mode;
    };
    const Case cases[] = {
        {"the link given, mode 0", L"\\link", kRemoveFilesAndFolders},
        {"the link given with a trailing backslash", L"\\link\\", kRemoveFilesAndFolders},
        {"the link given, mode 1", L"\\link", kRemoveFilesOnly},
        {"the link given, mode 2", L"\\link", kRemoveEmptyFoldersOnly},
        {"a link inside the folder given", L"\\tree", kRemoveFilesAndFolders},
        {"a link inside the folder given, mode 1", L"\\tree", kRemoveFilesOnly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTree(scratch_, {L"tree\\own.txt"});
        if (!FolderExists(scratch_ + L"\\link")) {
            ASSERT_TRUE(MakeFolderLink(scratch_ + L"\\link", scratch_ + L"\\target"));
        }
        if (!FolderExists(scratch_ + L"\\tree\\inner")) {
            ASSERT_TRUE(MakeFolderLink(scratch_ + L"\\tree\\inner", scratch_ + L"\\target"));
        }

        RemoveFolderAt(scratch_ + c.removed, c.mode);

        Tree remaining;
        for (const std::wstring& entry : ListTree(scratch_))
            if (entry.rfind(L"target\\", 0) == 0) remaining.insert(entry);
        EXPECT_EQ(remaining, target) << Describe(ListTree(scratch_));
    }
}

// A listing gone stale: an entry listed as a real folder (or file) is a link
// by the time the walk reaches it. Whatever the listing said, the entry is
// acted on as what its own handle shows, and what the link leads to stays.
TEST_F(Removal, StaleListingNeverActsOnWhatALinkLeadsTo) {
    const Tree target = {L"target\\", L"target\\keep.txt", L"target\\sub\\", L"target\\sub\\deep.txt"};
    struct Case {
        const char* what;
        std::function<void(const CheckedFolder& tree)> act;
    };
    const Case cases[] = {
        {"removal: listed as a folder",
         [](const CheckedFolder& tree) { RemoveListedEntryOf(tree, {L"swapped", FILE_ATTRIBUTE_DIRECTORY}, kRemoveFilesAndFolders); }},
        {"removal: listed as a file",
         [](const CheckedFolder& tree) { RemoveListedEntryOf(tree, {L"swapped", FILE_ATTRIBUTE_NORMAL}, kRemoveFilesAndFolders); }},
        {"removal: listed as a folder, files only",
         [](const CheckedFolder& tree) { RemoveListedEntryOf(tree, {L"swapped", FILE_ATTRIBUTE_DIRECTORY}, kRemoveFilesOnly); }},
        {"listed removal: an earlier version folder",
         [](const CheckedFolder& tree) { RemoveListedEntries(tree, {{L"swapped", ListedKind::FolderTree}}); }},
        {"listed removal: files in a listed folder",
         [](const CheckedFolder& tree) {
             RemoveListedEntries(tree, {{L"swapped\\keep.txt", ListedKind::File}, {L"swapped\\sub", ListedKind::Folder}});
         }},
        {"kept installation",
         [](const CheckedFolder& tree) { RemoveKeptInstallationIn(tree, L"Kestrano"); }},
        {"an earlier version named by config.ini",
         [](const CheckedFolder& tree) { RemoveListedEntryOf(tree, {L"1.26.0.700", FILE_ATTRIBUTE_DIRECTORY}, kRemoveFilesAndFolders); }},
    };
    MakeTree(scratch_, {L"target\\keep.txt", L"target\\sub\\deep.txt", L"tree\\own.txt"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const wchar_t* name : {L"swapped", L"Kestrano.KestranoSetup-kept", L"1.26.0.700"}) {
            if (!FolderExists(scratch_ + L"\\tree\\" + name)) {
                ASSERT_TRUE(MakeFolderLink(scratch_ + L"\\tree\\" + name, scratch_ + L"\\target"));
            }
        }
        CheckedFolder tree = CheckedFolder::Open(scratch_ + L"\\tree", DELETE);
        ASSERT_TRUE(tree);
        c.act(tree);
        Tree remaining;
        for (const std::wstring& entry : ListTree(scratch_))
            if (entry.rfind(L"target\\", 0) == 0) remaining.insert(entry);
        EXPECT_EQ(remaining, target) << Describe(ListTree(scratch_));
    }
    for (const wchar_t* name : {L"swapped", L"Kestrano.KestranoSetup-kept", L"1.26.0.700"})
        RemoveDirectoryW((scratch_ + L"\\tree\\" + name).c_str());
}

// The kept-aside installation beside an install folder and the journal go
// through the handle of the folder that holds them; a file held by a running
// program keeps the kept folder, and the journal with it, for the next run.
TEST_F(Removal, KeptInstallationAndJournalGoThroughTheParentsHandle) {
    MakeTree(scratch_, {L"Kestrano.KestranoSetup-kept\\1.26.0.700\\Kestrano.exe", L"Kestrano.KestranoSetup-kept\\Launch.exe",
                        L"Kestrano.KestranoSetup-journal", L"Kestrano\\Launch.exe"});
    CheckedFolder parent = CheckedFolder::Open(scratch_);
    ASSERT_TRUE(parent);
    UniqueHandle running(CreateFileW((scratch_ + L"\\Kestrano.KestranoSetup-kept\\Launch.exe").c_str(), GENERIC_READ,
                                     FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(running);
    EXPECT_FALSE(RemoveKeptInstallationIn(parent, L"Kestrano"));
    EXPECT_TRUE(FileExists(scratch_ + L"\\Kestrano.KestranoSetup-journal"));
    running.Reset();
    EXPECT_TRUE(RemoveKeptInstallationIn(parent, L"Kestrano"));
    EXPECT_EQ(ListTree(scratch_), (Tree{L"Kestrano\\", L"Kestrano\\Launch.exe"})) << Describe(ListTree(scratch_));
}

// A tree deeper than the walk goes (planted where the elevated uninstaller
// removes): the walk stops at its bound, leaves the deeper part and the
// folders holding it, says so, and returns.
TEST_F(Removal, TreeDeeperThanTheBoundStaysAndTheWalkReturns) {
    std::wstring folder = L"\\\\?\\" + scratch_ + L"\\deep";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(WriteText(folder + L"\\top.txt", "x"));
    std::wstring beyond;  // the first folder deeper than the bound
    for (int level = 1; level <= kMaxRemovalDepth + 6; ++level) {
        folder += L"\\d";
        ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr)) << level;
        if (level == kMaxRemovalDepth + 1) beyond = folder;
    }
    ASSERT_TRUE(WriteText(folder + L"\\bottom.txt", "x"));

    EXPECT_EQ(RemoveFolderAt((scratch_ + L"\\deep"), kRemoveFilesAndFolders), 0);
    EXPECT_FALSE(FileExists(scratch_ + L"\\deep\\top.txt")) << "what lies within the bound goes";
    EXPECT_TRUE(FolderExists(beyond));
    EXPECT_TRUE(FileExists(folder + L"\\bottom.txt"));
    EXPECT_EQ(RemoveFolderAt((scratch_ + L"\\deep"), kRemoveFilesOnly), 0);
    // The test's own clean-up takes the rest, by path.
    RemoveBeyondTheBound(scratch_ + L"\\deep");
}

// The list of installed files names only places inside the install folder:
// whatever a user wrote into a list in a folder they can write stays there.
TEST(InstalledFilesList, LinesThatLeaveTheFolderAreRefused) {
    struct Case {
        const wchar_t* line;
        bool accepted;
        ListedKind kind;
    } cases[] = {
        {L"Launch.exe", true, ListedKind::File},
        {L"1.27.0.786\\res\\", true, ListedKind::Folder},
        {L"1.26.0.700\\*", true, ListedKind::FolderTree},
        {L"1.27.0.786\\文档\\说明.txt", true, ListedKind::File},
        {L"..\\Windows\\win.ini", false, ListedKind::File},
        {L"a\\..\\..\\b", false, ListedKind::File},
        {L"\\Windows\\win.ini", false, ListedKind::File},
        {L"C:\\Windows\\win.ini", false, ListedKind::File},
        {L"C:win.ini", false, ListedKind::File},
        {L"\\\\server\\share\\x", false, ListedKind::File},
        {L"a\\\\b", false, ListedKind::File},
        {L"a/../b", false, ListedKind::File},
        {L"file.txt:stream", false, ListedKind::File},
        {L"res\\NUL", false, ListedKind::File},
        {L"res\\com1.txt", false, ListedKind::File},
        {L"res\\dot.", false, ListedKind::File},
        {L"res\\blank ", false, ListedKind::File},
        {L"\\*", false, ListedKind::FolderTree},
        {L"", false, ListedKind::File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.line));
        ListedPath entry;
        EXPECT_EQ(ParseListLine(c.line, entry), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(entry.kind, c.kind);
            EXPECT_EQ(ListLineOf(entry), c.line);
        }
    }
}

TEST_F(Removal, InstalledFilesListIsWrittenAndReadBack) {
    const std::wstring list = scratch_ + L"\\" + kInstalledFilesListName;
    const std::vector<ListedPath> written = {{L"1.27.0.786\\res", ListedKind::Folder},
                                             {L"1.27.0.786\\res\\说明.txt", ListedKind::File},
                                             {L"1.26.0.700", ListedKind::FolderTree}};
    ASSERT_TRUE(WriteInstalledFilesList(list, written));
    EXPECT_FALSE(FileExists(list + L".new"));
    // A line a user added that leaves the folder is dropped and counted.
    const std::vector<uint8_t> bytes = ReadBytes(list);
    std::string text = std::string(bytes.begin(), bytes.end()) + "..\\..\\Windows\\win.ini\r\n";
    ASSERT_TRUE(WriteText(list, text));
    std::vector<ListedPath> read;
    size_t refused = 0;
    ASSERT_TRUE(ReadInstalledFilesList(list, read, &refused));
    EXPECT_EQ(refused, 1u);
    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i) {
        EXPECT_EQ(read[i].path, written[i].path);
        EXPECT_EQ(read[i].kind, written[i].kind);
    }
    EXPECT_FALSE(ReadInstalledFilesList(scratch_ + L"\\missing.txt", read));
}

// What the list names goes, folders only once they are empty; a user's file
// keeps its folders and the install folder.
TEST_F(Removal, ListedEntriesGoAndOtherFilesStay) {
    const std::wstring install = scratch_ + L"\\Kestrano";
    struct Case {
        const char* what;
        std::vector<std::wstring> userFiles;
        Tree remaining;
        bool folderRemoved;
    } cases[] = {
        {"only installed files", {}, {}, true},
        {"a user's file at the top", {L"Kestrano\\photo.jpg"}, {L"Kestrano\\", L"Kestrano\\photo.jpg"}, false},
        {"a user's file in a listed folder",
         {L"Kestrano\\1.27.0.786\\res\\mine.txt"},
         {L"Kestrano\\", L"Kestrano\\1.27.0.786\\", L"Kestrano\\1.27.0.786\\res\\",
          L"Kestrano\\1.27.0.786\\res\\mine.txt"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeTree(scratch_, {L"Kestrano\\Launch.exe", L"Kestrano\\1.27.0.786\\Kestrano.exe",
                            L"Kestrano\\1.27.0.786\\res\\readonly.dat", L"Kestrano\\1.27.0.786\\empty\\",
                            L"Kestrano\\1.26.0.700\\Kestrano.exe", L"Kestrano\\1.26.0.700\\logs\\client.log"});
        SetFileAttributesW((install + L"\\1.27.0.786\\res\\readonly.dat").c_str(), FILE_ATTRIBUTE_READONLY);
        MakeTree(scratch_, c.userFiles);
        const std::vector<ListedPath> entries = {
            {L"1.27.0.786", ListedKind::Folder},        {L"1.27.0.786\\res", ListedKind::Folder},
            {L"1.27.0.786\\empty", ListedKind::Folder}, {L"Launch.exe", ListedKind::File},
            {L"1.27.0.786\\Kestrano.exe", ListedKind::File}, {L"1.27.0.786\\res\\readonly.dat", ListedKind::File},
            {L"1.26.0.700", ListedKind::FolderTree},    {L"not-there.dll", ListedKind::File},
        };

        ListedRemovalResult result = RemoveListedEntries(install + L"\\", entries);

        EXPECT_FALSE(result.folderRefused);
        EXPECT_EQ(result.failed, 0u);
        EXPECT_EQ(result.removed, 4u);
        EXPECT_EQ(result.folderRemoved, c.folderRemoved);
        Tree remaining = ListTree(scratch_);
        EXPECT_EQ(remaining, c.remaining) << Describe(remaining);
        ClearAttributesBelow(scratch_);
        RemoveFolderAt(install, kRemoveFilesAndFolders);
    }
}

// A listed path that leads through a link, or a listed folder tree that is a
// link now, leaves what the link leads to alone; a file held open is counted.
TEST_F(Removal, ListedEntriesNeverGoThroughALink) {
    const std::wstring install = scratch_ + L"\\Kestrano";
    MakeTree(scratch_, {L"elsewhere\\Kestrano.exe", L"elsewhere\\res\\data.dat", L"Kestrano\\Launch.exe",
                        L"Kestrano\\held.dat"});
    ASSERT_TRUE(MakeFolderLink(install + L"\\1.27.0.786", scratch_ + L"\\elsewhere"));
    ASSERT_TRUE(MakeFolderLink(install + L"\\1.26.0.700", scratch_ + L"\\elsewhere"));
    UniqueHandle held(CreateFileW((install + L"\\held.dat").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    const std::vector<ListedPath> entries = {
        {L"1.27.0.786\\Kestrano.exe", ListedKind::File}, {L"1.27.0.786\\res\\data.dat", ListedKind::File},
        {L"1.27.0.786\\res", ListedKind::Folder},         {L"1.26.0.700", ListedKind::FolderTree},
        {L"Launch.exe", ListedKind::File},                {L"held.dat", ListedKind::File},
    };

    ListedRemovalResult result = RemoveListedEntries(install, entries);

    EXPECT_EQ(result.removed, 1u);
    EXPECT_EQ(result.failed, 1u);
    EXPECT_EQ(result.failedPaths, std::vector<std::wstring>{L"held.dat"});
    EXPECT_GE(result.skipped, 2u);
    EXPECT_FALSE(result.folderRemoved);
    EXPECT_TRUE(FileExists(scratch_ + L"\\elsewhere\\Kestrano.exe"));
    EXPECT_TRUE(FileExists(scratch_ + L"\\elsewhere\\res\\data.dat"));
    EXPECT_FALSE(FileExists(install + L"\\Launch.exe"));
    held.Reset();
    // The links themselves are not the client's files: they stay for the user to see.
    RemoveDirectoryW((install + L"\\1.27.0.786").c_str());
    RemoveDirectoryW((install + L"\\1.26.0.700").c_str());
}

TEST_F(Removal, ListedRemovalRefusesAProtectedOrLinkedFolder) {
    MakeTree(scratch_, {L"target\\Launch.exe"});
    ASSERT_TRUE(MakeFolderLink(scratch_ + L"\\link", scratch_ + L"\\target"));
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    const std::vector<ListedPath> entries = {{L"Launch.exe", ListedKind::File}, {L"win.ini", ListedKind::File}};
    for (const std::wstring& folder : {scratch_ + L"\\link", std::wstring(windows)}) {
        SCOPED_TRACE(WideToUtf8(folder));
        ListedRemovalResult result = RemoveListedEntries(folder, entries);
        EXPECT_TRUE(result.folderRefused);
        EXPECT_EQ(result.removed, 0u);
    }
    EXPECT_TRUE(FileExists(scratch_ + L"\\target\\Launch.exe"));
    wchar_t winIni[MAX_PATH] = {};
    PathCombineW(winIni, windows, L"win.ini");
    EXPECT_TRUE(FileExists(winIni));
    RemoveDirectoryW((scratch_ + L"\\link").c_str());
}

TEST_F(Removal, DeleteFileForceDeletesReadOnlyFilesAndFailsOnMissingOnes) {
    const std::wstring plainDelete = scratch_ + L"\\plain-delete.txt";
    const std::wstring forced = scratch_ + L"\\forced.txt";
    for (const std::wstring& file : {plainDelete, forced}) {
        ASSERT_TRUE(WriteText(file, "x"));
        ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    // A plain deletion is refused here, so the second attempt is what counts.
    ASSERT_FALSE(DeleteFileW(plainDelete.c_str()));

    EXPECT_TRUE(DeleteFileAt(forced));
    EXPECT_FALSE(FileExists(forced));

    EXPECT_FALSE(DeleteFileAt((scratch_ + L"\\missing.txt")));
}

// Deleting one file and replacing one whole file open the folder once, check
// it and act relative to its handle: a folder that is a link, or a folder at
// the file's name, is never acted on, and nothing outside changes.
std::string TextOf(const std::wstring& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(Removal, OneFileIsDeletedOrReplacedOnlyInsideACheckedFolder) {
    struct Case {
        const char* what;
        bool folderIsLink;  // the file's folder is a link to "outside"
        bool nameIsFolder;  // a folder stands at the file's name
        bool replace;       // ReplaceWholeFile instead of DeleteFileForce
    };
    const Case cases[] = {
        {"delete through a folder link", true, false, false},
        {"delete a folder at the name", false, true, false},
        {"replace through a folder link", true, false, true},
        {"replace a folder at the name", false, true, true},
    };
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring here = scratch_ + L"\\case" + std::to_wstring(++round);
        const std::wstring outside = here + L"-outside";
        ASSERT_TRUE(CreateDirectoryW(outside.c_str(), nullptr));
        ASSERT_TRUE(WriteText(outside + L"\\Kestrano.lnk", "outside"));
        ASSERT_TRUE(CreateDirectoryW(here.c_str(), nullptr));
        const std::wstring folder = here + L"\\Desktop";
        if (c.folderIsLink) {
            ASSERT_TRUE(MakeFolderLink(folder, outside));
        } else {
            ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
        }
        if (c.nameIsFolder) {
            ASSERT_TRUE(CreateDirectoryW((folder + L"\\Kestrano.lnk").c_str(), nullptr));
            ASSERT_TRUE(WriteText(folder + L"\\Kestrano.lnk\\inside.txt", "inside"));
        }
        const std::wstring file = folder + L"\\Kestrano.lnk";
        if (c.replace) {
            EXPECT_FALSE(ReplaceWholeFile(file, "new"));
        } else {
            EXPECT_FALSE(DeleteFileAt(file));
        }
        EXPECT_EQ(TextOf(outside + L"\\Kestrano.lnk"), "outside");
        if (c.nameIsFolder) {
            EXPECT_EQ(TextOf(file + L"\\inside.txt"), "inside");
        }
        EXPECT_FALSE(FileExists(outside + L"\\Kestrano.lnk.new"));
        if (c.folderIsLink) RemoveFolderLink(folder);
    }
}

TEST(DeleteRegTree, DeletesAKeyWithSubkeysAndValues) {
    const std::wstring key = L"Software\\KestranoTests-removal-" + std::to_wstring(GetCurrentProcessId());
    for (const wchar_t* sub : {L"\\a\\b", L"\\c"}) {
        HKEY created = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (key + sub).c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &created,
                                  nullptr),
                  ERROR_SUCCESS);
        const wchar_t value[] = L"v";
        RegSetValueExW(created, L"name", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof(value));
        RegCloseKey(created);
    }

    EXPECT_TRUE(DeleteRegTree(HKEY_CURRENT_USER, key.c_str()));
    HKEY opened = nullptr;
    LONG status = RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &opened);
    EXPECT_EQ(status, ERROR_FILE_NOT_FOUND);
    if (status == ERROR_SUCCESS) {
        RegCloseKey(opened);
        RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
    }

    EXPECT_FALSE(DeleteRegTree(HKEY_CURRENT_USER, key.c_str()));
}

// The runner names the bitness of the prefix; a 64-bit prefix is the default.
TEST(SystemInfo, Is64BitWindowsMatchesThePrefix) {
    const std::wstring windows = EnvironmentValue(L"KESTRANO_TEST_WINDOWS");
    EXPECT_EQ(Is64BitWindows(), windows != L"win32") << "KESTRANO_TEST_WINDOWS=" << WideToUtf8(windows);
}
