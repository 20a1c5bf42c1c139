#include "main_frame.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "foundation/log.h"
#include "foundation/product.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "foundation/unelevated_start.h"
#include "licence_text.h"
#include "skinui/control_refs.h"

namespace {

constexpr wchar_t kSkinZipType[] = L"SkinZip";
constexpr UINT kSkinZipId = 133;

// Windows before 7 (6.1) are too old; a failed query does not count as too old.
bool IsOsTooOld() {
    using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto getVersion = reinterpret_cast<RtlGetVersionFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW info = {};
    info.dwOSVersionInfoSize = sizeof(info);
    if (!getVersion || getVersion(&info) != 0) return false;
    return info.dwMajorVersion * 10 + info.dwMinorVersion < 61;
}

}  // namespace

const wchar_t* InstallFailedText() {
    return IsChineseUI() ? L"安装失败，请更换其他磁盘目录(如D:\\)安装!"
                         : L"The installation fails, please try to change the installation path reinstall!";
}

CInstallThread::~CInstallThread() { Stop(); }

int CInstallThread::Run(void*) {
    manager_.Install();
    if (endTarget_) PostMessageW(endTarget_, WM_INSTALL_THREAD_ENDED, 0, 0);
    return 0;
}

CMainFrame::CMainFrame() : CSkinFrameWnd(kSkinZipType, kSkinZipId), installThread_(installManager_) {
    SetMainFrame(this);
}

CMainFrame::~CMainFrame() {
    if (GetMainFrame() == this) SetMainFrame(nullptr);
}

void CMainFrame::OnFinalMessage(HWND) { delete this; }

bool CMainFrame::HandleFrameMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_TIMER:
            if (finishTimer_ != 0 && wParam == finishTimer_) OnFinishTimer();
            return false;
        case WM_INSTALL_PROGRESS:
            OnProgress(static_cast<int>(wParam));
            return false;
        case WM_INSTALL_FINISHED:
            OnInstallFinished(wParam != 0);
            result = 0;
            return true;
        case WM_INSTALL_THREAD_ENDED:
            OnInstallThreadEnded();
            result = 0;
            return true;
        case WM_FOLDER_PICKED:
            OnFolderPicked();
            result = 0;
            return true;
        case WM_QUERYENDSESSION:
            // A shutdown waits for the installation rather than cut it short.
            result = installing_.load() ? FALSE : TRUE;
            return true;
        default:
            return false;
    }
}

void CMainFrame::OnSkinCreated() {
    FindControls();
    FillFolderField();
    ChooseFirstPage();
    EnableControl(btnStartInstall_, false);
}

void CMainFrame::FindControls() {
    CPaintManagerUI& m = paintManager_;
    btnClose_ = FindControlAs<CButtonUI>(m, L"BtnUIClose");
    btnStartInstall_ = FindControlAs<CButtonUI>(m, L"BtnStartInstall");
    btnProtocol_ = FindControlAs<CButtonUI>(m, L"BtnProtocol");
    btnSelectPath_ = FindControlAs<CButtonUI>(m, L"BtnUISelectPath");
    editPath_ = FindControlAs<CEditUI>(m, L"EditUIPath");
    layoutRoot_ = FindControlAs<CControlUI>(m, L"VerticalLayoutUIRoot");
    layoutInitUI_ = FindControlAs<CControlUI>(m, L"HLayInstallInitUI");
    layoutChoosePath_ = FindControlAs<CControlUI>(m, L"HorizontalLayoutUIChoosePath");
    layoutBottom_ = FindControlAs<CControlUI>(m, L"HorizontalLayoutUIBottom");
    layoutWindowBG_ = FindControlAs<CControlUI>(m, L"HLayWindowBG");
    layoutProgress_ = FindControlAs<CControlUI>(m, L"HorizontalLayoutUIProgress");
    layoutSucceeded_ = FindControlAs<CControlUI>(m, L"HLayInstallSucc");
    layoutFailed_ = FindControlAs<CControlUI>(m, L"HLayInstallFailed");
    failedInfo_ = FindControlAs<CControlUI>(m, L"FailedInfo");
    editProtocol_ = FindControlAs<CRichEditUI>(m, L"EditProtocol");
    progressInstall_ = FindControlAs<CProgressUI>(m, L"ProgressUIInstall");
    labelProgress_ = FindControlAs<CControlUI>(m, L"LabelProgress");
    optReadProtocol_ = FindControlAs<COptionUI>(m, L"OptReadProtocol");
    optCustomInstall_ = FindControlAs<COptionUI>(m, L"OptCustomInstall");
    btnReadProtocolContinue_ = FindControlAs<CButtonUI>(m, L"BtnReadProtocolContinue");
    layoutProtocol_ = FindControlAs<CControlUI>(m, L"HorizontalLayoutProtocol");
    layoutClientRunning_ = FindControlAs<CControlUI>(m, L"HorizontalLayoutQORRunning");
    layoutHigherVersion_ = FindControlAs<CControlUI>(m, L"HorizontalLayoutQORHigherVersion");
    layoutInfoButtons_ = FindControlAs<CControlUI>(m, L"HLQORInfoButtons");
    btnInfoContinue_ = FindControlAs<CButtonUI>(m, L"BtnQORInfoContinue");
    btnInfoCancel_ = FindControlAs<CButtonUI>(m, L"BtnQORInfoCancel");
    btnFailedRetry_ = FindControlAs<CButtonUI>(m, L"BtnFailedRetry");
    labelProgramName_ = FindControlAs<CControlUI>(m, L"LabelProgramName");
    labelClientRunning_ = FindControlAs<CControlUI>(m, L"LableQORRun1");
    labelHigherVersion_ = FindControlAs<CControlUI>(m, L"LableQORHigher1");

    bool chinese = IsChineseUI();
    // The product's name under its mark: a text, which high contrast keeps.
    SetControlText(FindControlAs<CControlUI>(m, L"LabelLogoName"), kProductName);
    SetControlText(labelProgramName_, chinese ? FormatText(L"%s安装程序", kChineseProductName)
                                              : FormatText(L"%s Installation", kProductName));
    SetControlText(labelClientRunning_,
                   FormatText(chinese ? L"检测到%s程序正在运行" : L"%s program is already running", kProductName));
    SetControlText(labelHigherVersion_, FormatText(chinese ? L"已安装%s较高版本"
                                                           : L"Latest version of %s has been installed",
                                                   kProductName));
}

