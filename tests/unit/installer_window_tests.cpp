// The installer window in-process, on its real skin and resources: the first
// page for installed versions and running clients, the licence option and
// page, the folder row, the folder checks with their messages, the overwrite
// question, progress, success and failure. Clicks go through the window's own
// mouse messages at the controls' positions.
#include <gtest/gtest.h>

#include <shlobj.h>
#include <shlwapi.h>
#include <commctrl.h>

#include <aclapi.h>
#include <versionhelpers.h>

#include <functional>

#include "dialog_answerer.h"
#include "expected_dpi.h"
#include "folder_links.h"
#include "foundation/acl.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "install/install_manager.h"
#include "window/installer_window.h"
#include "window/licence_text.h"
#include "window/main_frame.h"
#include "test_files.h"
#include "test_paths.h"
#include "test_processes.h"
#include "install/version_check.h"
#include "payload/folders.h"
#include "test_log.h"
#include "window_probe.h"

namespace {

bool Chinese() { return IsChineseUI(); }

void ForgetInstallation() {
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion");
    DeleteRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath");
}

void SetInstalledVersion(const wchar_t* version) {
    if (!version) {
        DeleteRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion");
        return;
    }
    SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion", REG_SZ, version,
                static_cast<DWORD>((wcslen(version) + 1) * sizeof(wchar_t)));
}

HWND FindTree(HWND dialog) {
    HWND tree = FindWindowExW(dialog, nullptr, L"SysTreeView32", nullptr);
    for (HWND child = nullptr; !tree && (child = FindWindowExW(dialog, child, nullptr, nullptr));) {
        tree = FindWindowExW(child, nullptr, L"SysTreeView32", nullptr);
    }
    return tree;
}

// An item's text. The folder browser is the folder picker's, in a process of
// its own: the item block and its text buffer are placed in that process.
std::wstring ItemText(HWND tree, HTREEITEM item) {
    DWORD owner = 0;
    GetWindowThreadProcessId(tree, &owner);
    UniqueHandle process(OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, owner));
    if (!process) return std::wstring();
    const size_t size = sizeof(TVITEMW) + 260 * sizeof(wchar_t);
    void* remote = VirtualAllocEx(process.Get(), nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (!remote) return std::wstring();
    wchar_t text[260] = {};
    TVITEMW info = {};
    info.mask = TVIF_TEXT;
    info.hItem = item;
    info.pszText = reinterpret_cast<wchar_t*>(static_cast<BYTE*>(remote) + sizeof(TVITEMW));
    info.cchTextMax = 260;
    if (WriteProcessMemory(process.Get(), remote, &info, sizeof(info), nullptr) &&
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(remote)))
        ReadProcessMemory(process.Get(), info.pszText, text, sizeof(text) - sizeof(wchar_t), nullptr);
    VirtualFreeEx(process.Get(), remote, 0, MEM_RELEASE);
    return text;
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, UINT relation) {
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

// The child of an item whose text matches, after the item has been expanded.
HTREEITEM ChildMatching(HWND tree, HTREEITEM parent, const std::function<bool(const std::wstring&)>& matches) {
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    for (HTREEITEM child = NextItem(tree, parent, TVGN_CHILD); child; child = NextItem(tree, child, TVGN_NEXT)) {
        if (matches(ItemText(tree, child))) return child;
    }
    return nullptr;
}

// Picks a folder in the folder browser the way a user does: the drive under
// the desktop's places, then each folder down the path.
bool SelectFolderInBrowser(HWND dialog, const std::wstring& path) {
    HWND tree = FindTree(dialog);
    if (!tree) return false;
    // The drive lies under "My Computer", whatever the system's language calls it.
    HTREEITEM desktop = NextItem(tree, nullptr, TVGN_ROOT);
    std::wstring drive = path.substr(0, 2);
    HTREEITEM item = nullptr;
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(desktop));
    for (HTREEITEM place = NextItem(tree, desktop, TVGN_CHILD); place && !item; place = NextItem(tree, place, TVGN_NEXT)) {
        item = ChildMatching(tree, place, [&](const std::wstring& text) { return text.find(drive) != std::wstring::npos; });
    }
    size_t start = 3;
    while (item && start < path.size()) {
        size_t end = path.find(L'\\', start);
        std::wstring part = path.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        item = ChildMatching(tree, item, [&](const std::wstring& text) { return lstrcmpiW(text.c_str(), part.c_str()) == 0; });
        start = end == std::wstring::npos ? path.size() : end + 1;
    }
    if (!item) return false;
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
    return true;
}

// The browser may still be filling its tree when it shows: tries again for a while.
bool PickFolderInBrowser(HWND dialog, const std::wstring& path) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (SelectFolderInBrowser(dialog, path)) return true;
        Sleep(150);
    }
    return false;
}

class InstallerWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ForgetInstallation(); }
    void TearDown() override {
        if (frame_ && IsWindow(frame_->GetHWND())) DestroyWindow(frame_->GetHWND());
        PumpMessages();
        ForgetInstallation();
    }

    void Open() {
        frame_ = CreateInstallerWindow(GetModuleHandleW(nullptr));
        ASSERT_NE(frame_, nullptr);
        PumpMessages();
    }
    WindowProbe Probe() { return WindowProbe(frame_->PaintManager(), frame_->GetHWND()); }
    CControlUI* Find(const wchar_t* name) { return Probe().Find(name); }
    bool Shown(const wchar_t* name) { return Probe().Shown(name); }
    bool Enabled(const wchar_t* name) { return Probe().Enabled(name); }
    void Click(const wchar_t* name) {
        ASSERT_TRUE(Probe().Click(name));
        PumpMessages();
    }
    int WindowHeight() {
        RECT r = {};
        GetWindowRect(frame_->GetHWND(), &r);
        return r.bottom - r.top;
    }
    int Scaled(int value) { return frame_->PaintManager().Scale(value); }
    // The folder picker runs beside the window, which keeps its messages
    // flowing: they are pumped until the answerer has seen that many dialogs
    // and the browse button can be pressed again (the last picker's answer is in).
    bool PumpUntilPickingEnds(DialogAnswerer& answerer, size_t dialogs) {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 60000) {
            PumpMessages(20);
            if (answerer.Seen().size() >= dialogs && Enabled(L"BtnUISelectPath") &&
                !FindMessageBoxOf(GetCurrentProcessId()))
                return true;
        }
        return false;
    }
    // Starts a client program from the installation on record, as the
    // installer finds it running.
    void StartInstalledClient(const wchar_t* program, StartedProcess& client) {
        const std::wstring installed = MakeScratchDir(L"installed") + L"\\";
        ASSERT_TRUE(CopyFileW((SampleClientsDir() + L"\\" + program).c_str(), (installed + program).c_str(), FALSE));
        SetRegistryValue(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath", REG_SZ, installed.c_str(),
                         static_cast<DWORD>((installed.size() + 1) * sizeof(wchar_t)));
        client = StartProgram(installed + program, L"");
        ASSERT_TRUE(WaitUntil([&] { return CKVInstallMgr().IsProcessRunning(program); }, 60000));
    }

    CMainFrame* frame_ = nullptr;
};

TEST(VersionCheckTest, InstalledVersionIsHigherOnlyWhenItsNumbersAre) {
    const struct {
        const wchar_t* installed;
        bool higher;
    } table[] = {
        {L"1.27.0.786", false}, {L"1.27.0.787", true},  {L"1.28.0.0", true},   {L"2.0.0.0", true},
        {L"1.27.0.785", false}, {L"1.9.9.9999", false}, {L"1.100.0.0", true},  {L"", false},
        {L" 1.28", true},       {L"1.27.x.9", false},   {L"-1.0.0.0", true},   {L"1.27.0.786abc", false},
    };
    for (const auto& row : table) {
        EXPECT_EQ(CompareInstalledVersion(row.installed, L"1.27.0.786"), row.higher) << WideToUtf8(row.installed);
    }
    EXPECT_EQ(ParseVersion(L"3.4"), (VersionNumber{3, 4, 0, 0}));
}

TEST_F(InstallerWindowTest, FirstPageFollowsInstalledVersionAndRunningClient) {
    enum Page { Start, Running, Higher };
    const struct {
        const wchar_t* installed;
        const wchar_t* running;
        Page page;
    } table[] = {
        {nullptr, nullptr, Start},          {L"1.27.0.786", nullptr, Start},    {L"1.27.0.785", nullptr, Start},
        {L"1.27.0.787", nullptr, Higher},   {L"1.100.0.0", nullptr, Higher},    {nullptr, L"Kestrano.exe", Running},
        {nullptr, L"Launch.exe", Running},  {L"2.0.0.0", L"Kestrano.exe", Higher},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(WideToUtf8(row.installed ? row.installed : L"none") + " / " +
                     WideToUtf8(row.running ? row.running : L"nothing running"));
        SetInstalledVersion(row.installed);
        StartedProcess client;
        if (row.running) {
            ASSERT_NO_FATAL_FAILURE(StartInstalledClient(row.running, client));
        }
        Open();
        EXPECT_EQ(Shown(L"HorizontalLayoutUIBottom"), row.page == Start);
        EXPECT_EQ(Shown(L"BtnStartInstall"), row.page == Start);
        EXPECT_FALSE(Enabled(L"BtnStartInstall"));
        EXPECT_EQ(Shown(L"HorizontalLayoutQORRunning"), row.page == Running);
        EXPECT_EQ(Shown(L"HorizontalLayoutQORHigherVersion"), row.page == Higher);
        EXPECT_EQ(Shown(L"HLQORInfoButtons"), row.page != Start);
        if (row.page != Start) {
            // Continue ends the client and leads to the start page.
            Click(L"BtnQORInfoContinue");
            EXPECT_TRUE(Shown(L"BtnStartInstall"));
            EXPECT_TRUE(Shown(L"HorizontalLayoutUIBottom"));
            EXPECT_FALSE(Shown(L"HLQORInfoButtons"));
            if (row.running) {
                EXPECT_TRUE(WaitForExit(client, 60000));
            }
        }
        EndProcess(client);
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
        frame_ = nullptr;
        ForgetInstallation();
    }
}

