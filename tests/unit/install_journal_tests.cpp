// The earlier installation kept aside under a journal: a run ended by force
// is rolled back or finished by the next one, and a journal that names
// anything but plain entries of the folder it lies beside is not acted on. A
// journal only administrators could have written is created with their
// descriptor; anything else at its name is never acted on and never blocks.
#include <gtest/gtest.h>

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <functional>
#include <string>
#include <vector>

#include "folder_links.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "install/earlier_installation.h"
#include "foundation/install_journal.h"
#include "foundation/removal.h"
#include "foundation/whole_files.h"
#include "install/kept_entries.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"

namespace {

// A fresh scratch parent with an install folder "Kestrano\" in it.
int placesMade = 0;
struct Place {
    std::wstring parent = MakeScratchDir(L"journal" + std::to_wstring(++placesMade));
    std::wstring install = parent + L"\\Kestrano\\";
};

void Write(const std::wstring& path, const std::string& text) {
    size_t slash = path.find_last_of(L'\\');
    for (size_t at = path.find(L'\\', 3); at != std::wstring::npos && at <= slash; at = path.find(L'\\', at + 1))
        CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(WriteText(path, text)) << WideToUtf8(path);
}

void WriteLong(const std::wstring& path, const std::string& text) {
    const std::wstring full = LongFormOf(path);
    for (size_t at = full.find(L'\\', 7); at != std::wstring::npos; at = full.find(L'\\', at + 1))
        CreateDirectoryW(full.substr(0, at).c_str(), nullptr);
    ASSERT_TRUE(WriteText(full, text)) << WideToUtf8(path);
}

std::string TextLong(const std::wstring& path) {
    std::vector<std::string> lines = ReadLines(LongFormOf(path));
    return lines.empty() ? std::string() : lines.front();
}

// A journal as the setup program writes one: replaced in one rename, with the
// administrators-only descriptor.
void WriteJournal(const Place& place, const std::string& text) {
    std::vector<BYTE> descriptor;
    ASSERT_TRUE(BuildAdminOnlyFileDescriptor(descriptor));
    ASSERT_TRUE(ReplaceWholeFile(JournalPathFor(place.install), text, descriptor.data()));
}

// The journal text of this place's folder with the lines after its folder line.
std::string JournalText(const Place& place, const std::string& rest) {
    return "Kestrano setup journal 1\nfolder=" + WideToUtf8(place.install) + "\n" + rest;
}

// The log's messages, one a line, for a failure's description.
std::string LogText(ScopedTestLog& log) {
    std::string text;
    for (const std::string& message : log.Messages()) text += message + "\n";
    return text;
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

// A failure in the same run puts the earlier installation back at once. A
// file another program holds with sharing that allows reading only cannot be
// renamed: it is copied aside, and the put-back cannot replace it either
// while it is held. The rollback stops there, deleting nothing more; the next
// run, once the file is released, finishes it: every earlier file is back.
TEST(InstallJournal, FailureInTheSameRunPutsTheEarlierFilesBack) {
    Place place;
    PlaceEarlier(place);
    const std::wstring held = place.install + L"1.26.0.700\\res\\data.txt";
    UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    CEarlierInstallation earlier(place.install);
    ASSERT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"}));
    EXPECT_EQ(Text(KeptFolderFor(place.install) + L"1.26.0.700\\res\\data.txt"), "earlier data") << "copied aside";
    Write(place.install + L"Launch.exe", "new launcher");
    Write(place.install + L"1.27.0.786\\added.txt", "new");
    EXPECT_FALSE(earlier.PutBack()) << "the held file cannot be put back yet";
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
    EXPECT_FALSE(FolderExists(place.install + L"1.27.0.786"));
    EXPECT_TRUE(FileExists(JournalPathFor(place.install)));
    InstallJournal journal;
    ASSERT_EQ(ReadInstallJournal(place.install, journal), JournalRead::Read);
    EXPECT_EQ(journal.stage, JournalStage::PuttingBack);

    file.Reset();
    // A run that finds "putting back" deletes nothing: the earlier launcher,
    // already back, stays.
    ScopedTestLog log(L"journal-put-back");
    EXPECT_TRUE(FinishInterruptedInstallation(place.install));
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
    EXPECT_EQ(Text(held), "earlier data");
    EXPECT_EQ(Text(place.install + L"notes.txt"), "the user's");
    EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
    EXPECT_FALSE(FolderExists(KeptFolderFor(place.install)));
    EXPECT_TRUE(HasMessage(log.Messages(), "restored the earlier installation in " + WideToUtf8(place.install)));
}

// A rollback cut short at any point and run again puts every earlier file
// back and deletes none of them: the journal, the kept folder and the install
// folder as a run ended by force (or a power cut) leaves them.
TEST(InstallJournal, RollbackCutShortAndRunAgainLosesNothing) {
    struct Case {
        const char* what;
        const char* stage;
        bool launcherBack;      // the earlier launcher already moved back
        bool newFilesThere;     // what the failed installation unpacked is still there
        bool copyCutShort;      // a copy of data.txt left half-written under its temporary name
        bool folderGone;        // the install folder itself is missing
    };
    const Case cases[] = {
        {"ended while unpacking", "unpacking", false, true, false, false},
        {"ended while deleting the new files", "unpacking", false, false, false, false},
        {"ended during the put-back", "putting-back", true, false, false, false},
        {"ended during the put-back, the install folder gone", "putting-back", false, false, false, true},
        {"ended while copying aside: the original wins", "keeping-aside", true, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        const std::wstring kept = KeptFolderFor(place.install);
        Write(place.install + L"notes.txt", "the user's");
        Write(kept + L"1.26.0.700\\res\\data.txt", "earlier data");
        if (c.launcherBack)
            Write(place.install + L"Launch.exe", "earlier launcher");
        else
            Write(kept + L"Launch.exe", "earlier launcher");
        if (c.newFilesThere) Write(place.install + L"1.27.0.786\\added.txt", "new");
        if (c.copyCutShort) {
            // The original is still in place; the copy under its final name
            // never came to be.
            Write(place.install + L"1.26.0.700\\res\\data.txt", "earlier data");
            DeleteFileAt((kept + L"1.26.0.700\\res\\data.txt"));
            Write(kept + L"1.26.0.700\\res\\data.txt.KestranoSetup-copy", "earl");
        }
        if (c.folderGone) RemoveFolderAt(place.install, kRemoveFilesAndFolders);
        WriteJournal(place, JournalText(place, std::string("stage=") + c.stage +
                                                   "\nkept=Launch.exe\nkept=1.26.0.700\nstayed=notes.txt\n"));
        EXPECT_TRUE(FinishInterruptedInstallation(place.install));
        EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
        EXPECT_EQ(ReadBytes(place.install + L"1.26.0.700\\res\\data.txt"),
                  std::vector<uint8_t>({'e', 'a', 'r', 'l', 'i', 'e', 'r', ' ', 'd', 'a', 't', 'a'}));
        if (!c.folderGone) {
            EXPECT_EQ(Text(place.install + L"notes.txt"), "the user's");
        }
        EXPECT_FALSE(FolderExists(place.install + L"1.27.0.786"));
        EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
        EXPECT_FALSE(FolderExists(kept));
    }
}

// An entry that can be neither moved nor copied aside (held without any
// sharing) stays in place: the journal does not name it as kept, and the
// rollback never deletes it.
TEST(InstallJournal, EntryThatCouldNotMoveIsNeverDeleted) {
    Place place;
    PlaceEarlier(place);
    const std::wstring held = place.install + L"1.26.0.700\\res\\data.txt";
    UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    {
        CEarlierInstallation earlier(place.install);
        ASSERT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"}));
        InstallJournal journal;
        ASSERT_EQ(ReadInstallJournal(place.install, journal), JournalRead::Read);
        EXPECT_EQ(journal.leftPaths, std::vector<std::wstring>({L"1.26.0.700\\res\\data.txt"}));
        Write(place.install + L"Launch.exe", "new launcher");
    }  // ended here, as by force
    file.Reset();
    EXPECT_TRUE(FinishInterruptedInstallation(place.install));
    EXPECT_EQ(Text(held), "earlier data");
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
    EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
}

// An install folder of 200 characters whose earlier files lie so deep that
// their kept paths pass 260 characters: kept aside and put back whole.
TEST(InstallJournal, DeepEarlierFilesOfALongInstallFolderComeBack) {
    const std::wstring parent = MakeScratchDir(L"journal-long");
    ASSERT_LT(parent.size(), 180u);
    const std::wstring install = parent + L"\\" + std::wstring(200 - parent.size() - 2, L'k') + L"\\";
    ASSERT_EQ(install.size(), 200u);
    const std::wstring deep = L"1.26.0.700\\" + std::wstring(20, L'd') + L"\\" + std::wstring(20, L'e') + L"\\f.txt";
    ASSERT_GT(KeptFolderFor(install).size() + deep.size(), 260u);
    WriteLong(install + deep, "deep earlier");
    WriteLong(install + L"Launch.exe", "earlier launcher");
    CEarlierInstallation earlier(install);
    ASSERT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"}));
    EXPECT_EQ(TextLong(KeptFolderFor(install) + deep), "deep earlier");
    WriteLong(install + L"Launch.exe", "new launcher");
    EXPECT_TRUE(earlier.PutBack());
    EXPECT_EQ(TextLong(install + deep), "deep earlier");
    EXPECT_EQ(TextLong(install + L"Launch.exe"), "earlier launcher");
    EXPECT_FALSE(FolderExists(KeptFolderFor(install)));
}

// A journal that cannot be read is never acted on and never a reason to
// delete: the earlier installation and the kept folder stay as they are, and
// no installation goes on in that folder.
TEST(InstallJournal, UnreadableJournalIsRefusedAndNothingDeleted) {
    struct Case {
        const char* what;
        std::string (*text)(const Place&);
    };
    const Case cases[] = {
        {"over 64 KiB",
         [](const Place& place) {
             std::string text = "Kestrano setup journal 1\nfolder=" + WideToUtf8(place.install) +
                                "\nstage=unpacking\nkept=Launch.exe\n";
             while (text.size() <= 64 * 1024) text += "stayed=" + std::string(100, 'x') + "\n";
             return text;
         }},
        {"no stage line", [](const Place& place) { return JournalText(place, "kept=Launch.exe\n"); }},
        {"no header", [](const Place&) { return std::string("stage=unpacking\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        PlaceEarlier(place);
        Write(KeptFolderFor(place.install) + L"1.26.0.700\\kept.txt", "kept earlier");
        WriteJournal(place, c.text(place));
        InstallJournal journal;
        EXPECT_EQ(ReadInstallJournal(place.install, journal), JournalRead::Unreadable);
        EXPECT_FALSE(FinishInterruptedInstallation(place.install));
        CEarlierInstallation earlier(place.install);
        EXPECT_FALSE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"}));
        EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
        EXPECT_EQ(Text(place.install + L"1.26.0.700\\res\\data.txt"), "earlier data");
        EXPECT_EQ(Text(KeptFolderFor(place.install) + L"1.26.0.700\\kept.txt"), "kept earlier");
        EXPECT_TRUE(FileExists(JournalPathFor(place.install)));
    }
}

// The journal names its folder as the run that wrote it was given it; a run
// given another spelling of the same folder reads it all the same.
TEST(InstallJournal, SameFolderSpelledOtherwiseIsRead) {
    Place place;
    PlaceEarlier(place);
    const std::wstring otherSpelling = place.parent + L"\\\\.\\Kestrano\\";
    {
        CEarlierInstallation earlier(otherSpelling);
        ASSERT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"}));
        Write(place.install + L"Launch.exe", "new launcher");
    }
    InstallJournal journal;
    EXPECT_EQ(ReadInstallJournal(place.install, journal), JournalRead::Read);
    EXPECT_TRUE(FinishInterruptedInstallation(place.install));
    EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
    EXPECT_EQ(Text(place.install + L"1.26.0.700\\res\\data.txt"), "earlier data");
}

// The journal's bound holds for what is written: a journal the next run
// would refuse is not written, and nothing is moved.
TEST(InstallJournal, JournalOverTheBoundIsNotWritten) {
    Place place;
    InstallJournal journal;
    journal.installFolder = place.install;
    journal.stage = JournalStage::Unpacking;
    for (int i = 0; i < 1000; ++i) journal.stayedNames.push_back(std::wstring(100, L'n') + std::to_wstring(i));
    EXPECT_FALSE(WriteInstallJournal(journal));
    EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
    journal.stayedNames = {std::wstring(1, wchar_t(0xD800)) + L"lone"};  // no UTF-8 form
    EXPECT_FALSE(WriteInstallJournal(journal));
    EXPECT_FALSE(FileExists(JournalPathFor(place.install)));
}

// What earlier runs or others left beside the install folder never blocks an
// installation: a folder or a link at the journal's temporary name, a kept
// folder that is a link; links go as links, what they lead to stays.
TEST(InstallJournal, LeftoversBesideTheFolderNeverBlock) {
    struct Case {
        const char* what;
        bool temporaryIsLink;
        bool temporaryIsFolder;
        bool keptIsLink;
    };
    const Case cases[] = {
        {"a folder at the journal's temporary name", false, true, false},
        {"a link at the journal's temporary name", true, false, false},
        {"a kept folder that is a link", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        PlaceEarlier(place);
        Write(place.parent + L"\\outside\\precious.txt", "outside");
        const std::wstring temporary = JournalPathFor(place.install) + L".new";
        if (c.temporaryIsFolder) Write(temporary + L"\\inside.txt", "left");
        if (c.temporaryIsLink) {
            ASSERT_TRUE(MakeFolderLink(temporary, place.parent + L"\\outside"));
        }
        if (c.keptIsLink) {
            const std::wstring kept = KeptFolderFor(place.install);
            ASSERT_TRUE(MakeFolderLink(kept.substr(0, kept.size() - 1), place.parent + L"\\outside"));
        }
        ScopedTestLog log(L"journal-leftovers");
        CEarlierInstallation earlier(place.install);
        const bool keptAside = earlier.KeepAside({L"Launch.exe", L"1.26.0.700"});
        if (c.keptIsLink && !keptAside && IsLinkAttributes(GetFileAttributesW(KeptFolderFor(place.install).substr(0, KeptFolderFor(place.install).size() - 1).c_str()))) {
            // Wine cannot remove a link by its name: the kept folder's name
            // stays taken, and nothing is installed; what it leads to and the
            // earlier installation are untouched.
            EXPECT_EQ(Text(place.parent + L"\\outside\\precious.txt"), "outside");
            EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
            continue;
        }
        ASSERT_TRUE(keptAside) << LogText(log);
        Write(place.install + L"Launch.exe", "new launcher");
        EXPECT_TRUE(earlier.PutBack()) << LogText(log);
        EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
        EXPECT_EQ(Text(place.parent + L"\\outside\\precious.txt"), "outside");
    }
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
        WriteJournal(place, JournalText(place, c.names));
        InstallJournal journal;
        EXPECT_EQ(ReadInstallJournal(place.install, journal), JournalRead::Unreadable);
        FinishInterruptedInstallation(place.install);
        EXPECT_EQ(Text(place.parent + L"\\outside\\precious.txt"), "outside");
        EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
        EXPECT_EQ(Text(place.install + L"notes.txt"), "the user's");
    }
    // A journal of another folder is not this folder's.
    Place place;
    PlaceEarlier(place);
    WriteJournal(place, "Kestrano setup journal 1\nfolder=" + WideToUtf8(place.parent) + "\\Other\\\nstage=unpacking\n");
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
        ScopedTestLog log(L"journal-link");
        CEarlierInstallation earlier(place.install);
        ASSERT_TRUE(earlier.KeepAside({L"1.27.0.786"})) << LogText(log);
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

// An entry swapped for a link after the install folder was listed is never
// followed: keeping aside, putting back and removing what was unpacked act on
// the link itself (or leave it), and what it leads to stays as it was.
TEST(InstallJournal, EntrySwappedForALinkIsNeverFollowed) {
    struct Case {
        const char* what;
        bool linkInKept;  // the link stands in the kept folder, not in the install folder
        std::function<void(const CheckedFolder& install, const CheckedFolder& kept)> act;
    };
    const Case cases[] = {
        {"keep aside", false,
         [](const CheckedFolder& install, const CheckedFolder& kept) {
             std::vector<std::wstring> left;
             MoveEntryAside(install, kept, L"swapped", L"swapped", left);
         }},
        {"put back over it", false,
         [](const CheckedFolder& install, const CheckedFolder& kept) { MoveEntryBack(kept, install, L"swapped", true); }},
        {"put back from it", true,
         [](const CheckedFolder& install, const CheckedFolder& kept) { MoveEntryBack(kept, install, L"swapped", true); }},
        {"remove what was unpacked", false,
         [](const CheckedFolder& install, const CheckedFolder&) { RemoveUnpackedEntries(install, {}, {}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        const std::wstring outside = place.parent + L"\\outside";
        Write(outside + L"\\precious.txt", "outside");
        Write(outside + L"\\sub\\deep.txt", "deep");
        const std::wstring kept = KeptFolderFor(place.install);
        Write(place.install + L"Launch.exe", "earlier launcher");
        Write(kept + L"Launch.exe", "kept launcher");
        if (c.linkInKept) {
            ASSERT_TRUE(MakeFolderLink(kept + L"swapped", outside));
        } else {
            ASSERT_TRUE(MakeFolderLink(place.install + L"swapped", outside));
            Write(kept + L"swapped\\data.txt", "kept data");
        }
        const CheckedFolder installFolder = CheckedFolder::Open(place.install, kKeptFolderAccess);
        const CheckedFolder keptFolder = CheckedFolder::Open(kept, kKeptFolderAccess);
        ASSERT_TRUE(installFolder && keptFolder);
        c.act(installFolder, keptFolder);
        EXPECT_EQ(Text(outside + L"\\precious.txt"), "outside");
        EXPECT_EQ(Text(outside + L"\\sub\\deep.txt"), "deep");
        EXPECT_FALSE(FileExists(outside + L"\\data.txt"));
        EXPECT_FALSE(FileExists(outside + L"\\Launch.exe"));
    }
}

namespace {

// A file at path as a standard user could leave it for an administrator:
// an access list that lets everyone change it (set after the file is made:
// Wine applies its umask to the bits of a descriptor given at creation).
void PlantWritableByEveryone(const std::wstring& path, const std::string& text) {
    ASSERT_TRUE(WriteText(path, text)) << WideToUtf8(path);
    PSECURITY_DESCRIPTOR built = nullptr;
    ULONG size = 0;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;;FA;;;WD)", SDDL_REVISION_1, &built, &size));
    LocalMemory owned(built);
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(built, &present, &dacl, &defaulted));
    ASSERT_EQ(SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                    nullptr, nullptr, dacl, nullptr),
              static_cast<DWORD>(ERROR_SUCCESS));
}

// A named pipe no one has opened yet: opening its name (as a folder line
// naming it would be opened) connects to it, which this sees.
class PipeProbe {
public:
    PipeProbe()
        : name_(L"\\\\.\\pipe\\kestrano-journal-probe-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(++made_)),
          event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)),
          pipe_(CreateNamedPipeW(name_.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1, 512, 512,
                                 0, nullptr)) {
        overlapped_.hEvent = event_.Get();
        if (pipe_ && !ConnectNamedPipe(pipe_.Get(), &overlapped_) && GetLastError() == ERROR_PIPE_CONNECTED)
            SetEvent(event_.Get());
    }
    bool Ready() const { return pipe_.Valid() && event_.Valid(); }
    const std::wstring& Name() const { return name_; }
    // True once something opened the pipe's name.
    bool Opened() const { return WaitForSingleObject(event_.Get(), 0) == WAIT_OBJECT_0; }

private:
    static int made_;
    std::wstring name_;
    UniqueHandle event_;
    UniqueHandle pipe_;
    OVERLAPPED overlapped_{};
};
int PipeProbe::made_ = 0;

}  // namespace

// What no run of ours wrote for this folder is never acted on, and never
// blocks: a journal naming another folder, a network or device name (never
// opened: the system account would authenticate to that server), a journal
// everyone may change, one with a second name, a folder at its name. It goes,
// through the handle of the folder that holds it, and the installation goes
// on; the earlier installation and what is kept aside stay as they were.
TEST(InstallJournal, JournalNotTrustedIsRemovedAndTheInstallationGoesOn) {
    PipeProbe probe;
    ASSERT_TRUE(probe.Ready());
    enum class Planted { AdministratorsJournal, WritableByEveryone, SecondName, Folder };
    struct Case {
        const char* what;
        Planted planted;
        std::function<std::wstring(const Place&)> folderLine;  // empty: the install folder
        const char* why;  // the reason the log gives
    };
    const std::string rest = "stage=putting-back\nkept=Launch.exe\nstayed=notes.txt\n";
    const Case cases[] = {
        {"a journal of another folder", Planted::AdministratorsJournal,
         [](const Place& place) { return place.parent + L"\\Other\\"; }, "it names another folder"},
        {"a network folder", Planted::AdministratorsJournal,
         [](const Place&) { return std::wstring(L"\\\\kestrano-journal-server\\share\\Kestrano\\"); },
         "it names no folder on a drive"},
        {"a network folder in the long form", Planted::AdministratorsJournal,
         [](const Place&) { return std::wstring(L"\\\\?\\UNC\\kestrano-journal-server\\share\\Kestrano\\"); },
         "it names no folder on a drive"},
        {"a device", Planted::AdministratorsJournal, [&](const Place&) { return probe.Name() + L"\\"; },
         "it names no folder on a drive"},
        {"a relative folder", Planted::AdministratorsJournal, [](const Place&) { return std::wstring(L"Kestrano\\"); },
         "it names no folder on a drive"},
        {"writable by everyone", Planted::WritableByEveryone, nullptr, "not a plain file"},
        {"a second name of another file", Planted::SecondName, nullptr, "not a plain file"},
        {"a folder", Planted::Folder, nullptr, "not a plain file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place place;
        PlaceEarlier(place);
        Write(KeptFolderFor(place.install) + L"Launch.exe", "planted");
        const std::wstring journalPath = JournalPathFor(place.install);
        const std::wstring folder = c.folderLine ? c.folderLine(place) : place.install;
        const std::string text = "Kestrano setup journal 1\nfolder=" + WideToUtf8(folder) + "\n" + rest;
        switch (c.planted) {
            case Planted::AdministratorsJournal: WriteJournal(place, text); break;
            case Planted::WritableByEveryone: PlantWritableByEveryone(journalPath, text); break;
            case Planted::SecondName:
                Write(place.parent + L"\\outside\\journal", text);
                ASSERT_TRUE(CreateHardLinkW(journalPath.c_str(), (place.parent + L"\\outside\\journal").c_str(), nullptr));
                break;
            case Planted::Folder: Write(journalPath + L"\\inside.txt", "left"); break;
        }
        ScopedTestLog log(L"journal-not-trusted");
        InstallJournal journal;
        EXPECT_EQ(ReadInstallJournal(place.install, journal), JournalRead::NotTrusted);
        EXPECT_TRUE(FinishInterruptedInstallation(place.install)) << LogText(log);
        EXPECT_FALSE(FileExists(journalPath) || FolderExists(journalPath)) << "still at the journal's name";
        EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher") << "the journal was acted on";
        EXPECT_EQ(Text(KeptFolderFor(place.install) + L"Launch.exe"), "planted");
        if (c.planted == Planted::SecondName) {
            EXPECT_EQ(Text(place.parent + L"\\outside\\journal"), "Kestrano setup journal 1") << "its other name went";
        }
        // The next installation proceeds.
        CEarlierInstallation earlier(place.install);
        EXPECT_TRUE(earlier.KeepAside({L"Launch.exe", L"1.26.0.700"})) << LogText(log);
        EXPECT_TRUE(earlier.PutBack());
        EXPECT_EQ(Text(place.install + L"Launch.exe"), "earlier launcher");
        const std::vector<std::string> messages = log.Messages();
        EXPECT_TRUE(HasMessageStartingWith(messages, "the journal " + WideToUtf8(journalPath) + " is not trusted (" +
                                                         c.why))
            << LogText(log);
        EXPECT_TRUE(HasMessage(messages, "removed " + WideToUtf8(journalPath) +
                                             ", which no installation of this folder wrote; nothing in it was acted on"));
    }
    EXPECT_FALSE(probe.Opened()) << "the device a journal named was opened";
    // The probe sees an opening of its name.
    UniqueHandle opened(CreateFileW(probe.Name().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(probe.Opened());
}