void CMainFrame::ResizeForPathRow(int direction, HWND insertAfter) {
    RECT window = {};
    GetWindowRect(hwnd_, &window);
    int height = window.bottom - window.top + direction * paintManager_.Scale(kPathRowGrowth);
    SetWindowPos(hwnd_, insertAfter, window.left, window.top, window.right - window.left, height,
                 SWP_NOMOVE | SWP_NOACTIVATE);
}

void CMainFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != kNotifyClick) return;
    CControlUI* sender = msg.pSender;
    if (!sender) return;

    if (sender == btnClose_ || sender == btnInfoCancel_) {
        CloseAndQuit();
    } else if (sender == optReadProtocol_) {
        // The option toggles after this click: Start follows its new state.
        EnableControl(btnStartInstall_, !optReadProtocol_->IsSelected());
    } else if (sender == optCustomInstall_) {
        if (!optCustomInstall_->IsSelected()) {
            ResizeForPathRow(+1);
            enlarged_ = true;
            ShowControl(layoutChoosePath_, true);
            if (layoutWindowBG_) layoutWindowBG_->SetBkImage(L"bg_install_big.png");
        } else {
            ShowControl(layoutChoosePath_, false);
            // The licence page may have shrunk the window already.
            if (enlarged_) ResizeForPathRow(-1);
            if (layoutWindowBG_) layoutWindowBG_->SetBkImage(L"bg_install.png");
            enlarged_ = false;
        }
    } else if (sender == btnSelectPath_) {
        BrowseInstallFolder();
    } else if (sender == btnProtocol_) {
        if (enlarged_) {
            ResizeForPathRow(-1);
            enlarged_ = false;
        }
        ShowControl(layoutInitUI_, false);
        ShowControl(layoutChoosePath_, false);
        ShowControl(layoutBottom_, false);
        ShowControl(layoutProtocol_, true);
        LoadLicenceText();
        ShowControl(btnClose_, false);
        ShowControl(editProtocol_, true);
    } else if (sender == btnReadProtocolContinue_) {
        ShowControl(layoutInitUI_, true);
        ShowControl(layoutBottom_, true);
        ShowControl(editProtocol_, false);
        ShowControl(btnClose_, true);
        if (optReadProtocol_) optReadProtocol_->Selected(true);
        ShowControl(layoutProtocol_, false);
        EnableControl(btnStartInstall_, true);
    } else if (sender == btnStartInstall_) {
        ShowControl(layoutProtocol_, false);
        if (IsOsTooOld()) {
            ShowFailurePage(IsChineseUI() ? L"检测到操作系统版本过低，只有Windows7及以上版本才能安装!"
                                          : L"OS version is too low,program support Windows7 or above!");
            ShowControl(btnFailedRetry_, false);
        } else if (StartInstall()) {
            ShowControl(layoutInitUI_, true);
            ShowControl(btnStartInstall_, false);
            ShowControl(layoutBottom_, false);
            if (layoutChoosePath_ && layoutChoosePath_->IsVisible()) {
                ShowControl(layoutChoosePath_, false);
                ResizeForPathRow(-1, HWND_TOPMOST);
                enlarged_ = false;
            }
            ShowControl(layoutProgress_, true);
        }
    } else if (sender == btnInfoContinue_) {
        ShowControl(layoutBottom_, true);
        ShowControl(btnStartInstall_, true);
        ShowControl(layoutClientRunning_, false);
        ShowControl(layoutInfoButtons_, false);
        ShowControl(layoutHigherVersion_, false);
        installManager_.StopClient();
    } else if (sender == btnFailedRetry_) {
        ShowControl(layoutFailed_, false);
        ShowControl(btnStartInstall_, true);
        ShowControl(layoutInitUI_, true);
        ShowControl(layoutBottom_, true);
        if (optCustomInstall_) optCustomInstall_->Selected(false);
    }
}

