// The installer window: one borderless skinned window that leads the user from
// the start page (or the running-client or higher-version page) through the
// licence and the folder choice to the progress page, and ends on the success
// page (then starts the client and closes) or the failure page.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "foundation/base_thread.h"
#include "foundation/exit_codes.h"
#include "install/install_manager.h"
#include "install/install_notify.h"
#include "install/main_frame_access.h"
#include "folder_picker_run.h"
#include "skinui/skin_frame.h"
#include "skinui/skinui.h"

// The install manager's finish, carried from the install thread to the
// window thread (wParam 1 for success, 0 for failure).
inline constexpr UINT WM_INSTALL_FINISHED = WM_USER + 1235;
// The install thread has ended (after its end report): a new installation may start.
inline constexpr UINT WM_INSTALL_THREAD_ENDED = WM_USER + 1237;
// The timer that starts the client two seconds after a successful installation.
inline constexpr UINT_PTR kFinishTimerId = 12345;
inline constexpr UINT kFinishTimerMs = 2000;
// How much taller the window grows to show the folder row (96-DPI pixels).
inline constexpr int kPathRowGrowth = 58;

// The failure page's text in the user's language.
const wchar_t* InstallFailedText();

// The install thread: its work is Install on the window's install manager;
// at its end it tells the window (WM_INSTALL_THREAD_ENDED).
class CInstallThread : public CBaseThread {
public:
    explicit CInstallThread(CKVInstallMgr& manager) : manager_(manager) {}
    ~CInstallThread() override;
    // The window told when the thread ends; set before the thread starts.
    void SetEndTarget(HWND window) { endTarget_ = window; }

protected:
    int Run(void* param) override;

private:
    CKVInstallMgr& manager_;
    HWND endTarget_ = nullptr;
};

class CMainFrame : public CSkinFrameWnd, public IInstallNotify, public IMainFrameWindow {
public:
    CMainFrame();
    ~CMainFrame() override;

    HWND GetHWND() const override { return CWindowWnd::GetHWND(); }
    CKVInstallMgr& InstallManager() { return installManager_; }
    const std::wstring& InstallFolder() const { return installFolder_; }
    UINT_PTR FinishTimer() const { return finishTimer_; }
    bool IsEnlarged() const { return enlarged_; }
    // True while the install thread has not ended (it may still send the end report).
    bool IsInstallThreadRunning() { return installThread_.IsRunning(); }
    // True while the installation's steps run: from Start until the install
    // manager reports its finish (the end report may follow). Safe on any thread.
    bool IsInstalling() const { return installing_.load(); }
    // The program's exit code for how the window was left: 0 after a
    // successful installation, 1603 after a failed one, 1602 when nothing was
    // installed (foundation/exit_codes.h).
    int ExitCode() const { return exitCode_.load(); }

    // INotifyUI: only "click".
    void Notify(TNotifyUI& msg) override;
    // IInstallNotify, called on the install thread.
    void OnInstallStart() override {}
    void OnInstallFinish(bool success) override;

    // The folder field and the folder checks.
    void FillFolderField();
    // The browse button: the folder picker starts as the signed-in user
    // (folder_picker_run.h); its answer comes back with WM_FOLDER_PICKED.
    void BrowseInstallFolder();
    bool StartInstall();
    bool ValidateInstallPath(const std::wstring& folder);
    int ConfirmOverwrite();
    // Ends a folder picker that still runs (its browser closes) and removes
    // its program: when the window has been left.
    void StopFolderPicker() { folderPicker_.Stop(); }
    // The first page: higher version installed, client running, or the start page.
    void ChooseFirstPage();

protected:
    LPCWSTR GetWindowClassName() const override { return L"UIKVInstallMainFrame"; }
    void OnFinalMessage(HWND hwnd) override;
    void OnSkinCreated() override;
    bool HandleFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // Neither the close button nor Alt+F4 ends an installation half-way.
    bool CloseAllowed() const override;

private:
    void FindControls();
    void OnInstallFinished(bool success);
    void OnInstallThreadEnded();
    // While the installation runs, Windows is asked to hold a shutdown.
    void BlockShutdown(bool block);
    void OnFinishTimer();
    void OnProgress(int percent);
    void ShowFailurePage(const std::wstring& reason);
    void LaunchClient();
    void LoadLicenceText();
    // Grows (+1) or shrinks (-1) the window by the folder row's height.
    void ResizeForPathRow(int direction, HWND insertAfter = HWND_TOP);
    // The folder picker's answer, taken in as a folder from the browser.
    void OnFolderPicked();
    void ShowFolderPickerFailure();

    CKVInstallMgr installManager_;

    CButtonUI* btnClose_ = nullptr;
    CButtonUI* btnStartInstall_ = nullptr;
    CButtonUI* btnProtocol_ = nullptr;
    CButtonUI* btnSelectPath_ = nullptr;
    CEditUI* editPath_ = nullptr;
    CControlUI* layoutRoot_ = nullptr;
    CControlUI* layoutInitUI_ = nullptr;
    CControlUI* layoutChoosePath_ = nullptr;
    CControlUI* layoutBottom_ = nullptr;
    CControlUI* layoutWindowBG_ = nullptr;
    CControlUI* layoutProgress_ = nullptr;
    CControlUI* layoutSucceeded_ = nullptr;
    CControlUI* layoutFailed_ = nullptr;
    CControlUI* failedInfo_ = nullptr;
    CRichEditUI* editProtocol_ = nullptr;
    CProgressUI* progressInstall_ = nullptr;
    CControlUI* labelProgress_ = nullptr;
    COptionUI* optReadProtocol_ = nullptr;
    COptionUI* optCustomInstall_ = nullptr;
    CButtonUI* btnReadProtocolContinue_ = nullptr;
    CControlUI* layoutProtocol_ = nullptr;
    CControlUI* layoutClientRunning_ = nullptr;
    CControlUI* layoutHigherVersion_ = nullptr;
    CControlUI* layoutInfoButtons_ = nullptr;
    CButtonUI* btnInfoContinue_ = nullptr;
    CButtonUI* btnInfoCancel_ = nullptr;
    CButtonUI* btnFailedRetry_ = nullptr;
    CControlUI* labelProgramName_ = nullptr;
    CControlUI* labelClientRunning_ = nullptr;
    CControlUI* labelHigherVersion_ = nullptr;

    UINT_PTR finishTimer_ = 0;
    std::wstring installFolder_;
    bool enlarged_ = false;
    std::atomic<bool> installing_{false};
    std::atomic<int> exitCode_{kExitUserCancelled};
    // From Start until WM_INSTALL_THREAD_ENDED: no new installation meanwhile.
    bool installThreadActive_ = false;
    CInstallThread installThread_;
    // One folder picker at a time: from the browse button until its answer is taken.
    CFolderPickerRun folderPicker_;
    bool pickingFolder_ = false;
};
