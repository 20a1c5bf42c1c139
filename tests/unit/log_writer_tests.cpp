// The log writer on real files: banners, header line, line layout, threshold,
// a second Open, and the trim of a log that is opened over its cap.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <thread>

#include "foundation/config.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/log_record.h"
#include "foundation/paths.h"
#include "folder_links.h"
#include "log_reader.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

const std::regex kPrefixedLine(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\]\[(\d+)\](.*)\r\n$)");

std::string Utf8(const wchar_t* text) {
    return WideToUtf8(text);
}

class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = MakeScratchDir(L"log");
        path_ = dir_ + L"\\run.log";
    }
    void TearDown() override {
        CLogBase::Instance().Close();
        CLogBase::Instance().SetPlainCopy(std::wstring());
    }

    std::vector<LogEntry> Entries(const std::wstring& path) {
        LogReadResult result = ReadLogFile(path);
        EXPECT_TRUE(result.ok) << result.error;
        return result.entries;
    }

    // A file of somebody else's outside the logs folder, and planted in the
    // logs folder: a second name of that file and a link to its folder.
    struct Planted {
        std::wstring victims;  // the folder the link leads to
        std::wstring victim;   // the file in it
        std::vector<uint8_t> victimBytes;
        std::wstring secondName;
        std::wstring linkedFolder;
    };
    void Plant(const wchar_t* scratch, const wchar_t* secondName, const wchar_t* linkName, Planted& planted) {
        planted.victims = MakeScratchDir(scratch);
        planted.victim = planted.victims + L"\\settings.ini";
        ASSERT_TRUE(WriteText(planted.victim, "[section]\r\nkey=value\r\n"));
        planted.victimBytes = ReadBytes(planted.victim);
        planted.secondName = dir_ + L"\\" + secondName;
        ASSERT_TRUE(CreateHardLinkW(planted.secondName.c_str(), planted.victim.c_str(), nullptr));
        planted.linkedFolder = dir_ + L"\\" + linkName;
        ASSERT_TRUE(MakeFolderLink(planted.linkedFolder, planted.victims));
    }

    std::wstring dir_;
    std::wstring path_;
};

// The bytes of a file as text; empty when it cannot be read.
std::string FileText(const std::wstring& path) {
    if (!FileExists(path)) return std::string();
    const std::vector<uint8_t> bytes = ReadBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Writes a log file made of the given records (kind, text).
void WriteRecords(const std::wstring& path, const std::vector<std::pair<uint32_t, std::string>>& records) {
    std::vector<uint8_t> bytes;
    uint32_t key = 0x5A5A1234;
    for (const auto& record : records) {
        std::vector<uint8_t> framed = FrameLogRecord(record.first, key++, record.second.data(), record.second.size());
        bytes.insert(bytes.end(), framed.begin(), framed.end());
    }
    ASSERT_TRUE(WriteBytes(path, bytes));
}

std::string ResetMarkerText(int number) {
    return "~~~~~~~~~~~~[" + std::to_string(number) + "]ResetLogSize~~~~~~~~~~~~~~~\r\n";
}

}  // namespace

TEST_F(LogWriterTest, RunHasBannersHeaderAndPrefixedLines) {
    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"1.27.0.786", 3, 10), 0);
    WriteLog(3, L"wide %s %d", L"text", 5);
    WriteLogA(3, "narrow %s", "text");
    CLogBase::Instance().Close();

    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[0].text, Utf8(kLogBeginBanner));
    EXPECT_EQ(entries[1].text, "PID:[" + std::to_string(GetCurrentProcessId()) + "] \r\nKVVersion:[1.27.0.786] \r\nCommandLine:[" +
                                   Utf8(GetCommandLineW()) + "]\r\n");
    std::smatch match;
    ASSERT_TRUE(std::regex_match(entries[2].text, match, kPrefixedLine)) << entries[2].text;
    EXPECT_EQ(match[1].str(), std::to_string(GetCurrentThreadId()));
    EXPECT_EQ(match[2].str(), "wide text 5");
    ASSERT_TRUE(std::regex_match(entries[3].text, match, kPrefixedLine)) << entries[3].text;
    EXPECT_EQ(match[2].str(), "narrow text");
    EXPECT_EQ(entries[4].text, Utf8(kLogEndBanner));
    for (const LogEntry& entry : entries) EXPECT_EQ(entry.kind, kLogRecordText);
}

