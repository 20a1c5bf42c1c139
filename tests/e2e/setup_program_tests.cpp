// The setup program as a file and as a process: its resources, and a second
// copy started while another runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/handles.h"
#include "foundation/product.h"
#include "foundation/system_info.h"
#include "setup_runner.h"
#include "test_files.h"
#include "test_processes.h"

namespace {

// The setup program loaded as data, for its resources.
class SetupImage {
public:
    SetupImage() : module_(LoadLibraryExW(SetupProgram().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~SetupImage() {
        if (module_) FreeLibrary(module_);
    }
    HMODULE Get() const { return module_; }

    std::string Resource(const wchar_t* type, const wchar_t* name, WORD language) const {
        HRSRC resource = FindResourceExW(module_, type, name, language);
        if (!resource) return std::string();
        HGLOBAL loaded = LoadResource(module_, resource);
        const char* bytes = static_cast<const char*>(LockResource(loaded));
        return bytes ? std::string(bytes, SizeofResource(module_, resource)) : std::string();
    }

private:
    HMODULE module_;
};

}  // namespace

TEST(SetupProgram, ManifestAsksForAdministratorRightsAndCommonControls) {
    SetupImage image;
    ASSERT_TRUE(image.Get());
    std::string manifest = image.Resource(RT_MANIFEST, MAKEINTRESOURCEW(1), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL));
    ASSERT_FALSE(manifest.empty());
    EXPECT_NE(manifest.find("level=\"requireAdministrator\" uiAccess=\"false\""), std::string::npos);
    EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""), std::string::npos);
    const char* supported[] = {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
                               "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
                               "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"};
    for (const char* os : supported) EXPECT_NE(manifest.find(os), std::string::npos) << os;
}

TEST(SetupProgram, FileVersionAndPayloadResource) {
    std::wstring path = SetupProgram();
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    std::vector<BYTE> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(27, 1));
    EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(786, 0));

    SetupImage image;
    std::string payload = image.Resource(L"Active7z", MAKEINTRESOURCEW(132), MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED));
    ASSERT_GT(payload.size(), 32u);
    EXPECT_EQ(payload.substr(0, 6), std::string("7z\xBC\xAF\x27\x1C", 6)) << "a 7z archive, language 2052";
}

// A second copy with its window road finds the first one running and says so
// in a message box of its own; it ends with exit code 0 once that is closed.
TEST(SetupProgram, SecondCopyShowsTheAlreadyRunningMessage) {
    UniqueHandle firstCopy(CreateMutexW(nullptr, TRUE, kSetupMutexName));
    ASSERT_TRUE(firstCopy);
    StartedProcess second = StartProgram(SetupProgram(), L"");
    ASSERT_TRUE(second.process);
    HWND box = nullptr;
    bool shown = WaitUntil(
        [&] {
            box = FindMessageBoxOf(second.processId);
            return box && !MessageBoxText(box).empty();
        },
        30000);
    std::wstring text = shown ? MessageBoxText(box) : L"";
    std::wstring caption = shown ? WindowTitle(box) : L"";
    if (shown) PostMessageW(box, WM_COMMAND, IDOK, 0);
    DWORD exitCode = 1;
    bool ended = WaitForExit(second, 30000, &exitCode);
    EndProcess(second);

    ASSERT_TRUE(shown);
    bool chinese = IsChineseUI();
    EXPECT_EQ(WideToUtf8(text), chinese ? "安装程序已经在运行!" : "The installation program is running!");
    EXPECT_EQ(WideToUtf8(caption), chinese ? "提示" : "tip");
    EXPECT_TRUE(ended);
    EXPECT_EQ(exitCode, 0u);
}