void CMainFrame::OnProgress(int percent) {
    if (progressInstall_) progressInstall_->SetValue(percent);
    wchar_t text[16] = {};
    _snwprintf(text, 15, L"%d%%", percent);
    SetControlText(labelProgress_, text);
}

void CMainFrame::OnInstallFinish(bool success) {
    // Called on the install thread: its steps are over (only the end report
    // may follow), and the window thread does the rest.
    installing_.store(false);
    ::PostMessageW(hwnd_, WM_INSTALL_FINISHED, success ? 1 : 0, 0);
}

bool CMainFrame::CloseAllowed() const {
    if (!installing_.load()) return true;
    WriteLog(3, L"close refused: the installation is running");
    return false;
}

void CMainFrame::OnInstallThreadEnded() {
    // The thread has posted this as its last act: joining it waits for nothing more.
    installThread_.Stop();
    installThreadActive_ = false;
    EnableControl(btnFailedRetry_, true);
}

void CMainFrame::BlockShutdown(bool block) {
    if (!block) {
        ShutdownBlockReasonDestroy(hwnd_);
        return;
    }
    ShutdownBlockReasonCreate(hwnd_, IsChineseUI() ? L"正在安装，请等待安装完成。"
                                                   : L"Installing. Please wait until the installation has finished.");
}

void CMainFrame::OnInstallFinished(bool success) {
    BlockShutdown(false);
    exitCode_ = success ? kExitSuccess : kExitFailed;
    if (!success) {
        ShowFailurePage(InstallFailedText());
        return;
    }
    ShowControl(layoutInitUI_, false);
    ShowControl(layoutProgress_, false);
    ShowControl(layoutSucceeded_, true);
    if (layoutRoot_) layoutRoot_->NeedUpdate();
    EnableControl(btnClose_, true);
    if (finishTimer_ == 0) finishTimer_ = SetTimer(hwnd_, kFinishTimerId, kFinishTimerMs, nullptr);
}

void CMainFrame::ShowFailurePage(const std::wstring& reason) {
    ShowControl(layoutBottom_, false);
    SetControlText(failedInfo_, reason);
    ShowControl(layoutFailed_, true);
    ShowControl(layoutInitUI_, false);
    ShowControl(layoutProgress_, false);
    EnableControl(btnClose_, true);
    // Retry waits until the last attempt's thread has ended (it may still be
    // sending its end report).
    EnableControl(btnFailedRetry_, !installThreadActive_);
}

void CMainFrame::OnFinishTimer() {
    KillTimer(hwnd_, finishTimer_);
    finishTimer_ = 0;
    LaunchClient();
    CloseAndQuit();
}

void CMainFrame::LaunchClient() {
    wchar_t launcher[MAX_PATH] = {};
    PathCombineW(launcher, installManager_.GetInstallPath().c_str(), L"Launch.exe");
    // As the signed-in user, never with the setup program's administrator rights.
    if (PathFileExistsW(launcher)) StartUnelevated(launcher);
}

void CMainFrame::LoadLicenceText() {
    bool chinese = IsChineseUI();
    if (editProtocol_) {
        editProtocol_->SetText(LicenceFromResource(chinese));
        editProtocol_->SetEnabled(false);
    }
    std::wstring path = LicenceFilePath(chinese);
    if (!PathFileExistsW(path.c_str())) return;
    std::wstring text;
    ReadLicenceFile(path, chinese, text);  // unreadable: the licence page stays empty
    if (editProtocol_) editProtocol_->SetText(text);
}