TEST_F(LogWriterTest, LongMessageBecomesA4999CharacterLine) {
    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
    std::wstring message(7000, L'm');
    WriteLog(3, L"%s", message.c_str());
    CLogBase::Instance().Close();
    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[2].text.size(), 5001u);
    EXPECT_EQ(entries[2].text.substr(4999), "\r\n");
}

TEST_F(LogWriterTest, EveryQueuedLineIsWrittenInOrderBeforeTheClosingBanner) {
    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
    for (int i = 0; i < 300; ++i) WriteLog(3, L"line %d", i);
    CLogBase::Instance().Close();
    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_EQ(entries.size(), 303u);
    for (int i = 0; i < 300; ++i) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(entries[2 + i].text, match, kPrefixedLine));
        EXPECT_EQ(match[2].str(), "line " + std::to_string(i));
    }
    EXPECT_EQ(entries.back().text, Utf8(kLogEndBanner));
}

// Lines written on several threads at once: every one is written, each
// thread's in the order it wrote them.
TEST_F(LogWriterTest, LinesOfSeveralThreadsKeepEachThreadsOrder) {
    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
    constexpr int kThreads = 4;
    constexpr int kLines = 500;
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < kLines; ++i) WriteLog(3, L"writer %d line %d", t, i);
        });
    }
    for (std::thread& writer : writers) writer.join();
    CLogBase::Instance().Close();

    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_EQ(entries.size(), 3u + kThreads * kLines);
    int next[kThreads] = {};
    for (size_t e = 2; e + 1 < entries.size(); ++e) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(entries[e].text, match, kPrefixedLine)) << entries[e].text;
        int thread = -1, line = -1;
        ASSERT_EQ(sscanf(match[2].str().c_str(), "writer %d line %d", &thread, &line), 2) << match[2].str();
        ASSERT_TRUE(thread >= 0 && thread < kThreads);
        EXPECT_EQ(line, next[thread]++);
    }
    EXPECT_EQ(entries.back().text, Utf8(kLogEndBanner));
}

TEST_F(LogWriterTest, SecondOpenReturnsOneAndKeepsTheFirstFile) {
    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
    std::wstring other = dir_ + L"\\other.log";
    EXPECT_EQ(CLogBase::Instance().Open(other.c_str(), L"v", 3, 10), 1);
    WriteLog(3, L"after second open");
    CLogBase::Instance().Close();
    EXPECT_FALSE(FileExists(other));
    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_THAT(entries[2].text, ::testing::HasSubstr("after second open"));
}

TEST_F(LogWriterTest, OpenFailuresAndDroppedLines) {
    EXPECT_EQ(CLogBase::Instance().Open(nullptr, L"v", 3, 10), E_INVALIDARG);
    EXPECT_EQ(CLogBase::Instance().Reopen(nullptr, L"v", 3, 10), E_INVALIDARG);

    // A file that cannot be created: the log stays closed and lines vanish quietly.
    std::wstring blocker = dir_ + L"\\blocker";
    ASSERT_TRUE(WriteText(blocker, "a file, not a folder"));
    std::wstring impossible = blocker + L"\\run.log";
    EXPECT_EQ(CLogBase::Instance().Open(impossible.c_str(), L"v", 3, 10), E_FAIL);
    EXPECT_FALSE(CLogBase::Instance().IsOpen());
    WriteLog(3, L"dropped");
    WriteLogA(3, "dropped");
    CLogBase::Instance().Close();
}

// The log is written with administrator rights into the user's own folders:
// a file that is not a log, a second name of another file, or a logs folder
// that is a link, standing where the log goes, is left untouched and the run
// logs nothing.
TEST_F(LogWriterTest, PlantedFilesAndLinksAreNotWrittenThrough) {
    Planted planted;
    ASSERT_NO_FATAL_FAILURE(Plant(L"log-victims", L"second-name.log", L"linked-logs", planted));
    const std::wstring& linkedFolder = planted.linkedFolder;
    const std::wstring notALog = dir_ + L"\\not-a-log.log";
    ASSERT_TRUE(WriteText(notALog, "somebody else's text"));

    for (const std::wstring& path : {notALog, planted.secondName, linkedFolder + L"\\run.log",
                                     linkedFolder + L"\\settings.ini", linkedFolder + L"\\made\\run.log"}) {
        SCOPED_TRACE(WideToUtf8(path));
        const bool existed = FileExists(path);
        const std::vector<uint8_t> before = existed ? ReadBytes(path) : std::vector<uint8_t>();
        EXPECT_EQ(CLogBase::Instance().Reopen(path.c_str(), L"v", 3, 10), 0);  // the thread starts
        EXPECT_FALSE(CLogBase::Instance().IsOpen());
        WriteLog(3, L"must not be written");
        CLogBase::Instance().Close();
        if (existed) {
            EXPECT_EQ(ReadBytes(path), before);
        }
    }
    EXPECT_EQ(ReadBytes(planted.victim), planted.victimBytes);
    EXPECT_FALSE(FileExists(planted.victims + L"\\run.log"));
    EXPECT_FALSE(FolderExists(planted.victims + L"\\made"));  // no folder made through the link either
    RemoveDirectoryW(linkedFolder.c_str());
}

