// Unpacking 7z archives made by the tests' fixture script: progress numbers,
// names, attributes, damaged archives, files that cannot be written.
#include <gtest/gtest.h>

#include <filesystem>

#include "entry_names.h"
#include "folder_links.h"
#include "foundation/handles.h"
#include "foundation/lock.h"
#include "payload/folders.h"
#include "payload/payload.h"
#include "payload/payload_entries.h"
#include "progress_recorder.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"
#include "unpack_run.h"
#include "install/unzip_progress.h"

namespace {

std::wstring Fixture(const wchar_t* name) {
    return HostPathFromEnvironment("KESTRANO_FIXTURES_DIR") + L"\\" + name;
}

class UnzipTest : public ::testing::Test {
protected:
    void SetUp() override { dest_ = MakeScratchDir(L"unzip"); }
    std::wstring dest_;
};

// Every file below expected is below actual with the same bytes.
void ExpectSameFiles(const std::wstring& expected, const std::wstring& actual) {
    size_t compared = 0;
    for (const auto& item : std::filesystem::recursive_directory_iterator(std::filesystem::path(expected))) {
        if (!item.is_regular_file()) continue;
        std::wstring relative = item.path().lexically_relative(std::filesystem::path(expected)).wstring();
        std::vector<uint8_t> bytes = ReadBytes(actual + L"\\" + relative);
        EXPECT_TRUE(bytes == ReadBytes(item.path().wstring())) << WideToUtf8(relative) << ": " << bytes.size() << " bytes";
        ++compared;
    }
    EXPECT_GT(compared, 0u) << WideToUtf8(expected);
}

size_t CountMessagesStartingWith(const std::vector<std::string>& messages, const std::string& prefix) {
    size_t count = 0;
    for (const std::string& message : messages) count += message.rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

// The entries the progress handler was called with, the entry counts that
// came with them, and on which thread.
struct ProgressCalls {
    std::vector<UINT32> entries;
    std::vector<UINT32> counts;
    std::vector<DWORD> threads;
    static void Record(void* user, UINT32 entry, UINT32 count) {
        auto* calls = static_cast<ProgressCalls*>(user);
        calls->entries.push_back(entry);
        calls->counts.push_back(count);
        calls->threads.push_back(GetCurrentThreadId());
    }
};

// The lines given to a log handler; the unpacking's threads may hand them over at once.
struct LogLines {
    CLockCS lock;
    std::vector<std::string> lines;
    static void Record(void* user, const wchar_t* line) {
        auto* log = static_cast<LogLines*>(user);
        CAutoLock hold(&log->lock);
        log->lines.push_back(WideToUtf8(line));
    }
};

}  // namespace

TEST(UnzipProgress, PercentOfEntries) {
    struct Case {
        UINT32 index, count;
        int percent;
    } cases[] = {{0, 200, 0}, {25, 200, 10}, {26, 200, 11}, {199, 200, 89}, {0, 1, 0}, {1, 2, 45}, {0, 2, 0}};
    for (const Case& c : cases) EXPECT_EQ(UnzipProgressPercent(c.index, c.count), c.percent) << c.index << "/" << c.count;
}

TEST_F(UnzipTest, ProgressPostedForEntriesAboveTenPercent) {
    struct Case {
        const wchar_t* archive;
        std::vector<int> firstPosted;
        int lastPosted;
        size_t postedCount;
    } cases[] = {
        {L"entries-200.7z", {11, 11, 12}, 89, 174},  // entries 26 to 199
        {L"entries-2.7z", {45}, 45, 1},
        {L"entries-1.7z", {}, -1, 0},
    };
    for (const Case& c : cases) {
        ProgressRecorder recorder;
        UnzipProgressHandler handler{WindowedUnzipProgress, nullptr};
        ASSERT_TRUE(Unzip7z(Fixture(c.archive).c_str(), dest_.c_str(), &handler)) << WideToUtf8(c.archive);
        std::vector<int> posted = recorder.Drain();
        EXPECT_EQ(posted.size(), c.postedCount) << WideToUtf8(c.archive);
        for (size_t i = 0; i < c.firstPosted.size() && i < posted.size(); ++i) EXPECT_EQ(posted[i], c.firstPosted[i]);
        if (!posted.empty()) {
            EXPECT_EQ(posted.back(), c.lastPosted);
        }
        for (size_t i = 1; i < posted.size(); ++i) EXPECT_LE(posted[i - 1], posted[i]);
    }
    // Each archive's own entry count comes with its progress, whatever was unpacked before.
    ProgressCalls calls;
    UnzipProgressHandler recording{ProgressCalls::Record, &calls};
    ASSERT_TRUE(Unzip7z(Fixture(L"entries-1.7z").c_str(), dest_.c_str(), &recording));
    EXPECT_EQ(calls.counts, std::vector<UINT32>({1}));
}

TEST_F(UnzipTest, NoHandlerMeansNoProgress) {
    ProgressRecorder recorder;
    ASSERT_TRUE(Unzip7z(Fixture(L"entries-200.7z").c_str(), dest_.c_str(), nullptr));
    UnzipProgressHandler noCallback{nullptr, nullptr};
    ASSERT_TRUE(Unzip7z(Fixture(L"entries-200.7z").c_str(), dest_.c_str(), &noCallback));
    EXPECT_TRUE(recorder.Drain().empty());
    EXPECT_TRUE(FileExists(dest_ + L"\\file199.txt"));
}

TEST_F(UnzipTest, FoldersFromForwardSlashesEmptyFilesAndAttributes) {
    ScopedTestLog log(L"unzip-log");
    ASSERT_TRUE(Unzip7z(Fixture(L"nested.7z").c_str(), dest_.c_str(), nullptr));
    EXPECT_TRUE(FolderExists(dest_ + L"\\1.27.0.786\\html\\css"));
    EXPECT_EQ(ReadBytes(dest_ + L"\\1.27.0.786\\html\\css\\site.css"),
              std::vector<uint8_t>({'1', '.', '2', '7', '.', '0', '.', '7', '8', '6', '/', 'h', 't', 'm', 'l', '/', 'c', 's',
                                    's', '/', 's', 'i', 't', 'e', '.', 'c', 's', 's', '\n'}));
    std::wstring empty = dest_ + L"\\1.27.0.786\\res\\empty.dat";
    EXPECT_TRUE(FileExists(empty));
    EXPECT_TRUE(ReadBytes(empty).empty());
    DWORD readOnly = GetFileAttributesW((dest_ + L"\\1.27.0.786\\res\\readonly.dat").c_str());
    EXPECT_TRUE(readOnly & FILE_ATTRIBUTE_READONLY);
    DWORD writable = GetFileAttributesW((dest_ + L"\\Launch.txt").c_str());
    EXPECT_FALSE(writable & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(ReadBytes(dest_ + L"\\1.27.0.786\\res\\big.bin").size(), 300000u);

    std::vector<std::string> messages = log.Messages();
    std::string launch = WideToUtf8(dest_ + L"\\Launch.txt");
    EXPECT_TRUE(HasMessage(messages, launch + " " + WideToUtf8(dest_)));
}

// An update unpacks over the files of the installation it replaces: files
// left read-only, hidden or system are rewritten all the same, and then carry
// the archive's attributes. (Root ignores the read-only bit, so the read-only
// case shows only when the tests run as an ordinary user.)
TEST_F(UnzipTest, RewritesReadOnlyHiddenAndSystemFiles) {
    ASSERT_TRUE(Unzip7z(Fixture(L"nested.7z").c_str(), dest_.c_str(), nullptr));
    struct Case {
        const wchar_t* file;
        DWORD attributes;
        bool readOnlyInArchive;
    };
    const Case cases[] = {
        {L"\\Launch.txt", FILE_ATTRIBUTE_READONLY, false},
        {L"\\1.27.0.786\\html\\css\\site.css", FILE_ATTRIBUTE_HIDDEN, false},
        {L"\\1.27.0.786\\html\\index.html", FILE_ATTRIBUTE_SYSTEM, false},
        {L"\\1.27.0.786\\res\\empty.dat", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM, false},
        {L"\\1.27.0.786\\res\\readonly.dat", FILE_ATTRIBUTE_READONLY, true},
    };
    std::vector<std::vector<uint8_t>> packed;
    for (const Case& c : cases) {
        std::wstring path = dest_ + c.file;
        packed.push_back(ReadBytes(path));
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        ASSERT_TRUE(WriteText(path, "changed by the user"));
        ASSERT_TRUE(SetFileAttributesW(path.c_str(), c.attributes));
    }

    EXPECT_TRUE(Unzip7z(Fixture(L"nested.7z").c_str(), dest_.c_str(), nullptr));
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::wstring path = dest_ + cases[i].file;
        SCOPED_TRACE(WideToUtf8(path));
        EXPECT_EQ(ReadBytes(path), packed[i]);
        DWORD attributes = GetFileAttributesW(path.c_str());
        EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, cases[i].readOnlyInArchive);
        EXPECT_EQ(attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    }
}

// The updater's per-user install folder keeps its user's security, so the
// user's own programs can plant a link or a second name of another file at a
// name the archive writes. Nothing is written through it: the folders and
// files outside stay as they were, the planted entry stays what it was, and
// the unpacking fails with a log line naming it.
TEST_F(UnzipTest, PlantedLinksAndSecondNamesAreNotWrittenThrough) {
    enum class Plant { FolderLink, FileLink, SecondName };
    const std::string folderRefused = "payload folder refused, it is a link or not where it should be: ";
    const std::string fileRefused = "fssNewFile.good() Error, szFileAbsFullName = ";
    const struct {
        Plant plant;
        const wchar_t* name;  // where the archive writes, below the install folder
        const std::string& logLine;
    } cases[] = {
        {Plant::FolderLink, L"1.27.0.786", folderRefused},
        {Plant::FolderLink, L"1.27.0.786\\html", folderRefused},
        {Plant::FileLink, L"Launch.txt", fileRefused},
        {Plant::FileLink, L"1.27.0.786\\html\\index.html", fileRefused},
        {Plant::SecondName, L"Launch.txt", fileRefused},
        {Plant::SecondName, L"1.27.0.786\\res\\big.bin", fileRefused},
    };
    for (const auto& c : cases) {
        const std::wstring scratch = MakeScratchDir(L"planted-" + std::to_wstring(&c - cases));
        const std::wstring dest = scratch + L"\\install", outside = scratch + L"\\outside";
        const std::wstring victim = outside + L"\\victim.txt", planted = dest + L"\\" + c.name;
        SCOPED_TRACE(WideToUtf8(c.name));
        // The folders above the planted entry, as an earlier installation left them.
        for (size_t slash = planted.find(L'\\', dest.size()); slash != std::wstring::npos;
             slash = planted.find(L'\\', slash + 1))
            CreateDirectoryW(planted.substr(0, slash).c_str(), nullptr);
        CreateDirectoryW(outside.c_str(), nullptr);
        ASSERT_TRUE(WriteText(victim, "not the installation's"));
        if (c.plant == Plant::FolderLink) {
            ASSERT_TRUE(MakeFolderLink(planted, outside));
        } else if (c.plant == Plant::FileLink) {
            ASSERT_TRUE(MakeFileLink(planted, victim));
        } else {
            ASSERT_TRUE(CreateHardLinkW(planted.c_str(), victim.c_str(), nullptr));
        }

        ScopedTestLog log(L"planted-log");
        EXPECT_FALSE(Unzip7z(Fixture(L"nested.7z").c_str(), dest.c_str(), nullptr));
        EXPECT_TRUE(HasMessage(log.Messages(), c.logLine + WideToUtf8(planted)));
        // Outside: the one file, with its bytes, and nothing made beside it.
        std::vector<std::wstring> found;
        for (const auto& item : std::filesystem::recursive_directory_iterator(std::filesystem::path(outside)))
            found.push_back(item.path().filename().wstring());
        EXPECT_EQ(found, std::vector<std::wstring>{L"victim.txt"});
        EXPECT_EQ(ReadBytes(victim), std::vector<uint8_t>({'n', 'o', 't', ' ', 't', 'h', 'e', ' ', 'i', 'n', 's', 't', 'a', 'l',
                                                           'l', 'a', 't', 'i', 'o', 'n', '\'', 's'}));
        EXPECT_FALSE(GetFileAttributesW(victim.c_str()) & FILE_ATTRIBUTE_READONLY);
        // The planted entry is still there, still leading to the same place.
        EXPECT_NE(GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES);
        if (c.plant == Plant::FolderLink) {
            EXPECT_TRUE(GetFileAttributesW(planted.c_str()) & FILE_ATTRIBUTE_REPARSE_POINT);
            EXPECT_TRUE(RemoveFolderLink(planted));
        } else {
            EXPECT_EQ(ReadBytes(planted), ReadBytes(victim));
            if (c.plant == Plant::FileLink) {
                EXPECT_TRUE(RemoveFileLink(planted));
            }
        }
    }
}

// The setup program unpacks straight from its mapped resource: bytes in
// memory give what the same archive's file gives, and damaged bytes fail the
// same way.
TEST_F(UnzipTest, ArchiveInMemoryUnpacksAsItsFileDoes) {
    const std::vector<uint8_t> bytes = ReadBytes(Fixture(L"nested.7z"));
    ASSERT_FALSE(bytes.empty());
    ASSERT_TRUE(Unzip7zFrom(ArchiveSource::Memory(bytes.data(), bytes.size()), dest_.c_str(), nullptr));
    const std::wstring fromFile = MakeScratchDir(L"unzip-from-file");
    ASSERT_TRUE(Unzip7z(Fixture(L"nested.7z").c_str(), fromFile.c_str(), nullptr));
    for (const wchar_t* file : {L"\\Launch.txt", L"\\1.27.0.786\\html\\css\\site.css", L"\\1.27.0.786\\res\\empty.dat",
                                L"\\1.27.0.786\\res\\big.bin", L"\\1.27.0.786\\res\\readonly.dat"}) {
        SCOPED_TRACE(WideToUtf8(file));
        EXPECT_TRUE(FileExists(dest_ + file));
        EXPECT_EQ(ReadBytes(dest_ + file), ReadBytes(fromFile + file));
    }
    std::vector<std::wstring> files, folders, filesFromFile, foldersFromFile;
    ASSERT_TRUE(ReadPayloadEntryNames(ArchiveSource::Memory(bytes.data(), bytes.size()), files, folders));
    ASSERT_TRUE(ReadPayloadEntryNames(ArchiveSource::File(Fixture(L"nested.7z").c_str()), filesFromFile, foldersFromFile));
    EXPECT_EQ(files, filesFromFile);
    EXPECT_EQ(folders, foldersFromFile);

    for (const wchar_t* damaged : {L"damaged-data.7z", L"damaged-header.7z", L"truncated.7z"}) {
        SCOPED_TRACE(WideToUtf8(damaged));
        const std::vector<uint8_t> damagedBytes = ReadBytes(Fixture(damaged));
        const std::wstring dest = MakeScratchDir(L"damaged-in-memory");
        EXPECT_FALSE(Unzip7zFrom(ArchiveSource::Memory(damagedBytes.data(), damagedBytes.size()), dest.c_str(), nullptr));
    }
    const uint8_t none = 0;
    EXPECT_FALSE(Unzip7zFrom(ArchiveSource::Memory(&none, 0), dest_.c_str(), nullptr)) << "no bytes at all";
}

TEST_F(UnzipTest, DamagedArchivesFail) {
    struct Case {
        const wchar_t* archive;
        const char* logPrefix;  // null: the archive cannot be opened, nothing is logged
    } cases[] = {
        {L"damaged-data.7z", "SzArEx_Extract Error, res = "},
        {L"damaged-header.7z", nullptr},
        {L"truncated.7z", nullptr},
    };
    for (const Case& c : cases) {
        std::wstring dest = MakeScratchDir(L"damaged");
        ScopedTestLog log(L"damaged-log");
        EXPECT_FALSE(Unzip7z(Fixture(c.archive).c_str(), dest.c_str(), nullptr)) << WideToUtf8(c.archive);
        std::vector<std::string> messages = log.Messages();
        if (c.logPrefix) {
            EXPECT_TRUE(HasMessageStartingWith(messages, c.logPrefix)) << WideToUtf8(c.archive);
        } else {
            EXPECT_EQ(messages.size(), 3u) << WideToUtf8(c.archive) << ": banners and header only";
        }
    }
}

TEST_F(UnzipTest, MissingPathsAndUnreadableArchive) {
    EXPECT_FALSE(Unzip7z(nullptr, dest_.c_str(), nullptr));
    EXPECT_FALSE(Unzip7z(Fixture(L"nested.7z").c_str(), nullptr, nullptr));
    EXPECT_FALSE(Unzip7z(Fixture(L"missing.7z").c_str(), dest_.c_str(), nullptr));
    EXPECT_FALSE(Unzip7z(Fixture(L"nested.7z").c_str(), (dest_ + L"\\missing").c_str(), nullptr));

    // An archive another program holds without read sharing.
    std::wstring copy = dest_ + L"\\locked.7z";
    ASSERT_TRUE(CopyFileW(Fixture(L"nested.7z").c_str(), copy.c_str(), FALSE));
    UniqueHandle lock(CreateFileW(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    ScopedTestLog log(L"locked-log");
    EXPECT_FALSE(Unzip7z(copy.c_str(), dest_.c_str(), nullptr));
    EXPECT_TRUE(HasMessage(log.Messages(), "InFile_OpenW fail szZipFile=" + WideToUtf8(copy)));
}

TEST_F(UnzipTest, OutputFileHeldOpenFails) {
    std::wstring held = dest_ + L"\\1.27.0.786\\html\\index.html";
    CreateDirectoryW((dest_ + L"\\1.27.0.786").c_str(), nullptr);
    CreateDirectoryW((dest_ + L"\\1.27.0.786\\html").c_str(), nullptr);
    UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(file);
    ScopedTestLog log(L"held-log");
    EXPECT_FALSE(Unzip7z(Fixture(L"nested.7z").c_str(), dest_.c_str(), nullptr));
    EXPECT_TRUE(HasMessage(log.Messages(), "fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(held)));
}

// With a log handler every line goes to it, from the calling thread and from
// the block threads alike, and none to the process log.
TEST_F(UnzipTest, LogHandlerTakesTheLinesInsteadOfTheProcessLog) {
    ScopedTestLog log(L"handler-log");
    LogLines lines;
    UnzipLogHandler handler{LogLines::Record, &lines};
    ASSERT_TRUE(Unzip7z(Fixture(L"nested.7z").c_str(), dest_.c_str(), nullptr, &handler));
    EXPECT_TRUE(HasMessage(lines.lines, WideToUtf8(dest_ + L"\\Launch.txt") + " " + WideToUtf8(dest_)));
    EXPECT_TRUE(HasMessage(lines.lines, WideToUtf8(dest_ + L"\\1.27.0.786\\res\\empty.dat") + " " +
                                            WideToUtf8(dest_ + L"\\1.27.0.786\\res")));

    std::wstring held = dest_ + L"\\1.27.0.786\\html\\index.html";
    UniqueHandle file(CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    EXPECT_FALSE(Unzip7z(Fixture(L"nested.7z").c_str(), dest_.c_str(), nullptr, &handler));
    EXPECT_TRUE(HasMessage(lines.lines, "fssNewFile.good() Error, szFileAbsFullName = " + WideToUtf8(held)));

    std::wstring copy = dest_ + L"\\locked.7z";
    ASSERT_TRUE(CopyFileW(Fixture(L"nested.7z").c_str(), copy.c_str(), FALSE));
    UniqueHandle lock(CreateFileW(copy.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(lock);
    EXPECT_FALSE(Unzip7z(copy.c_str(), dest_.c_str(), nullptr, &handler));
    EXPECT_TRUE(HasMessage(lines.lines, "InFile_OpenW fail szZipFile=" + WideToUtf8(copy)));

    EXPECT_EQ(log.Messages().size(), 3u) << "banners and header only";
}

TEST_F(UnzipTest, EntriesThatLeaveTheFolderAreNotWritten) {
    const wchar_t* archives[] = {L"escape-dotdot.7z", L"escape-drive.7z", L"escape-dotdot-folder.7z"};
    for (const wchar_t* archive : archives) {
        std::wstring parent = MakeScratchDir(L"escape");
        std::wstring dest = parent + L"\\dest";
        CreateDirectoryW(dest.c_str(), nullptr);
        ScopedTestLog log(L"escape-log");
        EXPECT_FALSE(Unzip7z(Fixture(archive).c_str(), dest.c_str(), nullptr)) << WideToUtf8(archive);
        EXPECT_FALSE(FileExists(parent + L"\\evil.txt")) << WideToUtf8(archive);
        EXPECT_FALSE(FileExists(L"C:\\evil_.txt")) << WideToUtf8(archive);
        EXPECT_TRUE(HasMessageStartingWith(log.Messages(), "fssNewFile.good() Error, szFileAbsFullName = "))
            << WideToUtf8(archive);
    }
}

// Names Windows would not write as they stand: a device name (which would
// "succeed" into the device, with no file on disk), also as a folder, and a
// name ending in a dot (which Windows would write without it).
TEST_F(UnzipTest, DeviceNamesAndTrailingDotsAreNotWritten) {
    const struct {
        const wchar_t* archive;
        const char* refusedName;  // how the refused name ends
    } cases[] = {{L"device-name.7z", "nul.txt.txt"}, {L"device-folder.7z", "\\ev.txt"},
                 {L"trailing-dot.7z", "xx_evil.tx."}};
    for (const auto& c : cases) {
        std::wstring dest = MakeScratchDir(L"device-names");
        ScopedTestLog log(L"device-names-log");
        EXPECT_FALSE(Unzip7z(Fixture(c.archive).c_str(), dest.c_str(), nullptr)) << WideToUtf8(c.archive);
        const std::string prefix = "fssNewFile.good() Error, szFileAbsFullName = ";
        bool refused = false;
        for (const std::string& message : log.Messages()) {
            const std::string name = c.refusedName;
            refused |= message.rfind(prefix, 0) == 0 && message.size() >= name.size() &&
                       message.compare(message.size() - name.size(), name.size(), name) == 0;
        }
        EXPECT_TRUE(refused) << WideToUtf8(c.archive);
        EXPECT_FALSE(FileExists(dest + L"\\xx_evil.tx")) << WideToUtf8(c.archive);
    }
}

// Two entries that land on one file (here in two blocks, which two threads
// would write at once) make the archive fail as it is opened: nothing is written.
TEST_F(UnzipTest, TwoEntriesOfOneNameFailTheArchiveBeforeAnythingIsWritten) {
    EXPECT_FALSE(Unzip7z(Fixture(L"duplicate-names.7z").c_str(), dest_.c_str(), nullptr));
    for (const wchar_t* name : {L"aa_dup.txt", L"other.txt"}) EXPECT_FALSE(FileExists(dest_ + L"\\" + name));
}

TEST_F(UnzipTest, FilesAcrossWindowAndBlockBoundariesMatch7zz) {
    // Files of up to three windows, in three blocks; also packed with LZMA, which
    // is decoded a whole block at a time.
    const wchar_t* archives[] = {L"blocks-window.7z", L"blocks-lzma.7z"};
    for (const wchar_t* archive : archives) {
        std::wstring dest = MakeScratchDir(L"window");
        ASSERT_TRUE(Unzip7z(Fixture(archive).c_str(), dest.c_str(), nullptr)) << WideToUtf8(archive);
        ExpectSameFiles(Fixture(L"blocks-window-7zz"), dest);
    }
}

TEST_F(UnzipTest, BranchFilteredProgramsLargerThanTheWindowMatchTheirSource) {
    ASSERT_TRUE(Unzip7z(Fixture(L"bcj-window.7z").c_str(), dest_.c_str(), nullptr));
    ExpectSameFiles(Fixture(L"bcj-source"), dest_);
}

TEST_F(UnzipTest, EmptyFileBetweenTwoLargeOnes) {
    std::wstring empty = dest_ + L"\\empty.dat";
    ASSERT_TRUE(WriteText(empty, "left from an earlier installation"));
    ScopedTestLog log(L"between-log");
    ASSERT_TRUE(Unzip7z(Fixture(L"empty-between.7z").c_str(), dest_.c_str(), nullptr));
    ExpectSameFiles(Fixture(L"empty-between-source"), dest_);
    EXPECT_TRUE(FileExists(empty));
    EXPECT_TRUE(ReadBytes(empty).empty());
    EXPECT_TRUE(HasMessage(log.Messages(), WideToUtf8(empty) + " " + WideToUtf8(dest_)));
}

TEST_F(UnzipTest, DamagedBlockFailsAndStopsTheOtherThreads) {
    ScopedTestLog log(L"damaged-block-log");
    EXPECT_FALSE(Unzip7z(Fixture(L"damaged-block.7z").c_str(), dest_.c_str(), nullptr));
    std::vector<std::string> messages = log.Messages();
    EXPECT_EQ(CountMessagesStartingWith(messages, "SzArEx_Extract Error, res = "), 1u) << "only the failing block reports";
    EXPECT_FALSE(FileExists(dest_ + L"\\0-first.txt")) << "a file whose bytes failed is not left behind";
    EXPECT_FALSE(FileExists(dest_ + L"\\3-block.txt")) << "the last block is not started once a block failed";
    // A thread stopped in the middle of a file removes it: every file left is whole.
    for (const wchar_t* name : {L"1-block.txt", L"2-block.txt"}) {
        std::wstring path = dest_ + L"\\" + name;
        if (FileExists(path)) {
            EXPECT_EQ(ReadBytes(path).size(), 4u << 20) << WideToUtf8(name);
        }
    }
}

TEST_F(UnzipTest, ProgressOfSeveralBlocksInEntryOrderOnTheCallingThread) {
    ProgressCalls calls;
    UnzipProgressHandler handler{ProgressCalls::Record, &calls};
    ASSERT_TRUE(Unzip7z(Fixture(L"blocks-window.7z").c_str(), dest_.c_str(), &handler));
    EXPECT_EQ(calls.entries, std::vector<UINT32>({0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(calls.counts, std::vector<UINT32>(6, 6));
    for (DWORD thread : calls.threads) EXPECT_EQ(thread, GetCurrentThreadId());
}

// The first block goes first (it holds the first entries, which the progress
// waits for), the others most work first; equal work keeps the archive's order.
TEST(BlockOrder, FirstBlockThenMostWork) {
    struct Case {
        std::vector<UInt64> work;
        std::vector<UInt32> order;
    } cases[] = {
        {{}, {}},
        {{5}, {0}},
        {{1, 9}, {0, 1}},
        {{1, 9, 3}, {0, 1, 2}},
        {{1, 3, 9}, {0, 2, 1}},
        {{9, 3, 3, 8, 1}, {0, 3, 1, 2, 4}},
        {{494, 676, 316, 319, 635, 110}, {0, 1, 4, 3, 2, 5}},
    };
    for (const Case& c : cases) EXPECT_EQ(BlockDecodingOrder(c.work), c.order) << ::testing::PrintToString(c.work);
}

// Decoding follows the packed bytes: a block that packs twice as large takes
// about twice as long, whatever it unpacks to; every file adds to it.
TEST(BlockOrder, WorkFollowsPackedBytesAndFiles) {
    EXPECT_GT(EstimatedBlockWork(10u << 20, 50u << 20, 10), EstimatedBlockWork(5u << 20, 60u << 20, 10));
    EXPECT_GT(EstimatedBlockWork(3u << 20, 24u << 20, 667), EstimatedBlockWork(4u << 20, 50u << 20, 30));
    EXPECT_GT(EstimatedBlockWork(1, 1, 1), EstimatedBlockWork(1, 1, 0));
}

// One thread per core and block, as long as the windows of the largest blocks,
// one per thread, fit into the free memory; always at least one.
TEST(UnpackThreads, CoresBlocksAndMemory) {
    constexpr UInt64 kMiB = 1u << 20;
    struct Case {
        unsigned cores;
        std::vector<UInt64> blockMemory;
        UInt64 available;
        unsigned threads;
    } cases[] = {
        {2, {17 * kMiB, 17 * kMiB, 17 * kMiB}, 4096 * kMiB, 2},
        {8, {17 * kMiB, 17 * kMiB, 17 * kMiB}, 4096 * kMiB, 3},
        {8, {17 * kMiB, 17 * kMiB, 17 * kMiB, 17 * kMiB, 17 * kMiB, 17 * kMiB}, 4096 * kMiB, 6},
        {8, {17 * kMiB, 17 * kMiB, 17 * kMiB, 17 * kMiB}, 40 * kMiB, 2},
        {4, {2 * kMiB, 30 * kMiB, 2 * kMiB, 2 * kMiB}, 33 * kMiB, 2},
        {4, {2 * kMiB, 30 * kMiB, 2 * kMiB, 2 * kMiB}, 20 * kMiB, 1},
        {1, {17 * kMiB, 17 * kMiB}, 4096 * kMiB, 1},
        {4, {17 * kMiB}, 4096 * kMiB, 1},
        {0, {17 * kMiB}, 4096 * kMiB, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UnpackThreadCount(c.cores, c.blockMemory, c.available), c.threads)
            << c.cores << " cores, " << ::testing::PrintToString(c.blockMemory) << ", " << c.available;
    }
}

TEST(ArchiveNames, SafeAndUnsafe) {
    struct Case {
        const wchar_t* name;
        bool safe;
    } cases[] = {{L"Launch.exe", true},          {L"1.27.0.786\\html\\css", true}, {L"a\\.\\b", true},
                 {L"..", false},                 {L"..\\x", false},                {L"a\\..\\..\\x", false},
                 {L"a\\...\\x", false},          {L"\\windows\\x", false},         {L"\\\\server\\share", false},
                 {L"C:\\x", false},              {L"C:x", false},                  {L"file.txt:stream", false},
                 {L"", false},                   {L"..a\\b", true},
                 // Device names, with or without an extension, in any part and letter case.
                 {L"NUL", false}, {L"nul.txt", false}, {L"a\\CON\\b", false}, {L"Aux.dll", false},
                 {L"prn .txt", false}, {L"COM1", false}, {L"lpt9.log", false}, {L"COM\u00B9", false},
                 {L"COM0", true}, {L"COM10", true}, {L"CONSOLE.txt", true}, {L"nul_.txt", true},
                 {L"x\\null\\y", true}, {L"LPT", true},
                 // Parts that end in a dot or a blank.
                 {L"a.", false}, {L"a \\b", false}, {L"dir\\file. ", false}, {L"a.b", true}};
    for (const Case& c : cases) EXPECT_EQ(IsSafeArchiveEntryName(c.name), c.safe) << WideToUtf8(c.name);
}

TEST(ArchiveAttributes, UnixModeIsLeftOut) {
    EXPECT_EQ(WindowsAttributesOf(0x81A48020), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(WindowsAttributesOf(0x81248021), static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WindowsAttributesOf(0x00000022), 0x22u);
}

TEST(FolderPaths, CreateFolderPathMakesEveryLevel) {
    std::wstring dir = MakeScratchDir(L"folders");
    std::wstring deep = dir + L"\\a\\b\\c";
    CreateFolderPath(deep.c_str());
    EXPECT_TRUE(FolderExists(deep));
    CreateFolderPath(nullptr);
    CreateFolderPath(L"relative");  // no backslash: nothing happens
    EXPECT_FALSE(FolderExists(L"relative"));

    std::wstring file = dir + L"\\x\\y\\z.txt";
    UniqueHandle handle(CreateFileForWrite(file.c_str(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    EXPECT_TRUE(handle);
    EXPECT_TRUE(FolderExists(dir + L"\\x\\y"));
    UniqueHandle missing(CreateFileForWrite((dir + L"\\p\\q.txt").c_str(), GENERIC_READ, 0, OPEN_EXISTING, 0));
    EXPECT_FALSE(missing);
    EXPECT_FALSE(FolderExists(dir + L"\\p")) << "opening an existing file for reading creates no folders";
}
