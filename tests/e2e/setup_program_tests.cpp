// The setup program as a file and as a process: its resources, and a second
// copy started while another runs.
#include <gtest/gtest.h>

#include <string>

#include "foundation/exit_codes.h"
#include "foundation/product.h"
#include "foundation/system_info.h"
#include "program_image.h"
#include "second_copy.h"
#include "setup_runner.h"
#include "test_files.h"

TEST(SetupProgram, ManifestAsksForAdministratorRightsAndCommonControls) {
    ProgramImage image(SetupProgram());
    ASSERT_TRUE(image.Get());
    std::string manifest = image.Manifest();
    ASSERT_FALSE(manifest.empty());
    EXPECT_EQ(MissingManifestEntries(manifest), "");
}

TEST(SetupProgram, FileVersionAndPayloadResource) {
    EXPECT_EQ(FileVersionOf(SetupProgram()), "1.27.0.786");

    ProgramImage image(SetupProgram());
    std::string payload = image.Resource(L"Active7z", MAKEINTRESOURCEW(132), MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    ASSERT_GT(payload.size(), 32u);
    EXPECT_EQ(payload.substr(0, 6), std::string("7z\xBC\xAF\x27\x1C", 6)) << "a 7z archive, language 2052";
}

// A setup program whose skin is damaged shows no empty window: it says so in
// the user's language and ends with a failure.
TEST(SetupProgram, BrokenSkinIsExplainedAndTheProgramFails) {
    std::wstring broken = CopyWithBrokenSkin(SetupProgram(), L"KestranoSetup-broken-skin.exe", L"SKINZIP", 133);
    ASSERT_FALSE(broken.empty());
    bool windowShown = true;
    SecondCopyRun run = RunUntilMessageBox(broken, L"UIKVInstallMainFrame", &windowShown);
    ASSERT_TRUE(run.shown);
    EXPECT_EQ(WideToUtf8(run.text), IsChineseUI() ? "安装程序的界面无法加载，请重新下载安装程序。"
                                                   : "The setup program's window could not be loaded. Please "
                                                     "download the setup program again.");
    EXPECT_FALSE(windowShown);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitFailed));
    DeleteFileW(broken.c_str());
}

// A second copy with its window road finds the first one running and says so
// in a message box of its own; it ends with 1618 once that is closed.
TEST(SetupProgram, SecondCopyShowsTheAlreadyRunningMessage) {
    SecondCopyRun run = RunSecondCopy(SetupProgram());
    ASSERT_TRUE(run.shown);
    bool chinese = IsChineseUI();
    EXPECT_EQ(WideToUtf8(run.text), chinese ? "安装程序已经在运行!" : "The installation program is running!");
    EXPECT_EQ(WideToUtf8(run.caption), chinese ? "提示" : "tip");
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, static_cast<DWORD>(kExitAlreadyRunning));
}