// The plain copy an administrator asks for is a new file of its own: a second
// name of another file planted at its name is removed, not written through,
// and a folder link on its way is not followed.
TEST_F(LogWriterTest, PlainCopyIsNeverWrittenThroughALink) {
    Planted planted;
    ASSERT_NO_FATAL_FAILURE(Plant(L"log-copy-victims", L"copy.log", L"linked-copies", planted));
    struct Case {
        std::wstring copy;
        bool written;
    };
    for (const Case& c : {Case{planted.secondName, true}, Case{planted.linkedFolder + L"\\settings.ini", false}}) {
        SCOPED_TRACE(WideToUtf8(c.copy));
        CLogBase::Instance().SetPlainCopy(c.copy);
        ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
        WriteLog(3, L"a line for the copy");
        CLogBase::Instance().Close();
        CLogBase::Instance().SetPlainCopy(std::wstring());
        const std::vector<uint8_t> copied = FileExists(c.copy) ? ReadBytes(c.copy) : std::vector<uint8_t>();
        const std::string text(copied.begin(), copied.end());
        if (c.written) {
            EXPECT_NE(text.find("a line for the copy"), std::string::npos) << text;
        }
        EXPECT_EQ(ReadBytes(planted.victim), planted.victimBytes);
    }
    RemoveDirectoryW(planted.linkedFolder.c_str());
}

