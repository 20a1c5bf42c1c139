// The uninstaller window: one borderless skinned window that asks the user to
// confirm the removal (or warns that the client is running), runs the
// uninstall manager on the uninstall thread while a farewell panel animates
// its progress bar on the window's own timers, and ends on the success page,
// closing itself two seconds after the uninstall thread has finished.
#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "foundation/lock.h"
#include "skinui/skin_frame.h"
#include "skinui/skinui.h"
#include "uninstall_manager.h"
#include "uninstall_notify.h"

// The uninstall manager's end, carried from the uninstall thread to the window
// thread (wParam: the result).
inline constexpr UINT WM_UNINSTALL_END = WM_USER + 1236;
// The last page's outcome when the uninstall thread could not be started.
inline constexpr int kUninstallNotStarted = 3;

// The window's timers: the bar's animation, the least time the farewell panel
// is shown, and the pause between the thread's end and the window's close.
inline constexpr UINT_PTR kAnimationTimerId = 3300;
inline constexpr UINT kAnimationTimerMs = 100;
inline constexpr UINT_PTR kHoldTimerId = 4400;
inline constexpr UINT kHoldTimerMs = 3000;
inline constexpr UINT_PTR kCloseTimerId = 5500;
inline constexpr UINT kCloseTimerMs = 2000;

class CMainFrame : public CSkinFrameWnd, public IUnInstallNotify {
public:
    CMainFrame();
    ~CMainFrame() override;

    CKVUnInstallMgr& UninstallManager() { return uninstallManager_; }
    UINT_PTR AnimationTimer() const { return animationTimer_; }
    UINT_PTR HoldTimer() const { return holdTimer_; }
    UINT_PTR CloseTimer() const { return closeTimer_; }

    // What the uninstall thread runs instead of the manager's Uninstall; the
    // window tests decide with it how long the thread takes. The work ends
    // with OnUnInstallEnd, as the manager does.
    void SetUninstallWorkForTesting(std::function<void()> work) { uninstallWork_ = std::move(work); }

    // The window road's exit code once the uninstall thread has ended: 1602
    // when the user left before the removal started, 1603 when it could not
    // start or left the client's programs behind, 0 when the client is gone.
    int ExitCode() const;

    // INotifyUI: only "click".
    void Notify(TNotifyUI& msg) override;
    // IUnInstallNotify: from the uninstall thread when it has finished (handed
    // over to the window thread, with what stayed), result 0 from the hold
    // timer on the window thread.
    void OnUnInstallEnd(const UninstallEnd& end) override;

protected:
    LPCWSTR GetWindowClassName() const override { return L"UIKVUnInstallMainFrame"; }
    void OnFinalMessage(HWND hwnd) override;
    void OnSkinCreated() override;
    bool HandleFrameMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    // A close request counts only while the close button is enabled: it is
    // disabled while the farewell panel waits for the thread.
    bool CloseAllowed() const override;

private:
    void FindControls();
    void SetTexts();
    void ChooseFirstPage();
    void StartUninstall();
    void OnTimer(UINT_PTR id);
    void AnimateProgress();
    void ShowSuccessPage(int result);

    CKVUnInstallMgr uninstallManager_;

    CButtonUI* btnClose_ = nullptr;
    CButtonUI* btnGoOn_ = nullptr;
    CButtonUI* btnCancel_ = nullptr;
    CControlUI* layoutButtons_ = nullptr;
    CControlUI* layoutStart_ = nullptr;
    CControlUI* layoutUninstalling_ = nullptr;
    CControlUI* layoutSucceeded_ = nullptr;
    CProgressUI* progress_ = nullptr;
    CControlUI* labelProgress_ = nullptr;
    CControlUI* textUnloadInfo_ = nullptr;
    CControlUI* textProgramRunning_ = nullptr;
    CControlUI* layoutRoot_ = nullptr;
    CControlUI* labelProgramName_ = nullptr;
    CControlUI* imageSucceeded_ = nullptr;
    CControlUI* labelSucceeded_ = nullptr;
    CControlUI* textKept_ = nullptr;

    UINT_PTR animationTimer_ = 0;
    UINT_PTR holdTimer_ = 0;
    UINT_PTR closeTimer_ = 0;
    // The bar's next value; doubled on every animation tick. One uninstallation
    // per window, so it starts at 1 with the window and is never reset.
    int progressCounter_ = 1;

    std::function<void()> uninstallWork_;
    bool removalAsked_ = false;  // the user chose to remove the client
    bool uninstallStarted_ = false;
    // What the manager's Uninstall gave, set on the uninstall thread before it ends.
    std::atomic<bool> removalComplete_{true};
    // The window the uninstall thread posts its end to, fixed before the thread starts.
    HWND endTarget_ = nullptr;
    // What the removal could not remove, handed from the uninstall thread.
    CLockCS keptLock_;
    std::vector<std::wstring> kept_;
};