TEST_F(InstallerWindowTest, CaptionAndPageTextsAreInTheUsersLanguage) {
    Open();
    EXPECT_EQ(Find(L"LabelProgramName")->GetText(), Chinese() ? L"岚雀外教安装程序" : L"Kestrano Installation");
    EXPECT_EQ(Find(L"LableQORRun1")->GetText(),
              Chinese() ? L"检测到Kestrano程序正在运行" : L"Kestrano program is already running");
    EXPECT_EQ(Find(L"LableQORHigher1")->GetText(),
              Chinese() ? L"已安装Kestrano较高版本" : L"Latest version of Kestrano has been installed");
    EXPECT_EQ(Find(L"BtnStartInstall")->GetText(), Chinese() ? L"开始安装(&I)" : L"&Install");
    wchar_t programFiles[MAX_PATH] = {};
    SHGetSpecialFolderPathW(nullptr, programFiles, CSIDL_PROGRAM_FILESX86, FALSE);
    EXPECT_EQ(Find(L"EditUIPath")->GetText(), std::wstring(programFiles) + L"\\Kestrano\\");
    if (Is64BitWindows()) {
        EXPECT_NE(Find(L"EditUIPath")->GetText().find(L"\\Program Files (x86)\\"), std::wstring::npos);
    }
    EXPECT_TRUE(frame_->InstallFolder().empty());
}

TEST_F(InstallerWindowTest, LicenceOptionEnablesStartExactlyWhileSelected) {
    Open();
    EXPECT_FALSE(Enabled(L"BtnStartInstall"));
    Click(L"OptReadProtocol");
    EXPECT_TRUE(Enabled(L"BtnStartInstall"));
    Click(L"OptReadProtocol");
    EXPECT_FALSE(Enabled(L"BtnStartInstall"));
}

TEST_F(InstallerWindowTest, LicencePageShowsTheLicenceAndOkAcceptsIt) {
    Open();
    Click(L"BtnProtocol");
    EXPECT_TRUE(Shown(L"HorizontalLayoutProtocol"));
    EXPECT_TRUE(Shown(L"EditProtocol"));
    EXPECT_FALSE(Shown(L"HLayInstallInitUI"));
    EXPECT_FALSE(Shown(L"HorizontalLayoutUIBottom"));
    EXPECT_FALSE(Shown(L"BtnUIClose"));
    auto* licence = static_cast<CRichEditUI*>(Find(L"EditProtocol"));
    EXPECT_EQ(licence->GetText(), LicenceFromResource(Chinese()));
    EXPECT_EQ(licence->GetText().rfind(Chinese() ? L"岚雀外教软件许可协议" : L"Kestrano Software Licence Agreement", 0), 0u);
    EXPECT_FALSE(licence->IsEnabled());
    EXPECT_GT(licence->GetScrollRange(), 0);

    Click(L"BtnReadProtocolContinue");
    EXPECT_TRUE(static_cast<COptionUI*>(Find(L"OptReadProtocol"))->IsSelected());
    EXPECT_TRUE(Enabled(L"BtnStartInstall"));
    EXPECT_TRUE(Shown(L"BtnUIClose"));
    EXPECT_TRUE(Shown(L"HLayInstallInitUI"));
    EXPECT_FALSE(Shown(L"HorizontalLayoutProtocol"));
}

