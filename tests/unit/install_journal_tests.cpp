// The earlier installation kept aside under a journal: a run ended by force
// is rolled back or finished by the next one, and a journal that names
// anything but plain entries of the folder it lies beside is not acted on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "folder_links.h"
#include "foundation/handles.h"
#include "install/earlier_installation.h"
#include "foundation/install_journal.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

// A scratch parent with an install folder "Kestrano\" in it.
struct Place {
    std::wstring parent = MakeScratchDir(L"journal");
    std::wstring install = parent + L"\\Kestrano\\";
};

void Write(const std::wstring& path, const std::string& text) {
    size_t slash = path.find_last_of(L'\\');
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos && at <= slash; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(WriteText(path, text)) << WideToUtf8(path);
}

std::string Text(const std::wstring& path) {
    std::vector<std::string> lines = ReadLines(path);
    return lines.empty() ? std::string() : lines.front();
}

// The earlier installation: two of ours and a file of the user's.
void PlaceEarlier(const Place& place) {
    Write(place.install + L"Launch.exe", "earlier launcher");
    Write(place.install + L"1.26.0.700\\res\\data.txt", "earlier data");
    Write(place.install + L"notes.txt", "the user's");
}

// What a new installation unpacks over it.
void PlaceNew(const Place& place) {
    Write(place.install + L"Launch.exe", "new launcher");
    Write(place.install + L"1.26.0.700\\res\\data.txt", "new data");
    Write(place.install + L"1.27.0.786\\added.txt", "new");
}

}  // namespace

// A run ended while it unpacked: the next run removes what it unpacked and
// puts every earlier file back; the user's file was never moved.
TEST(InstallJournal, RunEndedWhileUnpackingIsRolledBack) {
    Place place;
    PlaceEarlier(place);
    {
        CEarlierInstallation earlier(place.install);
        ASSERT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700", L"1.27.0.786"}));
        EXPECT_EQ(Text(place.install + L"notes.txt"), "the user's");
        EXPECT_FALSE(FileExists(place.install + L"Launch.exe"));
        PlaceNew(place);
    }  // ended here, as by force: the journal stays
    ASSERT_TRUE(FileExists(JournalPathFor(place.install)));

    FinishInterruptedInstallation(place.install);
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
    EXPECT_EQ(Text(place.install + L"1.26.0.700\\res\\data.txt"), "earlier data");
    EXPECT_EQ(Text(place.install + L"notes.txt"), "the user's");
    EXPECT_FALSE(FolderExists(place.install + L"1.27.0.786"));
    EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
    EXPECT_FALSE(FolderExists(KeptFolderFor(place.install)));
}

// A run ended after its unpacking: the next run keeps the new installation
// and removes what was kept aside.
TEST(InstallJournal, RunEndedAfterUnpackingIsFinished) {
    Place place;
    PlaceEarlier(place);
    {
        CEarlierInstallation earlier(place.install);
        ASSERT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"}));
        PlaceNew(place);
        earlier.MarkUnpacked();
    }
    FinishInterruptedInstallation(place.install);
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "new launcher");
    EXPECT_EQ(Text(place.install + L"1.27.0.786\\added.txt"), "new");
    EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
    EXPECT_FALSE(FolderExists(KeptFolderFor(place.install)));
}

// A failure in the same run puts the earlier installation back at once; a
// file held open without sharing stays where it was, unchanged.
TEST(InstallJournal, FailureInTheSameRunPutsTheEarlierFilesBack) {
    Place place;
    PlaceEarlier(place);
    const std::wstring held = place.install + L"1.26.0.700\\res\\data.txt";
    UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    CEarlierInstallation earlier(place.install);
    ASSERT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"}));
    Write(place.install + L"Launch.exe", "new launcher");
    earlier.PutBack();
    file.Reset();
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
    EXPECT_EQ(Text(held), "earlier data");
    EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
    EXPECT_FALSE(FolderExists(KeptFolderFor(place.install)));
}

// The install folder of a per-user installation can be written by the user:
// a journal planted there must not make the setup program move or delete
// anything outside the install folder.
TEST(InstallJournal, JournalNamingAnythingButPlainEntriesIsNotActedOn) {
    struct Case {
        const char* what;
        std::string names;  // the journal's lines after its folder line
    };
    const Case cases[] = {
        {"a parent step", "stage=unpacking\nkept=..\\outside\n"},
        {"a path", "stage=unpacking\nkept=C:\\outside\n"},
        {"a separator", "stage=unpacking\nkept=a\\b\n"},
        {"a stream", "stage=unpacking\nkept=Launch.exe:x\n"},
        {"an unknown stage", "stage=cleaning\nkept=Launch.exe\n"},
        {"an unknown line", "stage=unpacking\ndelete=C:\\outside\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        PlaceEarlier(place);
        Write(place.parent + L"\\outside\\precious.txt", "outside");
        Write(KeptFolderFor(place.install) + L"Launch.exe", "planted");
        const std::string text = "Kestrano setup journal 1\nfolder=" + WideToUtf8(place.install) + "\n" + c.names;
        Write(JournalPathFor(place.install), text);
        InstallJournal journal;
        EXPECT_FALSE(ReadInstallJournal(place.install, journal));
        FinishInterruptedInstallation(place.install);
        EXPECT_EQ(Text(place.parent + L"\\outside\\precious.txt"), "outside");
        EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
        EXPECT_EQ(Text(place.install + L"notes.txt"), "the user's");
    }
    // A journal of another folder is not this folder's.
    Place place;
    PlaceEarlier(place);
    Write(JournalPathFor(place.install),
          "Kestrano setup journal 1\nfolder=" + WideToUtf8(place.parent) + "\\Other\\\nstage=unpacking\n");
    FinishInterruptedInstallation(place.install);
    EXPECT_EQ(Text(place.install + L"notes.txt"), "the user's");
}

// A link among the entries to keep aside (placed by someone else: the client
// has none) goes as a link: what it leads to is never entered, moved or deleted.
TEST(InstallJournal, LinkInTheInstallFolderIsRemovedAsALink) {
    Place place;
    PlaceEarlier(place);
    Write(place.parent + L"\\outside\\precious.txt", "outside");
    ASSERT_TRUE(MakeFolderLink(place.install + L"1.27.0.786", place.parent + L"\\outside"));
    {
        CEarlierInstallation earlier(place.install);
        ASSERT_TRUE(earlier.KeepAside({L"1.27.0.786"}));
        EXPECT_EQ(Text(place.parent + L"\\outside\\precious.txt"), "outside");
    }
    // A link planted in the kept-aside folder is not put back either.
    ASSERT_TRUE(MakeFolderLink(KeptFolderFor(place.install) + L"1.27.0.786", place.parent + L"\\outside"));
    FinishInterruptedInstallation(place.install);
    // (Wine cannot remove a link by its name: whether the links are gone is
    // left to the removal's own tests; what they lead to stays where it is.)
    EXPECT_EQ(Text(place.parent + L"\\outside\\precious.txt"), "outside");
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
    EXPECT_FALSE(FileExists(place.install + L"precious.txt"));
}