// Each run's "/log=" copy replaces whatever stands at its name, through its
// folder's handle: an earlier copy, a file planted there (read-only or not),
// a link to a file (replaced as a link, what it leads to untouched). Missing
// folders on its way are made. A link at its folder or at any folder above
// it is never followed: nothing is written there and the run's own log says
// why; so it does when something at the name cannot be replaced (a folder),
// and the copy is then written under a name of its own beside it.
TEST_F(LogWriterTest, EachRunsPlainCopyReplacesWhatStandsAtItsName) {
    const std::wstring outside = MakeScratchDir(L"log-copy-outside");
    const std::wstring victim = outside + L"\\settings.ini";
    // Where this run's copy is written.
    enum class Copy { AtItsName, Beside, Nowhere };
    struct Case {
        const char* what;
        std::wstring copy;
        std::function<void(const std::wstring& copy)> plant;
        Copy written;
        std::string logged;  // what the run's log line about the copy says; empty for none
    };
    // The folder of a copy, made for what is planted in it.
    auto folderOf = [](const std::wstring& copy) {
        const std::wstring folder = copy.substr(0, copy.rfind(L'\\'));
        CreateDirectoryW(folder.c_str(), nullptr);
        return folder;
    };
    const Case cases[] = {
        {"an earlier run's copy", dir_ + L"\\earlier\\copy.log",
         [&](const std::wstring& copy) {
             folderOf(copy);
             CLogBase::Instance().SetPlainCopy(copy);
             ASSERT_EQ(CLogBase::Instance().Reopen((dir_ + L"\\earlier.log").c_str(), L"v", 3, 10), 0);
             WriteLog(3, L"the earlier run's line");
             CLogBase::Instance().Close();
             ASSERT_NE(FileText(copy).find("the earlier run's line"), std::string::npos);
         },
         Copy::AtItsName, ""},
        {"two missing folders", dir_ + L"\\missing\\twice\\copy.log", nullptr, Copy::AtItsName, ""},
        {"a planted file", dir_ + L"\\planted\\copy.log",
         [&](const std::wstring& copy) {
             folderOf(copy);
             ASSERT_TRUE(WriteText(copy, "planted text"));
         },
         Copy::AtItsName, ""},
        {"a planted read-only file", dir_ + L"\\read-only\\copy.log",
         [&](const std::wstring& copy) {
             folderOf(copy);
             ASSERT_TRUE(WriteText(copy, "planted text"));
             ASSERT_TRUE(SetFileAttributesW(copy.c_str(), FILE_ATTRIBUTE_READONLY));
         },
         Copy::AtItsName, ""},
        {"a link to a file", dir_ + L"\\file-link\\copy.log",
         [&](const std::wstring& copy) {
             folderOf(copy);
             ASSERT_TRUE(MakeFileLink(copy, victim));
         },
         Copy::AtItsName, ""},
        {"a link at its folder", dir_ + L"\\linked-folder\\copy.log",
         [&](const std::wstring&) { ASSERT_TRUE(MakeFolderLink(dir_ + L"\\linked-folder", outside)); },
         Copy::Nowhere, "is not written: " + WideToUtf8(dir_) + "\\linked-folder is a link"},
        {"a link above its folder", dir_ + L"\\linked-above\\logs\\copy.log",
         [&](const std::wstring&) { ASSERT_TRUE(MakeFolderLink(dir_ + L"\\linked-above", outside)); },
         Copy::Nowhere, "is not written: " + WideToUtf8(dir_) + "\\linked-above is a link"},
        {"a folder at its name", dir_ + L"\\folder-there\\copy.log",
         [&](const std::wstring& copy) {
             folderOf(copy);
             ASSERT_TRUE(CreateDirectoryW(copy.c_str(), nullptr));
         },
         Copy::Beside, "is not at its name: what stands at its name cannot be replaced"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(WriteText(victim, "[section]\r\nkey=value\r\n"));
        const std::vector<uint8_t> victimBytes = ReadBytes(victim);
        const std::wstring folder = c.copy.substr(0, c.copy.rfind(L'\\'));
        if (c.plant) ASSERT_NO_FATAL_FAILURE(c.plant(c.copy));
        const std::wstring runLog = dir_ + L"\\run-" + std::to_wstring(++run) + L".log";
        CLogBase::Instance().SetPlainCopy(c.copy);
        ASSERT_EQ(CLogBase::Instance().Reopen(runLog.c_str(), L"v", 3, 10), 0);
        WriteLog(3, L"this run's line");
        CLogBase::Instance().Close();
        CLogBase::Instance().SetPlainCopy(std::wstring());

        const std::string copied = FileText(c.copy);
        if (c.written == Copy::AtItsName) {
            EXPECT_NE(copied.find("this run's line"), std::string::npos) << copied;
            EXPECT_EQ(copied.find("planted text"), std::string::npos);
            EXPECT_EQ(copied.find("the earlier run's line"), std::string::npos);
            EXPECT_FALSE(GetFileAttributesW(c.copy.c_str()) & FILE_ATTRIBUTE_READONLY);
        } else {
            EXPECT_EQ(copied.find("this run's line"), std::string::npos) << "written at its name";
        }
        // Nothing is written, and no folder made, through a link.
        EXPECT_EQ(ReadBytes(victim), victimBytes);
        EXPECT_FALSE(FileExists(outside + L"\\copy.log"));
        EXPECT_FALSE(FolderExists(outside + L"\\logs"));
        bool logged = false;
        std::string runText;
        for (const LogEntry& entry : Entries(runLog)) {
            runText += entry.text;
            logged = logged || (entry.text.find("the /log= copy " + WideToUtf8(c.copy)) != std::string::npos &&
                                entry.text.find(c.logged) != std::string::npos);
        }
        EXPECT_EQ(logged, !c.logged.empty()) << runText;
        if (c.written == Copy::Beside) {
            // This run's copy is beside it, under a name of its own.
            WIN32_FIND_DATAW found;
            FindHandle search(FindFirstFileW((folder + L"\\copy.log.*.new").c_str(), &found));
            ASSERT_TRUE(search.Valid());
            EXPECT_NE(FileText(folder + L"\\" + found.cFileName).find("this run's line"), std::string::npos);
        }
    }
    RemoveFolderLink(dir_ + L"\\linked-folder");
    RemoveFolderLink(dir_ + L"\\linked-above");
    RemoveFileLink(dir_ + L"\\file-link\\copy.log");
}

TEST_F(LogWriterTest, OpeningCreatesMissingFolders) {
    std::wstring nested = dir_ + L"\\a\\b\\run.log";
    ASSERT_EQ(CLogBase::Instance().Reopen(nested.c_str(), L"v", 3, 10), 0);
    CLogBase::Instance().Close();
    EXPECT_TRUE(FileExists(nested));
}

TEST_F(LogWriterTest, ThresholdDropsWideLinesButNotNarrowOnes) {
    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 4, 10), 0);
    WriteLog(3, L"wide below threshold");
    WriteLog(4, L"wide at threshold");
    WriteLogA(3, "narrow below threshold");
    CLogBase::Instance().Close();
    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_THAT(entries[2].text, ::testing::HasSubstr("wide at threshold"));
    EXPECT_THAT(entries[3].text, ::testing::HasSubstr("narrow below threshold"));
}

