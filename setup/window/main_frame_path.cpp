// The installer window's folder: the field filled at start, the folder
// browser (shown by the folder picker, folder_picker_run.h) with its
// overwrite question, the settling of the folder at Start and the ordered
// checks a folder must pass.
#include <shlwapi.h>

#include <cwctype>

#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/product.h"
#include "foundation/system_info.h"
#include "install/install_folder.h"
#include "main_frame.h"
#include "payload/folders.h"
#include "skinui/control_refs.h"

namespace {

// What the last folder browser returned; the next one opens on it.
wchar_t g_lastPickedFolder[MAX_PATH] = {};

// An empty folder, or one whose listing cannot start (missing or unreadable).
bool IsFolderEmpty(const wchar_t* pattern) {
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW(pattern, &entry));
    if (!search.Valid()) return true;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) return false;
    } while (FindNextFileW(search.Get(), &entry));
    return true;
}

}  // namespace

void CMainFrame::FillFolderField() {
    std::wstring recorded = RecordedInstallFolder();
    if (!recorded.empty()) installFolder_ = recorded;
    if (editPath_) editPath_->SetText(ProposedInstallFolder());
}

void CMainFrame::BrowseInstallFolder() {
    // The shell's folder browser is never shown by this elevated program: its
    // context menus would give whoever sits at the window the shell with
    // administrator rights. The folder picker shows it as the signed-in user.
    if (pickingFolder_) return;
    FolderPickRequest request;
    request.window = hwnd_;
    request.chinese = IsChineseUI();
    request.startFolder = g_lastPickedFolder;
    GetWindowRect(hwnd_, &request.windowPlace);
    if (!folderPicker_.Begin(request)) {
        ShowFolderPickerFailure();
        return;
    }
    pickingFolder_ = true;
    EnableControl(btnSelectPath_, false);
}

void CMainFrame::OnFolderPicked() {
    if (!pickingFolder_) return;
    const FolderPick pick = folderPicker_.TakeResult();
    pickingFolder_ = false;
    EnableControl(btnSelectPath_, true);
    SetForegroundWindow(hwnd_);
    // An installation started while the browser was open: its folder is settled.
    if (installThreadActive_) return;
    if (pick.outcome == FolderPickOutcome::NotStarted) {
        ShowFolderPickerFailure();
        return;
    }
    // A cancel, a folder without a file-system path, or an answer that was
    // not well formed leave the field as it was.
    if (pick.outcome != FolderPickOutcome::Chosen) return;

    // A folder as the user could have typed it: shown in the field and held
    // as the install folder, and checked at Start as every folder is.
    lstrcpynW(g_lastPickedFolder, pick.folder.c_str(), MAX_PATH);
    if (editPath_) editPath_->SetText(g_lastPickedFolder);
    installFolder_ = g_lastPickedFolder;

    wchar_t pattern[MAX_PATH] = {};
    lstrcpynW(pattern, g_lastPickedFolder, MAX_PATH);
    PathAppendW(pattern, L"*.*");
    bool ask = !IsFolderEmpty(pattern) && g_lastPickedFolder[0] && wcsstr(g_lastPickedFolder + 1, kProductName);
    // No: the browser opens again on the folder just picked.
    if (ask && ConfirmOverwrite() != IDYES) BrowseInstallFolder();
}

void CMainFrame::ShowFolderPickerFailure() {
    const bool chinese = IsChineseUI();
    MessageBoxW(hwnd_,
                chinese ? L"无法打开文件夹浏览窗口，请直接在输入框中填写安装目录!"
                        : L"the folder browser could not be opened, please type the installation folder into the box!",
                chinese ? L"安装程序提示" : L"setup prompt", MB_OK);
}