TEST_F(InstallerWindowTest, CustomOptionGrowsTheWindowForTheFolderRowAndBack) {
    Open();
    EXPECT_EQ(WindowHeight(), Scaled(360));
    Click(L"OptCustomInstall");
    EXPECT_EQ(WindowHeight(), Scaled(360) + Scaled(58));
    EXPECT_TRUE(frame_->IsEnlarged());
    EXPECT_TRUE(Shown(L"HorizontalLayoutUIChoosePath"));
    EXPECT_EQ(Find(L"HLayWindowBG")->GetBkImage(), L"bg_install_big.png");
    EXPECT_TRUE(IsWindowVisible(static_cast<CEditUI*>(Find(L"EditUIPath"))->GetEditWindow()));
    Click(L"OptCustomInstall");
    EXPECT_EQ(WindowHeight(), Scaled(360));
    EXPECT_FALSE(frame_->IsEnlarged());
    EXPECT_FALSE(Shown(L"HorizontalLayoutUIChoosePath"));
    EXPECT_EQ(Find(L"HLayWindowBG")->GetBkImage(), L"bg_install.png");

    // The licence page shrinks an enlarged window; the option stays as it was.
    Click(L"OptCustomInstall");
    Click(L"BtnProtocol");
    EXPECT_EQ(WindowHeight(), Scaled(360));
    EXPECT_TRUE(static_cast<COptionUI*>(Find(L"OptCustomInstall"))->IsSelected());
}

namespace {
std::wstring WindowsFolder() {
    wchar_t windows[MAX_PATH] = {};
    GetWindowsDirectoryW(windows, MAX_PATH);
    return windows;
}
}  // namespace

// The folder checks in their order: each refusal is one message box with the
// check's text; an accepted folder shows none.
TEST_F(InstallerWindowTest, FolderChecksRefuseWithTheirMessages) {
    Open();
    const std::wstring scratch = MakeScratchDir(L"folders");
    const std::wstring fileInTheWay = scratch + L"\\taken";
    ASSERT_TRUE(WriteText(fileInTheWay, "x"));
    // An install folder that is a link is not the administrators' own folder.
    const std::wstring linked = scratch + L"\\linked";
    CreateDirectoryW((scratch + L"\\target").c_str(), nullptr);
    if (!FolderExists(linked)) {
        ASSERT_TRUE(MakeFolderLink(linked, scratch + L"\\target"));
    }
    std::wstring exactly200 = scratch + L"\\";
    exactly200 += std::wstring(200 - exactly200.size(), L'a');
    const struct {
        std::wstring folder;
        int check;  // 0: accepted
    } table[] = {
        {exactly200, 0},
        {exactly200 + L"b", 1},
        {L"C:", 2},
        {L"  \t ", 2},
        {L"", 2},
        {L"C:\\", 0},
        {L"   " + scratch + L"\\spaced  ", 0},
        {L"Q:\\nowhere\\Kestrano\\", 3},
        {L"C:Apps", 3},
        {L"\\Apps\\Kestrano", 3},
        {L"Apps\\Kestrano", 3},
        {L"\\\\localhost\\C$\\Apps", 3},
        {L"\\\\?\\C:\\Apps", 3},
        {fileInTheWay, 5},
        {linked, 6},
        {scratch + L"\\new\\deeper\\Kestrano\\", 0},
        {WindowsFolder(), 7},
    };
    const wchar_t* chinese[] = {nullptr, L"所指定安装目录过长， 请重新选定！", L"您输入的安装路径不正确，请重新输入!",
                                L"您选择的磁盘分区不存在，请重新选择磁盘分区!", L"安装磁盘空间不足，请选择其他磁盘安装!",
                                L"您选择的安装路径权限不足，请尝试更换安装目录重试!",
                                L"非管理员用户可以修改您选择的安装目录或其上级目录。请选择其他安装目录!",
                                L"您选择的安装目录是磁盘根目录、系统文件夹或用户文件夹，请选择其他安装目录!"};
    const wchar_t* english[] = {
        nullptr, L"selected installation folder is too long, please reselect!",
        L"installation path entered is incorrect, please enter again!",
        L"selected disk partitioin is unavailable, please select another disk partition!",
        L"insufficient disc space, please select another disk for installation!",
        L"insufficient permission for selected installation path, please try changing to another installation "
        L"directory",
        L"users other than administrators can change the selected folder or a folder above it, please select another "
        L"installation folder!",
        L"the selected folder is a drive root, a system folder or a user's folder, please select another installation "
        L"folder!"};
    for (const auto& row : table) {
        SCOPED_TRACE(WideToUtf8(row.folder));
        DialogAnswerer answerer([](HWND box, const SeenDialog&) { DialogAnswerer::PressButton(box, IDOK); });
        EXPECT_EQ(frame_->ValidateInstallPath(row.folder), row.check == 0);
        std::vector<SeenDialog> seen = answerer.Seen();
        if (row.check == 0) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].caption, Chinese() ? L"安装程序提示" : L"setup prompt");
        EXPECT_EQ(seen[0].text, Chinese() ? chinese[row.check] : english[row.check]);
    }
    EXPECT_TRUE(FolderExists(scratch + L"\\new\\deeper\\Kestrano"));
    EXPECT_TRUE(FolderExists(scratch + L"\\spaced"));
}

