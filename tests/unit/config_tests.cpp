// Data folders, config.ini writing and the language rule.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>

#include "folder_links.h"
#include "foundation/config.h"
#include "foundation/ini_text.h"
#include "foundation/paths.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"
#include "test_files.h"
#include "test_paths.h"

namespace {

std::wstring SpecialFolder(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, buffer, csidl, FALSE);
    return buffer;
}

// Moves the per-user data root aside for a test and puts it back afterwards.
class UserDataRootTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = GetUserDataDir(false);
        aside_ = root_ + L".aside";
        RemoveFolderAt(aside_, kRemoveFilesAndFolders);
        moved_ = MoveFileW(root_.c_str(), aside_.c_str()) != FALSE;
    }
    void TearDown() override {
        RemoveFolderAt(root_, kRemoveFilesAndFolders);
        if (moved_) MoveFileW(aside_.c_str(), root_.c_str());
    }
    std::wstring root_, aside_;
    bool moved_ = false;
};

}  // namespace

TEST(DataFolders, RootsInBothForms) {
    std::wstring appData = SpecialFolder(CSIDL_APPDATA);
    std::wstring commonData = SpecialFolder(CSIDL_COMMON_APPDATA);
    EXPECT_EQ(GetUserDataDir(false), appData + L"\\KestranoData");
    EXPECT_EQ(GetUserDataDir(true), appData + L"\\KestranoData\\");
    EXPECT_EQ(GetCommonDataDir(false), commonData + L"\\KestranoData");
    EXPECT_EQ(GetCommonDataDir(true), commonData + L"\\KestranoData\\");
    EXPECT_EQ(GetCommonClientDir(), commonData + L"\\Kestrano");
    EXPECT_EQ(GetConfigIniPath(), appData + L"\\KestranoData\\config.ini");
    EXPECT_EQ(GetTestModeIniPath(), appData + L"\\KestranoData\\testmode.ini");
}

TEST(DataFolders, SubfoldersInBothForms) {
    struct Case {
        std::function<std::wstring(bool)> folder;
        const wchar_t* name;
    } cases[] = {{GetLogsDir, L"logs"}, {GetCacheDir, L"Cache"}, {GetUpdateDir, L"update"}, {GetUploadDir, L"upload"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.folder(false), GetUserDataDir(true) + c.name) << WideToUtf8(c.name);
        EXPECT_EQ(c.folder(true), GetUserDataDir(true) + c.name + L"\\") << WideToUtf8(c.name);
    }
}

TEST(DataFolders, SpecialFoldersForShortcuts) {
    struct Case {
        BOOL (*get)(wchar_t*);
        int csidl;
    } cases[] = {{GetCommonDesktopDir, CSIDL_COMMON_DESKTOPDIRECTORY},
                 {GetUserDesktopDir, CSIDL_DESKTOPDIRECTORY},
                 {GetCommonProgramsDir, CSIDL_COMMON_PROGRAMS}};
    for (const Case& c : cases) {
        wchar_t buffer[MAX_PATH] = {};
        ASSERT_TRUE(c.get(buffer));
        EXPECT_EQ(std::wstring(buffer), SpecialFolder(c.csidl));
        EXPECT_TRUE(FolderExists(buffer));
    }
}

TEST_F(UserDataRootTest, PathFunctionsDoNotCreateTheRoot) {
    GetLogsDir(true);
    GetConfigIniPath();
    GetUserDataDir(true);
    EXPECT_FALSE(FolderExists(root_));
}

TEST_F(UserDataRootTest, WriteIniValueCreatesTheRootAndTheFile) {
    ASSERT_FALSE(FolderExists(root_));
    std::wstring ini = GetConfigIniPath();
    EXPECT_TRUE(WriteIniValue(L"UPDATE", L"KestranoNew", L"1.27.0.786", ini.c_str()));
    EXPECT_TRUE(FileExists(ini));
    EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoNew", ini.c_str()), L"1.27.0.786");
    EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoOld", ini.c_str()), L"");

    std::wstring deeper = root_ + L"\\a\\b\\c\\deep.ini";
    EXPECT_TRUE(WriteIniValue(L"S", L"K", L"V", deeper.c_str()));
    EXPECT_EQ(ReadIniString(L"S", L"K", deeper.c_str()), L"V");
}