int CMainFrame::ConfirmOverwrite() {
    wchar_t text[512] = {};
    if (IsChineseUI()) {
        _snwprintf(text, 511, L"当前已存在%s文件夹，安装将覆盖该文件夹的内容，确定继续安装吗？", kProductName);
        return MessageBoxW(hwnd_, text, L"提示", MB_YESNO);
    }
    _snwprintf(text, 511,
               L"A %s folder already exists. Continuing to install will overwrite the contents of the folder. Are "
               L"you sure you want to continue?",
               kProductName);
    return MessageBoxW(hwnd_, text, L"Notice", MB_YESNO);
}

bool CMainFrame::StartInstall() {
    // Blanks pasted around the folder are no part of it: the folder checked,
    // logged and installed into is the trimmed one.
    std::wstring text = TrimFolderText(editPath_ ? editPath_->GetText() : std::wstring());
    if (installFolder_.empty()) installFolder_ = ProposedInstallFolder();
    if (text != installFolder_) {
        installFolder_ = text;
        if (!installFolder_.empty() && installFolder_.back() != L'\\') installFolder_ += L'\\';
    }
    WriteLog(3, L"Begin install thread installpath=%s", installFolder_.c_str());
    if (!ValidateInstallPath(installFolder_)) return false;

    // One installation at a time: Start and Retry stay disabled until an
    // earlier attempt's thread has ended, and the manager is not touched before.
    if (installThreadActive_) {
        WriteLog(3, L"an earlier install thread still runs; the installation does not start");
        return false;
    }
    installManager_.SetNotify(this);
    installManager_.SetInstallPath(installFolder_);
    installThread_.SetEndTarget(hwnd_);
    installing_.store(true);
    if (installThread_.Start("Install", nullptr) != 0) {
        installing_.store(false);
        WriteLog(3, L"install thread could not be started: %s", WindowsErrorText(GetLastError()).c_str());
        ShowFailurePage(InstallFailedText());
        return false;
    }
    installThreadActive_ = true;
    EnableControl(btnClose_, false);
    BlockShutdown(true);
    return true;
}

bool CMainFrame::ValidateInstallPath(const std::wstring& folder) {
    bool chinese = IsChineseUI();
    auto refuse = [&](const wchar_t* chineseText, const wchar_t* englishText) {
        MessageBoxW(hwnd_, chinese ? chineseText : englishText, chinese ? L"安装程序提示" : L"setup prompt", MB_OK);
        return false;
    };
    // What is checked is what is installed into: the chosen folder with the
    // product's own folder in it (a drive root chosen is then only its holder).
    switch (CheckInstallFolder(folder, installManager_, FolderCompletion::Product)) {
        case FolderCheck::Accepted:
            return true;
        case FolderCheck::TooLong:
            return refuse(L"所指定安装目录过长， 请重新选定！", L"selected installation folder is too long, please reselect!");
        case FolderCheck::Incorrect:
            return refuse(L"您输入的安装路径不正确，请重新输入!",
                          L"installation path entered is incorrect, please enter again!");
        case FolderCheck::NoPartition:
            return refuse(L"您选择的磁盘分区不存在，请重新选择磁盘分区!",
                          L"selected disk partitioin is unavailable, please select another disk partition!");
        case FolderCheck::NoSpace:
            return refuse(L"安装磁盘空间不足，请选择其他磁盘安装!",
                          L"insufficient disc space, please select another disk for installation!");
        case FolderCheck::NotAdminOnly:
            return refuse(L"非管理员用户可以修改您选择的安装目录或其上级目录。请选择其他安装目录!",
                          L"users other than administrators can change the selected folder or a folder above it, "
                          L"please select another installation folder!");
        case FolderCheck::Protected:
            return refuse(L"您选择的安装目录是磁盘根目录、系统文件夹或用户文件夹，请选择其他安装目录!",
                          L"the selected folder is a drive root, a system folder or a user's folder, please select "
                          L"another installation folder!");
        case FolderCheck::NotCreatable:
            break;
    }
    return refuse(L"您选择的安装路径权限不足，请尝试更换安装目录重试!",
                  L"insufficient permission for selected installation path, please try changing to another "
                  L"installation directory");
}
