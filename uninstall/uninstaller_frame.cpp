#include "uninstaller_frame.h"

#include "foundation/exit_codes.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "removal_end_message.h"
#include "skinui/control_refs.h"
#include "uninstall_thread.h"

namespace {

constexpr wchar_t kSkinZipType[] = L"KVSkinZip";
constexpr UINT kSkinZipId = 129;
// The client's programs whose running turns the first page into the warning, in this order.
// The bar's maximum; the counter goes past it once and then stays.
constexpr int kProgressMax = 100;
// The label follows the counter while it is below this.
constexpr int kProgressLabelLimit = 98;

}  // namespace

CMainFrame::CMainFrame() : CSkinFrameWnd(kSkinZipType, kSkinZipId) {}
CMainFrame::~CMainFrame() = default;

void CMainFrame::OnFinalMessage(HWND) {
    // The uninstall thread works on the manager this object owns: the object
    // goes only after the thread has ended.
    if (uninstallStarted_) GetUninstallThread().Wait();
    delete this;
}

bool CMainFrame::HandleFrameMessage(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    switch (msg) {
        case WM_TIMER:
            OnTimer(wParam);
            return false;
        case WM_UNINSTALL_END:
            ShowSuccessPage(static_cast<int>(wParam));
            result = 0;
            return true;
        default:
            return false;
    }
}

void CMainFrame::OnSkinCreated() {
    FindControls();
    SetTexts();
    ChooseFirstPage();
}

void CMainFrame::FindControls() {
    CPaintManagerUI& m = paintManager_;
    btnClose_ = FindControlAs<CButtonUI>(m, L"BtnUIClose");
    btnGoOn_ = FindControlAs<CButtonUI>(m, L"BtnUIGoOn");
    btnCancel_ = FindControlAs<CButtonUI>(m, L"BtnUICancelfour");
    layoutButtons_ = FindControlAs<CControlUI>(m, L"HLayButtonsArea");
    layoutStart_ = FindControlAs<CControlUI>(m, L"HLayUninstallStart");
    layoutUninstalling_ = FindControlAs<CControlUI>(m, L"VLayUninstallingPanel");
    layoutSucceeded_ = FindControlAs<CControlUI>(m, L"HLayUninstallSucc");
    progress_ = FindControlAs<CProgressUI>(m, L"ProgressUIUnInstall");
    labelProgress_ = FindControlAs<CControlUI>(m, L"LabelProgress");
    textUnloadInfo_ = FindControlAs<CControlUI>(m, L"TextUnloadInfo");
    textProgramRunning_ = FindControlAs<CControlUI>(m, L"TextProgameRunning");
    layoutRoot_ = FindControlAs<CControlUI>(m, L"VerticalLayoutUIRoot");
    labelProgramName_ = FindControlAs<CControlUI>(m, L"LabelProgramName");
    imageSucceeded_ = FindControlAs<CControlUI>(m, L"ImageUninstallSucc");
    labelSucceeded_ = FindControlAs<CControlUI>(m, L"LabelUninstallSucc");
    textKept_ = FindControlAs<CControlUI>(m, L"TextUninstallKept");
}

void CMainFrame::SetTexts() {
    if (IsChineseUI()) {
        SetControlText(labelProgramName_, FormatText(L"%s卸载程序", kChineseProductName));
        SetControlText(textProgramRunning_,
                FormatText(L"检测到%s正在运行，点击[继续]将退出并卸载，点击[取消]将退出卸载！", kChineseProductName));
    } else {
        SetControlText(labelProgramName_, FormatText(L"%s Uninstallation", kProductName));
        SetControlText(textProgramRunning_, FormatText(L"%s is running, click [Continue] to exit the main program for "
                                            L"uninstallation, and click [cancel]to exit uninstallation！",
                                            kProductName));
    }
}

void CMainFrame::ChooseFirstPage() {
    bool clientRunning = false;
    for (const wchar_t* program : kProgramsTheUninstallerWarnsOf) {
        if (IsProcessRunning(program)) {
            clientRunning = true;
            break;
        }
    }
    if (clientRunning) {
        ShowControl(textUnloadInfo_, false);
        ShowControl(textProgramRunning_, true);
    } else {
        ShowControl(layoutStart_, true);
        ShowControl(textUnloadInfo_, true);
        ShowControl(textProgramRunning_, false);
    }
}

void CMainFrame::Notify(TNotifyUI& msg) {
    if (msg.sType != kNotifyClick) return;
    CControlUI* sender = msg.pSender;
    if (!sender) return;
    if (sender == btnClose_ || sender == btnCancel_) {
        CloseAndQuit();
    } else if (sender == btnGoOn_) {
        removalAsked_ = true;
        ShowControl(layoutButtons_, false);
        ShowControl(layoutStart_, false);
        ShowControl(layoutUninstalling_, true);
        StartUninstall();
    }
}