TEST_F(LogWriterTest, DebuggerNameOfTheLogThread) {
    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
    EXPECT_STREQ(CLogBase::Instance().GetThreadNameA(), "log_writer_tests_CLogBase_");
    EXPECT_STREQ(CLogBase::Instance().GetName(), L"MessageThread");
}

// A 12 MiB log opened with a 10 MiB cap keeps its first 40 records, its
// earlier markers, gets a marker numbered one higher, and keeps at most 2 MiB
// of its newest records.
TEST_F(LogWriterTest, LogOverItsCapIsTrimmedWhenOpened) {
    std::vector<std::pair<uint32_t, std::string>> records;
    for (int i = 0; i < 40; ++i) records.push_back({kLogRecordText, "head " + std::to_string(i) + "\r\n"});
    records.push_back({kLogRecordResetMarker, std::string("m\0a\0r\0k\0", 8)});
    records.push_back({kLogRecordResetMarker, std::string("m\0a\0r\0k\0", 8)});
    const std::string body(1000, 'b');
    const size_t bodyRecords = 12 * 1024 * 1024 / 1032 + 1;
    for (size_t i = 0; i < bodyRecords; ++i) {
        std::string text = "body " + std::to_string(i) + " ";
        text += body.substr(text.size());
        records.push_back({kLogRecordText, text});
    }
    WriteRecords(path_, records);
    ASSERT_GT(ReadBytes(path_).size(), 12u * 1024 * 1024);

    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
    CLogBase::Instance().Close();

    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_GT(entries.size(), 43u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(entries[i].text, "head " + std::to_string(i) + "\r\n");
    EXPECT_EQ(entries[40].kind, kLogRecordResetMarker);
    EXPECT_EQ(entries[41].kind, kLogRecordResetMarker);
    EXPECT_EQ(entries[42].kind, kLogRecordResetMarker);
    EXPECT_EQ(entries[42].text, ResetMarkerText(3));

    // The kept tail: whole records of 1,032 bytes up to the newest, at most 2 MiB.
    size_t tailStart = 43;
    size_t tailEnd = tailStart;
    while (tailEnd < entries.size() && entries[tailEnd].text.rfind("body ", 0) == 0) ++tailEnd;
    size_t kept = tailEnd - tailStart;
    EXPECT_LE(kept * 1032, 2u * 1024 * 1024);
    EXPECT_GT((kept + 1) * 1032, 2u * 1024 * 1024);
    EXPECT_EQ(entries[tailEnd - 1].text.substr(0, 5 + std::to_string(bodyRecords - 1).size()),
              "body " + std::to_string(bodyRecords - 1));
    // Then this run's records.
    ASSERT_LT(tailEnd, entries.size());
    EXPECT_EQ(entries[tailEnd].text, Utf8(kLogBeginBanner));
    EXPECT_EQ(entries.back().text, Utf8(kLogEndBanner));
}

// Behind a damaged record the stepping stops; what is kept of the rest is
// still at most 2 MiB, from the first whole record in it, so the newest
// records survive and the damaged bytes go.
TEST_F(LogWriterTest, DamagedLogIsTrimmedToAtMostTheKeptSize) {
    std::vector<std::pair<uint32_t, std::string>> head, newest;
    for (int i = 0; i < 40; ++i) head.push_back({kLogRecordText, "head " + std::to_string(i) + "\r\n"});
    for (int i = 0; i < 100; ++i) newest.push_back({kLogRecordText, "newest " + std::to_string(i) + "\r\n"});
    WriteRecords(path_, head);
    std::vector<uint8_t> bytes = ReadBytes(path_);
    const size_t headSize = bytes.size();
    bytes.resize(headSize + 3 * 1024 * 1024, 'g');  // no record header anywhere in it
    WriteRecords(path_, newest);
    std::vector<uint8_t> newestBytes = ReadBytes(path_);
    bytes.insert(bytes.end(), newestBytes.begin(), newestBytes.end());
    ASSERT_TRUE(WriteBytes(path_, bytes));

    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 1), 0);
    EXPECT_TRUE(CLogBase::Instance().IsOpen());
    CLogBase::Instance().Close();

    std::vector<uint8_t> trimmed = ReadBytes(path_);
    EXPECT_LT(trimmed.size(), headSize + 64 * 1024) << "the damaged bytes were kept";
    std::vector<LogEntry> entries = Entries(path_);
    ASSERT_GE(entries.size(), 40u + 1u + 100u);
    for (int i = 0; i < 40; ++i) EXPECT_EQ(entries[i].text, "head " + std::to_string(i) + "\r\n");
    EXPECT_EQ(entries[40].text, ResetMarkerText(1));
    for (int i = 0; i < 100; ++i) EXPECT_EQ(entries[41 + i].text, "newest " + std::to_string(i) + "\r\n");
    EXPECT_EQ(entries[141].text, Utf8(kLogBeginBanner));
}