TEST_F(UserDataRootTest, WriteIniValueFailsWhereNoFileCanBe) {
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    std::wstring blocker = root_ + L"\\blocker";
    ASSERT_TRUE(WriteText(blocker, "file"));
    std::wstring impossible = blocker + L"\\config.ini";
    EXPECT_FALSE(WriteIniValue(L"S", L"K", L"V", impossible.c_str()));
}

// config.ini is changed in memory and written through the handle it was
// checked on: a key's line replaced in place, a new key at the end of its
// section, a new section at the end; every other line as it was.
TEST(IniText, ValueSetAsTheProfileFunctionsSetIt) {
    struct Case {
        const char* what;
        const char* before;
        const char* section;
        const char* key;
        const char* value;
        const char* after;
    } cases[] = {
        {"an empty file", "", "UPDATE", "KestranoNew", "1.27.0.786", "[UPDATE]\r\nKestranoNew=1.27.0.786\r\n"},
        {"a key replaced in place, names in any case",
         "[Default]\r\nLogLevel=3\r\n[update]\r\n kestranonew = 1.26.0.700\r\nKestranoOld=\r\n", "UPDATE",
         "KestranoNew", "1.27.0.786",
         "[Default]\r\nLogLevel=3\r\n[update]\r\nKestranoNew=1.27.0.786\r\nKestranoOld=\r\n"},
        {"a new key after the section's last line, before the blank line",
         "[UPDATE]\r\nKestranoNew=1\r\n\r\n[Default]\r\nLogLevel=3\r\n", "UPDATE", "KestranoOld", "",
         "[UPDATE]\r\nKestranoNew=1\r\nKestranoOld=\r\n\r\n[Default]\r\nLogLevel=3\r\n"},
        {"a new section after a last line without its end", "[Default]\nLogLevel=3", "UPDATE", "KestranoNew", "1",
         "[Default]\nLogLevel=3\r\n[UPDATE]\r\nKestranoNew=1\r\n"},
        {"the same key in another section stays", "[Other]\r\nKestranoNew=x\r\n", "UPDATE", "KestranoNew", "1",
         "[Other]\r\nKestranoNew=x\r\n[UPDATE]\r\nKestranoNew=1\r\n"},
        {"a comment naming the key stays", "[UPDATE]\r\n;KestranoNew=old\r\n", "UPDATE", "KestranoNew", "1",
         "[UPDATE]\r\n;KestranoNew=old\r\nKestranoNew=1\r\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetIniValueInText(std::string(c.before), c.section, c.key, c.value), c.after) << c.what;
    }
    EXPECT_EQ(SetIniValueInText(std::wstring(L"[UPDATE]\r\nKestranoNew=1\r\n"), L"UPDATE", L"KestranoNew", L"\x4e2d"),
              L"[UPDATE]\r\nKestranoNew=\x4e2d\r\n");
}

// What the profile functions read back is what was written, in a file in
// the ANSI code page and in one in UTF-16.
TEST_F(UserDataRootTest, WrittenValuesReadBackInBothEncodings) {
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    const std::wstring ansi = root_ + L"\\ansi.ini", wide = root_ + L"\\wide.ini";
    ASSERT_TRUE(WriteText(ansi, "[Default]\r\nLogLevel=3\r\n"));
    ASSERT_TRUE(WriteText(wide, std::string("\xFF\xFE[\0D\0]\0\r\0\n\0", 12)));
    for (const std::wstring& file : {ansi, wide}) {
        SCOPED_TRACE(WideToUtf8(file));
        EXPECT_TRUE(WriteIniValue(L"UPDATE", L"KestranoNew", L"1.27.0.786", file.c_str()));
        EXPECT_TRUE(WriteIniValue(L"UPDATE", L"KestranoOld", L"1.26.0.700", file.c_str()));
        EXPECT_TRUE(WriteIniValue(L"UPDATE", L"KestranoNew", L"1.28.0.1", file.c_str()));
        EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoNew", file.c_str()), L"1.28.0.1");
        EXPECT_EQ(ReadIniString(L"UPDATE", L"KestranoOld", file.c_str()), L"1.26.0.700");
    }
    EXPECT_EQ(ReadIniString(L"Default", L"LogLevel", ansi.c_str()), L"3");
}

// The user can put a link where the data root or config.ini should be: the
// elevated program writes nothing through it, and nothing where it leads.
TEST_F(UserDataRootTest, NothingIsWrittenThroughALink) {
    const std::wstring target = MakeScratchDir(L"config-link-target");
    const std::vector<std::string> victim{"[Victim]", "Kept=1"};
    ASSERT_TRUE(WriteText(target + L"\\config.ini", "[Victim]\r\nKept=1\r\n"));

    // A second name of another file at config.ini's name.
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    if (CreateHardLinkW(GetConfigIniPath().c_str(), (target + L"\\config.ini").c_str(), nullptr)) {
        EXPECT_FALSE(WriteIniValue(L"UPDATE", L"KestranoNew", L"1.27.0.786", GetConfigIniPath().c_str()));
        EXPECT_EQ(ReadLines(target + L"\\config.ini"), victim);
        ASSERT_TRUE(DeleteFileW(GetConfigIniPath().c_str()));
    }
    ASSERT_TRUE(RemoveDirectoryW(root_.c_str()));

    // The data root itself a link, and a link to a folder inside it.
    ASSERT_TRUE(MakeFolderLink(root_, target));
    EXPECT_FALSE(WriteIniValue(L"UPDATE", L"KestranoNew", L"1.27.0.786", GetConfigIniPath().c_str()));
    EXPECT_EQ(ReadLines(target + L"\\config.ini"), victim);
    ASSERT_TRUE(RemoveFolderLink(root_));
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr));
    ASSERT_TRUE(MakeFolderLink(root_ + L"\\inner", target));
    EXPECT_FALSE(WriteIniValue(L"UPDATE", L"KestranoNew", L"1.27.0.786", (root_ + L"\\inner\\config.ini").c_str()));
    EXPECT_EQ(ReadLines(target + L"\\config.ini"), victim);
    EXPECT_TRUE(RemoveFolderLink(root_ + L"\\inner"));
}

TEST(Language, ChineseForTaiwanPrcHongKongAndSingaporeOnly) {
    struct Case {
        LANGID language;
        bool chinese;
    } cases[] = {{0x0404, true},  {0x0804, true},  {0x0C04, true},  {0x1004, true}, {0x1404, false},
                 {0x0409, false}, {0x0809, false}, {0x0411, false}, {0x0004, false}, {0x7C04, false}};
    for (const Case& c : cases) EXPECT_EQ(IsChineseLanguage(c.language), c.chinese) << std::hex << c.language;
}

// The runner starts Wine with a locale; KESTRANO_EXPECT_UI says which texts it gives.
TEST(Language, UserInterfaceLanguageFollowsTheLocale) {
    std::wstring expected = EnvironmentValue(L"KESTRANO_EXPECT_UI");
    if (expected.empty()) GTEST_SKIP() << "no expectation given";
    EXPECT_EQ(IsChineseUI(), expected == L"zh") << "UI language " << std::hex << GetUserDefaultUILanguage();
}

TEST(WindowsVersion, VistaOrLater) {
    EXPECT_GT(GetWindowsMajorVersion(), 5u);
    EXPECT_TRUE(IsVistaOrLater());
}