void CMainFrame::StartUninstall() {
    uninstallManager_.SetNotify(this);
    endTarget_ = hwnd_;
    animationTimer_ = SetTimer(hwnd_, kAnimationTimerId, kAnimationTimerMs, nullptr);
    holdTimer_ = SetTimer(hwnd_, kHoldTimerId, kHoldTimerMs, nullptr);
    EnableControl(btnClose_, false);
    std::function<void()> work = uninstallWork_;
    if (!work) work = [this] { removalComplete_ = uninstallManager_.Uninstall(); };
    uninstallStarted_ = GetUninstallThread().Start(std::move(work));
    if (!uninstallStarted_) {
        WriteLog(3, L"uninstall thread could not be started: %s", WindowsErrorText(GetLastError()).c_str());
        KillTimer(hwnd_, holdTimer_);
        holdTimer_ = 0;
        ShowSuccessPage(kUninstallNotStarted);
    }
}

void CMainFrame::OnTimer(UINT_PTR id) {
    if (animationTimer_ != 0 && id == animationTimer_) {
        AnimateProgress();
    } else if (holdTimer_ != 0 && id == holdTimer_) {
        KillTimer(hwnd_, holdTimer_);
        holdTimer_ = 0;
        OnUnInstallEnd(UninstallEnd{0, {}});
    } else if (closeTimer_ != 0 && id == closeTimer_) {
        KillTimer(hwnd_, closeTimer_);
        closeTimer_ = 0;
        CloseAndQuit();
    }
}

void CMainFrame::AnimateProgress() {
    // The bar shows 1, 2, 4 ... 64 and the label 2% ... 64%; once the counter
    // has passed the bar's maximum neither changes any more (and the counter
    // stops growing).
    if (progressCounter_ > kProgressMax) return;
    if (progress_) progress_->SetValue(progressCounter_);
    progressCounter_ *= 2;
    if (progressCounter_ < kProgressLabelLimit) {
        wchar_t text[16] = {};
        _snwprintf(text, 15, L"%d%%", progressCounter_);
        SetControlText(labelProgress_, text);
    }
}

void CMainFrame::OnUnInstallEnd(const UninstallEnd& end) {
    if (end.result != 0) {
        CAutoLock hold(&keptLock_);
        kept_ = end.kept;
    }
    HWND window = endTarget_ ? endTarget_ : hwnd_;
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        ShowSuccessPage(end.result);
        return;
    }
    // On the uninstall thread: the window thread does the rest.
    ::PostMessageW(window, WM_UNINSTALL_END, static_cast<WPARAM>(end.result), 0);
}

void CMainFrame::ShowSuccessPage(int result) {
    EnableControl(btnClose_, true);
    if (animationTimer_ != 0) {
        KillTimer(hwnd_, animationTimer_);
        animationTimer_ = 0;
    }
    ShowControl(layoutStart_, false);
    ShowControl(layoutUninstalling_, false);
    ShowControl(layoutSucceeded_, true);
    if (result == kUninstallFilesLeft || result == kUninstallNotStarted) {
        // The last page says that the client is not (all) gone, and stays
        // until the user closes it.
        // Another picture in the same place, so the label stays where it is.
        if (imageSucceeded_) imageSucceeded_->SetBkImage(L"img_uninstall_incomplete.png");
        const bool chinese = IsChineseUI();
        SetControlText(labelSucceeded_, chinese ? L"卸载未完成！" : L"Uninstallation incomplete!");
        // Below it: what stayed and what finishes the removal.
        std::wstring message;
        if (result == kUninstallNotStarted) {
            message = RemovalNotStartedMessage(chinese);
        } else {
            CAutoLock hold(&keptLock_);
            message = IncompleteRemovalMessage(kept_, chinese);
        }
        SetControlText(textKept_, message);
        ShowControl(textKept_, true);
        // A warning: screen readers speak its message as an alert when the page appears.
        if (layoutSucceeded_) {
            layoutSucceeded_->SetAttribute(L"pagetext", L"TextUninstallKept");
            layoutSucceeded_->SetAttribute(L"alert", L"true");
        }
    }
    if (layoutRoot_) layoutRoot_->NeedUpdate();
    if (result == kUninstallDone) closeTimer_ = SetTimer(hwnd_, kCloseTimerId, kCloseTimerMs, nullptr);
}

int CMainFrame::ExitCode() const {
    if (!removalAsked_) return kExitUserCancelled;
    if (!uninstallStarted_) return kExitFailed;
    return removalComplete_ ? kExitSuccess : kExitFailed;
}

bool CMainFrame::CloseAllowed() const {
    return !btnClose_ || btnClose_->IsEnabled();
}
