// Data folders, config.ini writing and the language rule.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>

#include "foundation/config.h"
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
        CrtRecurseRemoveDirectory(aside_.c_str(), kRemoveFilesAndFolders);
        moved_ = MoveFileW(root_.c_str(), aside_.c_str()) != FALSE;
    }
    void TearDown() override {
        CrtRecurseRemoveDirectory(root_.c_str(), kRemoveFilesAndFolders);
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