// True when the object's DACL holds an entry of its own (not inherited) for
// the local group "Users". Wine keeps a DACL only where its file system can
// store one; there every entry reads back as none.
bool HasOwnUsersEntry(const std::wstring& path) {
    std::vector<BYTE> users;
    if (!LookupUsersSid(users)) return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    bool found = false;
    for (DWORD i = 0; dacl && i < dacl->AceCount; ++i) {
        ACCESS_ALLOWED_ACE* ace = nullptr;
        if (!GetAce(dacl, i, reinterpret_cast<void**>(&ace))) continue;
        if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && !(ace->Header.AceFlags & INHERITED_ACE) &&
            EqualSid(&ace->SidStart, users.data()))
            found = true;
    }
    LocalFree(descriptor);
    return found;
}

// The program folder, made by the window's folder check (with the
// administrators-only descriptor) and filled by the unpacking, never gets the
// "Users" grant: no folder or file of it is ever handed to
// GrantUsersFullAccess (which logs each path it refuses), and none carries a
// "Users" entry of its own where the file system keeps one.
TEST_F(InstallerWindowTest, ProgramFolderNeverGetsTheUsersEntry) {
    Open();
    const std::wstring scratch = MakeScratchDir(L"program-folder-acl");
    const std::wstring folder = scratch + L"\\made\\by\\check\\Kestrano";
    ScopedTestLog log(L"program-folder-acl-log");
    {
        DialogAnswerer answerer([](HWND box, const SeenDialog&) { DialogAnswerer::PressButton(box, IDOK); });
        ASSERT_TRUE(frame_->ValidateInstallPath(folder + L"\\"));
        EXPECT_TRUE(answerer.Seen().empty());
    }
    CreateFolderPath((folder + L"\\1.27.0.786\\html").c_str());
    HANDLE file = CreateFileForWrite((folder + L"\\1.27.0.786\\res\\a.dll").c_str(), GENERIC_WRITE, 0,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);

    for (const std::wstring& made : {scratch + L"\\made", scratch + L"\\made\\by", folder, folder + L"\\1.27.0.786",
                                     folder + L"\\1.27.0.786\\html", folder + L"\\1.27.0.786\\res\\a.dll"}) {
        EXPECT_TRUE(FileExists(made) || FolderExists(made)) << WideToUtf8(made);
        EXPECT_FALSE(HasOwnUsersEntry(made)) << WideToUtf8(made);
    }
    for (const std::string& message : log.Messages())
        EXPECT_EQ(message.find("GrantUsersFullAccess"), std::string::npos) << message;
}

ULONGLONG g_stagedFreeBytes = 0;

BOOL WINAPI StagedDiskFreeSpace(LPCWSTR, PULARGE_INTEGER available, PULARGE_INTEGER total, PULARGE_INTEGER totalFree) {
    available->QuadPart = total->QuadPart = totalFree->QuadPart = g_stagedFreeBytes;
    return TRUE;
}

TEST_F(InstallerWindowTest, FreeSpaceCheckAcceptsExactlyFiftyMegabytes) {
    Open();
    DriveQueries drives;
    drives.getDiskFreeSpaceEx = StagedDiskFreeSpace;
    frame_->InstallManager().SetDriveQueriesForTesting(drives);
    for (ULONGLONG bytes : {50ull << 20, (50ull << 20) - 1}) {
        g_stagedFreeBytes = bytes;
        DialogAnswerer answerer([](HWND box, const SeenDialog&) { DialogAnswerer::PressButton(box, IDOK); });
        EXPECT_EQ(frame_->ValidateInstallPath(L"C:\\"), bytes == (50ull << 20)) << bytes;
        EXPECT_EQ(answerer.Seen().size(), bytes == (50ull << 20) ? 0u : 1u);
    }
}

TEST_F(InstallerWindowTest, RefusedFolderAtStartLeavesTheStartPage) {
    Open();
    Click(L"OptReadProtocol");
    Click(L"OptCustomInstall");
    // "Q:" becomes "Q:\\" when settled: a drive that does not exist.
    static_cast<CEditUI*>(Find(L"EditUIPath"))->SetText(L"Q:");
    DialogAnswerer answerer([](HWND box, const SeenDialog&) { DialogAnswerer::PressButton(box, IDOK); });
    Click(L"BtnStartInstall");
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].text, Chinese() ? L"您选择的磁盘分区不存在，请重新选择磁盘分区!"
                                                 : L"selected disk partitioin is unavailable, please select another disk partition!");
    EXPECT_TRUE(Shown(L"BtnStartInstall"));
    EXPECT_TRUE(Shown(L"HorizontalLayoutUIChoosePath"));
    EXPECT_FALSE(Shown(L"HorizontalLayoutUIProgress"));
    EXPECT_EQ(Find(L"EditUIPath")->GetText(), L"Q:");
    EXPECT_EQ(frame_->InstallFolder(), L"Q:\\");
    EXPECT_FALSE(frame_->IsInstallThreadRunning());
}