TEST_F(LogWriterTest, LogBelowItsCapIsAppendedUntouched) {
    std::vector<std::pair<uint32_t, std::string>> records;
    for (int i = 0; i < 1000; ++i) records.push_back({kLogRecordText, std::string(1000, 'a') + "\r\n"});
    WriteRecords(path_, records);
    std::vector<uint8_t> before = ReadBytes(path_);

    ASSERT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 10), 0);
    CLogBase::Instance().Close();

    std::vector<uint8_t> after = ReadBytes(path_);
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin()));
    std::vector<LogEntry> entries = Entries(path_);
    EXPECT_EQ(entries.size(), 1000u + 3u);
}

// A file over the cap that holds fewer than 40 records cannot be trimmed: the
// run logs nothing, and the file is left as it was.
TEST_F(LogWriterTest, UntrimmableLogOverItsCapLogsNothing) {
    std::vector<std::pair<uint32_t, std::string>> records;
    for (int i = 0; i < 3; ++i) records.push_back({kLogRecordText, std::string(600 * 1024, 'z')});
    WriteRecords(path_, records);
    std::vector<uint8_t> before = ReadBytes(path_);

    EXPECT_EQ(CLogBase::Instance().Reopen(path_.c_str(), L"v", 3, 1), 0);  // the thread starts
    EXPECT_FALSE(CLogBase::Instance().IsOpen());
    WriteLog(3, L"lost");
    CLogBase::Instance().Close();
    EXPECT_EQ(ReadBytes(path_), before);
}

// The threshold comes from config.ini of the per-user data root.
class LogLevelSettingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ini_ = GetConfigIniPath();
        saved_ = ReadBytes(ini_);
        hadFile_ = FileExists(ini_);
    }
    void TearDown() override {
        CLogBase::Instance().Close();
        if (hadFile_)
            WriteBytes(ini_, saved_);
        else
            DeleteFileW(ini_.c_str());
    }
    std::wstring ini_;
    std::vector<uint8_t> saved_;
    bool hadFile_ = false;
};

TEST_F(LogLevelSettingTest, ValuesOfLogLevel) {
    DeleteFileW(ini_.c_str());
    EXPECT_EQ(ReadLogLevelSetting(), 3);
    struct Case {
        const wchar_t* value;
        int expected;
    } cases[] = {{L"4", 4}, {L"0", 0}, {L"abc", 0}, {L"2", 2}};
    for (const Case& c : cases) {
        ASSERT_TRUE(WriteIniValue(L"Default", L"LogLevel", c.value, ini_.c_str()));
        EXPECT_EQ(ReadLogLevelSetting(), c.expected) << WideToUtf8(c.value);
    }
}

TEST_F(LogLevelSettingTest, InitLogWithLevelFourKeepsOnlyNarrowLines) {
    ASSERT_TRUE(WriteIniValue(L"Default", L"LogLevel", L"4", ini_.c_str()));
    std::wstring path = MakeScratchDir(L"loglevel") + L"\\run.log";
    InitLog(true, path.c_str(), 10);
    WriteLog(3, L"wide line");
    WriteLogA(3, "narrow line");
    CLogBase::Instance().Close();
    std::vector<std::string> lines = ReadLogLines(path);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_THAT(lines[2], ::testing::HasSubstr("narrow line"));
}