// Picking a non-empty "Kestrano" folder asks before it is used: No opens the
// browser again on the folder just picked, Yes keeps it.
TEST_F(InstallerWindowTest, OverwriteQuestionLoopsUntilYes) {
    Open();
    const std::wstring scratch = MakeScratchDir(L"browse");
    const std::wstring full = scratch + L"\\Tools\\Kestrano";
    ASSERT_TRUE(CreateDirectoryW((scratch + L"\\Tools").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(full.c_str(), nullptr));
    ASSERT_TRUE(WriteText(full + L"\\old.txt", "old"));
    int questions = 0;
    DialogAnswerer answerer([&](HWND dialog, const SeenDialog& seen) {
        if (seen.isFolderBrowser) {
            EXPECT_TRUE(PickFolderInBrowser(dialog, full));
            DialogAnswerer::PressButton(dialog, IDOK);
        } else {
            DialogAnswerer::PressButton(dialog, ++questions == 1 ? IDNO : IDYES);
        }
    });
    frame_->BrowseInstallFolder();
    EXPECT_TRUE(PumpUntilPickingEnds(answerer, 4));
    std::vector<SeenDialog> seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_TRUE(seen[0].isFolderBrowser);
    // The browser is the folder picker's, never this program's own.
    EXPECT_NE(seen[0].processId, GetCurrentProcessId());
    EXPECT_NE(seen[2].processId, GetCurrentProcessId());
    EXPECT_EQ(seen[1].processId, GetCurrentProcessId());
    EXPECT_EQ(seen[1].caption, Chinese() ? L"提示" : L"Notice");
    EXPECT_EQ(seen[1].text, Chinese() ? L"当前已存在Kestrano文件夹，安装将覆盖该文件夹的内容，确定继续安装吗？"
                                      : L"A Kestrano folder already exists. Continuing to install will overwrite the "
                                        L"contents of the folder. Are you sure you want to continue?");
    EXPECT_TRUE(seen[2].isFolderBrowser);
    EXPECT_FALSE(seen[3].isFolderBrowser);
    EXPECT_EQ(frame_->InstallFolder(), full);
    EXPECT_EQ(Find(L"EditUIPath")->GetText(), full);
}

TEST_F(InstallerWindowTest, EmptyKestranoFolderOrOtherFolderIsNotQuestioned) {
    Open();
    const std::wstring scratch = MakeScratchDir(L"browse-quiet");
    const std::wstring empty = scratch + L"\\Kestrano";
    ASSERT_TRUE(CreateDirectoryW(empty.c_str(), nullptr));
    ASSERT_TRUE(WriteText(scratch + L"\\file.txt", "x"));
    for (const std::wstring& folder : {empty, scratch}) {
        DialogAnswerer answerer([&](HWND dialog, const SeenDialog& seen) {
            if (!seen.isFolderBrowser) return DialogAnswerer::PressButton(dialog, IDYES);
            EXPECT_TRUE(PickFolderInBrowser(dialog, folder));
            DialogAnswerer::PressButton(dialog, IDOK);
        });
        frame_->BrowseInstallFolder();
        EXPECT_TRUE(PumpUntilPickingEnds(answerer, 1));
        EXPECT_EQ(answerer.Seen().size(), 1u) << WideToUtf8(folder);
        EXPECT_EQ(frame_->InstallFolder(), folder);
    }
}

TEST_F(InstallerWindowTest, ProgressMessageMovesTheBarAndItsLabel) {
    Open();
    PostMessageW(frame_->GetHWND(), WM_INSTALL_PROGRESS, 37, 0);
    PumpMessages();
    EXPECT_EQ(static_cast<CProgressUI*>(Find(L"ProgressUIInstall"))->GetValue(), 37);
    EXPECT_EQ(Find(L"LabelProgress")->GetText(), L"37%");
}

TEST_F(InstallerWindowTest, SuccessShowsItsPageAndSetsOneFinishTimer) {
    Open();
    frame_->OnInstallFinish(true);
    PumpMessages();
    EXPECT_TRUE(Shown(L"HLayInstallSucc"));
    EXPECT_FALSE(Shown(L"HLayInstallInitUI"));
    EXPECT_FALSE(Shown(L"HorizontalLayoutUIProgress"));
    EXPECT_TRUE(Enabled(L"BtnUIClose"));
    EXPECT_EQ(frame_->FinishTimer(), kFinishTimerId);
    frame_->OnInstallFinish(true);
    PumpMessages();
    EXPECT_EQ(frame_->FinishTimer(), kFinishTimerId);
    // Before the timer fires: the window is still there, then it hides itself and quits.
    EXPECT_TRUE(IsWindowVisible(frame_->GetHWND()));
    MSG quit = {};
    DWORD start = GetTickCount();
    bool quitPosted = false;
    while (!quitPosted && GetTickCount() - start < 5000) {
        while (PeekMessageW(&quit, nullptr, 0, 0, PM_REMOVE)) {
            if (quit.message == WM_QUIT) quitPosted = true;
            DispatchMessageW(&quit);
        }
        Sleep(10);
    }
    EXPECT_TRUE(quitPosted);
    EXPECT_GE(GetTickCount() - start, 1500u);
    EXPECT_FALSE(IsWindowVisible(frame_->GetHWND()));
    EXPECT_EQ(frame_->FinishTimer(), 0u);
}

TEST_F(InstallerWindowTest, FailureShowsItsReasonAndRetryLeadsBackToTheStartPage) {
    Open();
    Click(L"OptCustomInstall");
    PostMessageW(frame_->GetHWND(), WM_INSTALL_PROGRESS, 42, 0);
    frame_->OnInstallFinish(false);
    PumpMessages();
    EXPECT_TRUE(Shown(L"HLayInstallFailed"));
    EXPECT_FALSE(Shown(L"HorizontalLayoutUIBottom"));
    EXPECT_TRUE(Shown(L"BtnFailedRetry"));
    EXPECT_EQ(Find(L"FailedInfo")->GetText(),
              Chinese() ? L"安装失败，请更换其他磁盘目录(如D:\\)安装!"
                        : L"The installation fails, please try to change the installation path reinstall!");
    int height = WindowHeight();
    Click(L"BtnFailedRetry");
    EXPECT_FALSE(Shown(L"HLayInstallFailed"));
    EXPECT_TRUE(Shown(L"BtnStartInstall"));
    EXPECT_TRUE(Shown(L"HLayInstallInitUI"));
    EXPECT_TRUE(Shown(L"HorizontalLayoutUIBottom"));
    EXPECT_FALSE(static_cast<COptionUI*>(Find(L"OptCustomInstall"))->IsSelected());
    EXPECT_EQ(WindowHeight(), height);
    EXPECT_EQ(static_cast<CProgressUI*>(Find(L"ProgressUIInstall"))->GetValue(), 42);
    EXPECT_EQ(Find(L"LabelProgress")->GetText(), L"42%");
}

// On every page: which control has the focus, which one Enter presses and
// which one Esc presses; and a name for every control a screen reader meets,
// in the user's language.
TEST_F(InstallerWindowTest, EachPageHasItsFocusDefaultAndCancelAndEveryControlItsName) {
    struct Keys {
        const char* page;
        std::function<void()> reach;
        const wchar_t* focus;
        const wchar_t* enter;
        const wchar_t* esc;
    };
    const Keys pages[] = {
        // Install is disabled until the licence is accepted: Enter does nothing yet.
        {"start", [] {}, L"OptReadProtocol", L"", L"BtnUIClose"},
        {"licence accepted", [&] { Click(L"OptReadProtocol"); }, L"OptReadProtocol", L"BtnStartInstall", L"BtnUIClose"},
        // No Esc on the licence page: it has no way back but OK, which accepts.
        {"licence", [&] { Click(L"BtnProtocol"); }, L"EditProtocol", L"BtnReadProtocolContinue", L""},
        {"start again", [&] { Click(L"BtnReadProtocolContinue"); }, L"BtnStartInstall", L"BtnStartInstall",
         L"BtnUIClose"},
        // The folder row opens with its field focused.
        {"folder row", [&] { Click(L"OptCustomInstall"); }, L"EditUIPath", L"BtnStartInstall", L"BtnUIClose"},
        {"failure", [&] { frame_->OnInstallFinish(false); }, L"BtnFailedRetry", L"BtnFailedRetry", L"BtnUIClose"},
        // The failure came here without an installation (which closes the
        // folder row): the row is still open and its field takes the focus.
        {"retry", [&] { Click(L"BtnFailedRetry"); }, L"EditUIPath", L"BtnStartInstall", L"BtnUIClose"},
    };
    Open();
    EXPECT_EQ(Probe().Unnamed(), std::vector<std::wstring>{});
    for (const Keys& page : pages) {
        SCOPED_TRACE(page.page);
        page.reach();
        PumpMessages();
        EXPECT_EQ(Probe().FocusName(), page.focus);
        EXPECT_EQ(Probe().DefaultName(), page.enter);
        EXPECT_EQ(Probe().CancelName(), page.esc);
    }
    DestroyWindow(frame_->GetHWND());
    PumpMessages();

    SetInstalledVersion(L"2.0.0.0");
    Open();
    // Continue would install over the newer version: the focus waits on
    // Cancel, which Enter then presses.
    EXPECT_EQ(Probe().FocusName(), L"BtnQORInfoCancel");
    EXPECT_EQ(Probe().DefaultName(), L"BtnQORInfoCancel");
    EXPECT_EQ(Probe().CancelName(), L"BtnQORInfoCancel");
}

// Every text on every page is shown whole, in the user's language and at the
// display's DPI: the start page and its folder row, the licence, the pages
// for a newer installed version and for a running client, progress at 100%,
// failure and success.
TEST_F(InstallerWindowTest, EveryPageShowsItsTextsWhole) {
    const struct {
        const char* page;
        std::function<void()> reach;
    } pages[] = {
        {"start", [] {}},
        {"licence", [&] { Click(L"BtnProtocol"); }},
        {"folder row",
         [&] {
             Click(L"BtnReadProtocolContinue");
             Click(L"OptCustomInstall");
         }},
        // The progress page as an installation shows it, without running one.
        {"progress",
         [&] {
             Find(L"HorizontalLayoutUIProgress")->SetVisible(true);
             PostMessageW(frame_->GetHWND(), WM_INSTALL_PROGRESS, 100, 0);
         }},
        {"failure", [&] { frame_->OnInstallFinish(false); }},
        {"success", [&] { frame_->OnInstallFinish(true); }},
    };
    Open();
    ASSERT_EQ(static_cast<int>(frame_->PaintManager().GetDpi()), ExpectedDpi());
    for (const auto& page : pages) {
        SCOPED_TRACE(page.page);
        page.reach();
        PumpMessages();
        EXPECT_TRUE(Probe().NothingCutOff());
    }
    DestroyWindow(frame_->GetHWND());
    PumpMessages();

    SetInstalledVersion(L"2.0.0.0");
    Open();
    EXPECT_TRUE(Shown(L"HorizontalLayoutQORHigherVersion"));
    EXPECT_TRUE(Probe().NothingCutOff()) << "newer version page";
    DestroyWindow(frame_->GetHWND());
    PumpMessages();

    ForgetInstallation();
    StartedProcess client;
    ASSERT_NO_FATAL_FAILURE(StartInstalledClient(L"Kestrano.exe", client));
    Open();
    EXPECT_TRUE(Shown(L"HorizontalLayoutQORRunning"));
    EXPECT_TRUE(Probe().NothingCutOff()) << "running client page";
    EndProcess(client);
}

// On Windows before 7 the install button leads to the failure page with its
// own message, shown whole, and no retry; no installation starts. Runs where
// the prefix reports Windows Vista (installer_window_old_windows*).
TEST_F(InstallerWindowTest, WindowsBefore7GetsItsMessageAndNoRetry) {
    if (!std::getenv("KESTRANO_EXPECT_WINDOWS")) GTEST_SKIP() << "needs a prefix that reports Windows Vista";
    ASSERT_FALSE(IsWindows7OrGreater()) << "the prefix does not report an older Windows";
    Open();
    Click(L"OptReadProtocol");
    Click(L"BtnStartInstall");
    EXPECT_TRUE(Shown(L"HLayInstallFailed"));
    EXPECT_EQ(Find(L"FailedInfo")->GetText(), Chinese() ? L"检测到操作系统版本过低，只有Windows7及以上版本才能安装!"
                                                        : L"OS version is too low,program support Windows7 or above!");
    EXPECT_FALSE(Shown(L"BtnFailedRetry"));
    EXPECT_TRUE(Enabled(L"BtnUIClose"));
    EXPECT_FALSE(frame_->IsInstallThreadRunning());
    EXPECT_TRUE(Probe().NothingCutOff());
}

TEST_F(InstallerWindowTest, AltF4HidesTheWindowAndQuitsWithoutDestroyingIt) {
    Open();
    SendMessageW(frame_->GetHWND(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(IsWindow(frame_->GetHWND()));
    EXPECT_FALSE(IsWindowVisible(frame_->GetHWND()));
    MSG msg = {};
    EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(InstallerWindowTest, CaptionBandDragsTheWindowExceptOverTheCloseButton) {
    Open();
    auto hitTest = [&](int x, int y) {
        POINT pt = {Scaled(x), Scaled(y)};
        ClientToScreen(frame_->GetHWND(), &pt);
        return SendMessageW(frame_->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    EXPECT_EQ(hitTest(100, 20), HTCAPTION);
    EXPECT_EQ(hitTest(463, 14), HTCLIENT);
    EXPECT_EQ(hitTest(240, 200), HTCLIENT);
}

}  // namespace
