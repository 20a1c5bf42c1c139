// The uninstaller window in-process, on its real skin: the confirm page and the
// running warning, the farewell panel with its animated bar, the three timers
// against uninstall threads of different lengths, and closing while the
// thread still works. The uninstall thread runs a stand-in for the manager
// that ends when the test says so. Clicks go through the window's own mouse
// messages at the controls' positions.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "expected_dpi.h"
#include "foundation/handles.h"
#include "foundation/processes.h"
#include "foundation/system_info.h"
#include "foundation/text.h"
#include "removal_end_message.h"
#include "test_paths.h"
#include "test_processes.h"
#include "uninstall_thread.h"
#include "uninstaller_frame.h"
#include "uninstaller_window.h"
#include "window_probe.h"

namespace {

bool Chinese() { return IsChineseUI(); }

// The manager's stand-in on the uninstall thread: it works until the test
// finishes it, then tells the window, as the manager does at its end.
class StandInUninstall {
public:
    StandInUninstall() : finish_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}

    std::function<void()> Work(IUnInstallNotify* sink) {
        return [this, sink] {
            WaitForSingleObject(finish_.Get(), INFINITE);
            finishedAt_ = GetTickCount();
            sink->OnUnInstallEnd(UninstallEnd{result_, kept_});
        };
    }
    // What the stand-in reports at its end (the manager's kUninstallDone by
    // default), with the entries that stayed.
    void SetResult(int result, std::vector<std::wstring> kept = {}) {
        result_ = result;
        kept_ = std::move(kept);
    }
    void Finish() { SetEvent(finish_.Get()); }
    DWORD FinishedAt() const { return finishedAt_; }

private:
    UniqueHandle finish_;
    std::atomic<DWORD> finishedAt_{0};
    int result_ = kUninstallDone;
    std::vector<std::wstring> kept_;
};

class UninstallerWindowTest : public ::testing::Test {
protected:
    void TearDown() override {
        standIn_->Finish();
        GetUninstallThread().Wait();
        if (frame_ && IsWindow(frame_->GetHWND())) DestroyWindow(frame_->GetHWND());
        PumpMessages();
    }

    void Open() {
        frame_ = CreateUninstallerWindow(GetModuleHandleW(nullptr));
        ASSERT_NE(frame_, nullptr);
        frame_->SetUninstallWorkForTesting(standIn_->Work(frame_));
        PumpMessages();
    }
    WindowProbe Probe() { return WindowProbe(frame_->PaintManager(), frame_->GetHWND()); }
    CControlUI* Find(const wchar_t* name) { return Probe().Find(name); }
    bool Shown(const wchar_t* name) { return Probe().Shown(name); }
    bool Enabled(const wchar_t* name) { return Probe().Enabled(name); }
    std::wstring Text(const wchar_t* name) { return Probe().Text(name); }
    int BarValue() { return static_cast<CProgressUI*>(Find(L"ProgressUIUnInstall"))->GetValue(); }
    // Presses and releases the mouse over the control, as the window gets it from Windows.
    void Click(const wchar_t* name) { ASSERT_TRUE(Probe().Click(name)); }
    bool Visible() { return IsWindowVisible(frame_->GetHWND()) != FALSE; }
    bool ConfirmPageShown() {
        return Shown(L"HLayUninstallStart") && Shown(L"HLayButtonsArea") && Shown(L"BtnUIGoOn") &&
               Shown(L"BtnUICancelfour") && !Shown(L"VLayUninstallingPanel") && !Shown(L"HLayUninstallSucc");
    }
    bool SuccessPageShown() {
        return Shown(L"HLayUninstallSucc") && !Shown(L"HLayUninstallStart") && !Shown(L"VLayUninstallingPanel") &&
               !Shown(L"HLayButtonsArea");
    }
    bool QuitPosted() {
        MSG msg;
        return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    }

    std::unique_ptr<StandInUninstall> standIn_ = std::make_unique<StandInUninstall>();
    CMainFrame* frame_ = nullptr;
};

TEST_F(UninstallerWindowTest, ConfirmPageAsksTheQuestionWhenNoClientRuns) {
    Open();
    EXPECT_EQ(WindowClass(frame_->GetHWND()), L"UIKVUnInstallMainFrame");
    EXPECT_EQ(WindowTitle(frame_->GetHWND()), L"Kestrano_Unistall_MainWindow");
    RECT r = {};
    GetWindowRect(frame_->GetHWND(), &r);
    EXPECT_EQ(r.right - r.left, frame_->PaintManager().Scale(480));
    EXPECT_EQ(r.bottom - r.top, frame_->PaintManager().Scale(360));
    EXPECT_TRUE(Visible());

    EXPECT_TRUE(ConfirmPageShown());
    EXPECT_TRUE(Shown(L"TextUnloadInfo"));
    EXPECT_FALSE(Shown(L"TextProgameRunning"));
    EXPECT_TRUE(Enabled(L"BtnUIClose"));
    EXPECT_EQ(Text(L"LabelProgramName"), Chinese() ? L"岚雀外教卸载程序" : L"Kestrano Uninstallation");
    EXPECT_EQ(Text(L"TextUnloadInfo"), Chinese() ? L"相伴这么久，真的要说再见了吗?" : L"Do you really want to uninstall?");
    EXPECT_EQ(Text(L"BtnUIGoOn"), Chinese() ? L"继续(&C)" : L"&Continue");
    EXPECT_EQ(Text(L"BtnUICancelfour"), Chinese() ? L"取消" : L"Cancel");
    EXPECT_EQ(frame_->AnimationTimer(), 0u);
    EXPECT_EQ(frame_->HoldTimer(), 0u);
    EXPECT_EQ(frame_->CloseTimer(), 0u);
}

TEST_F(UninstallerWindowTest, AnyRunningClientProgramTurnsTheQuestionIntoTheWarning) {
    const std::wstring warning =
        Chinese() ? L"检测到岚雀外教正在运行，点击[继续]将退出并卸载，点击[取消]将退出卸载！"
                  : L"Kestrano is running, click [Continue] to exit the main program for uninstallation, and click "
                    L"[cancel]to exit uninstallation！";
    for (const wchar_t* program : {L"Update.exe", L"Launch.exe", L"Kestrano.exe"}) {
        SCOPED_TRACE(WideToUtf8(program));
        StartedProcess client = StartProgram(SampleClientsDir() + L"\\" + program, L"");
        ASSERT_TRUE(client.process) << "not started: error " << GetLastError();
        DWORD exitCode = STILL_ACTIVE;
        ASSERT_TRUE(WaitUntil([&] { return IsProcessRunning(program); }, 60000))
            << "not seen running; "
            << (WaitForExit(client, 0, &exitCode) ? "it ended with " + std::to_string(exitCode) : "it still runs");
        Open();
        EXPECT_TRUE(ConfirmPageShown());
        EXPECT_FALSE(Shown(L"TextUnloadInfo"));
        EXPECT_TRUE(Shown(L"TextProgameRunning"));
        EXPECT_EQ(Text(L"TextProgameRunning"), warning);
        EndProcess(client);
        ASSERT_TRUE(WaitUntil([&] { return !IsProcessRunning(program); }, 60000));
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
    }
    frame_ = nullptr;
}

// Cancel, the close button and a system close (Alt+F4) on the first page end
// the program without removing anything.
TEST_F(UninstallerWindowTest, LeavingTheFirstPageHidesTheWindowAndQuits) {
    for (const wchar_t* how : {L"BtnUICancelfour", L"BtnUIClose", L"Alt+F4"}) {
        SCOPED_TRACE(WideToUtf8(how));
        Open();
        if (std::wstring(how) == L"Alt+F4") {
            SendMessageW(frame_->GetHWND(), WM_CLOSE, 0, 0);
        } else {
            Click(how);
        }
        EXPECT_TRUE(QuitPosted());
        EXPECT_FALSE(Visible());
        EXPECT_TRUE(IsWindow(frame_->GetHWND()));
        EXPECT_FALSE(GetUninstallThread().IsRunning());
        EXPECT_EQ(frame_->HoldTimer(), 0u);
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
    }
    frame_ = nullptr;
}

TEST_F(UninstallerWindowTest, ContinueShowsTheFarewellPanelAndTheBarDoublesUpTo64) {
    Open();
    EXPECT_EQ(Text(L"LabelProgress"), L"0%");
    EXPECT_EQ(BarValue(), 0);
    Click(L"BtnUIGoOn");
    const DWORD continued = GetTickCount();
    EXPECT_TRUE(Shown(L"VLayUninstallingPanel"));
    EXPECT_FALSE(Shown(L"HLayUninstallStart"));
    EXPECT_FALSE(Shown(L"HLayButtonsArea"));
    EXPECT_FALSE(Shown(L"HLayUninstallSucc"));
    EXPECT_FALSE(Enabled(L"BtnUIClose"));
    EXPECT_EQ(frame_->AnimationTimer(), kAnimationTimerId);
    EXPECT_EQ(frame_->HoldTimer(), kHoldTimerId);
    EXPECT_TRUE(GetUninstallThread().IsRunning());

    // Each label the window shows, with the time since Continue, until 64%.
    struct Seen {
        std::wstring label;
        int bar;
        DWORD at;
    };
    std::vector<Seen> seen;
    while (GetTickCount() - continued < 2950 && (seen.empty() || seen.back().label != L"64%")) {
        // One message at a time, the label looked at after each: a busy
        // machine that holds this thread back past several ticks still shows
        // every step (each tick is one message).
        MSG msg;
        if (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        } else {
            Sleep(1);
        }
        std::wstring label = Text(L"LabelProgress");
        if (label != L"0%" && (seen.empty() || seen.back().label != label))
            seen.push_back({label, BarValue(), GetTickCount() - continued});
    }
    const std::vector<std::wstring> doubling = {L"2%", L"4%", L"8%", L"16%", L"32%", L"64%"};
    std::vector<std::wstring> labels;
    for (const Seen& s : seen) labels.push_back(s.label);
    ASSERT_EQ(labels, doubling);
    // The bar is one step behind its label: 1 while the label shows 2%.
    EXPECT_EQ(seen[0].bar, 1);
    EXPECT_EQ(seen[5].bar, 32);
    // One step per 100 ms tick: 2% after the first, 64% after the sixth.
    EXPECT_GE(seen[0].at, 80u);
    EXPECT_GE(seen[5].at, 500u);

    // From then on the label stays and the bar ends at 64.
    PumpMessages(500);
    EXPECT_EQ(Text(L"LabelProgress"), L"64%");
    EXPECT_EQ(BarValue(), 64);
    EXPECT_TRUE(Shown(L"VLayUninstallingPanel"));
}

// The uninstall thread's length against the window's timers: the success page
// comes with the thread's end or after 3 s, whichever is first, and the window
// closes 2 s after the thread's end.
TEST_F(UninstallerWindowTest, SuccessPageAndCloseFollowTheThreadsEnd) {
    const DWORD threadLengths[] = {500, 2000, 10000};
    for (DWORD length : threadLengths) {
        SCOPED_TRACE(length);
        standIn_ = std::make_unique<StandInUninstall>();
        Open();
        Click(L"BtnUIGoOn");
        const DWORD continued = GetTickCount();

        // The window's life, seen in small steps, with the time since Continue.
        DWORD successAt = 0, holdFiredAt = 0, quitAt = 0, finishedAt = 0;
        bool holdPendingAtSuccess = false, closeEnabledAtSuccess = false, successAtHold = false;
        bool visibleUntilQuit = true;
        while (!quitAt && GetTickCount() - continued < length + 8000) {
            bool quit = PumpMessages(5);
            DWORD now = GetTickCount() - continued;
            if (!finishedAt && now >= length) {
                standIn_->Finish();
                finishedAt = now;
            }
            if (!successAt && SuccessPageShown()) {
                successAt = now;
                holdPendingAtSuccess = frame_->HoldTimer() != 0;
                closeEnabledAtSuccess = Enabled(L"BtnUIClose");
            }
            if (!holdFiredAt && frame_->HoldTimer() == 0) {
                holdFiredAt = now;
                successAtHold = SuccessPageShown();
            }
            if (quit) {
                quitAt = now;
            } else if (!Visible()) {
                visibleUntilQuit = false;
            }
        }
        ASSERT_NE(quitAt, 0u) << "the window did not close";
        EXPECT_TRUE(visibleUntilQuit);
        EXPECT_FALSE(Visible());
        EXPECT_TRUE(IsWindow(frame_->GetHWND()));
        EXPECT_TRUE(SuccessPageShown());
        EXPECT_TRUE(closeEnabledAtSuccess);
        // A hold timer that fires on the success page changes nothing.
        if (holdFiredAt) {
            EXPECT_TRUE(successAtHold);
        }
        // The window closes 2 s after the thread has ended, never before.
        EXPECT_GE(quitAt, finishedAt + 1900);
        if (length < kHoldTimerMs) {
            // The thread's end brings the success page before the hold timer.
            EXPECT_GE(successAt, finishedAt);
            EXPECT_TRUE(holdPendingAtSuccess);
        } else {
            // The hold timer shows it after 3 s while the thread still works.
            EXPECT_GE(successAt, 2900u);
            EXPECT_LT(successAt, finishedAt);
            EXPECT_FALSE(holdPendingAtSuccess);
            EXPECT_EQ(holdFiredAt, successAt);
        }
        if (length == 2000) {
            // The hold timer fires after the thread's end and before the close.
            EXPECT_GT(holdFiredAt, successAt);
            EXPECT_LT(holdFiredAt, quitAt);
        }
        standIn_->Finish();
        GetUninstallThread().Wait();
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
    }
    frame_ = nullptr;
}

// While the thread works the close button is disabled and a system close is
// ignored; on the success page both hide the window and end the loop, and the
// program's entry then waits for the thread.
TEST_F(UninstallerWindowTest, ClosingTheSuccessPageHidesTheWindowWhileTheThreadStillWorks) {
    for (const wchar_t* how : {L"BtnUIClose", L"Alt+F4"}) {
        SCOPED_TRACE(WideToUtf8(how));
        standIn_ = std::make_unique<StandInUninstall>();
        Open();
        Click(L"BtnUIGoOn");
        auto close = [&] {
            if (std::wstring(how) == L"Alt+F4") {
                SendMessageW(frame_->GetHWND(), WM_CLOSE, 0, 0);
            } else {
                Click(L"BtnUIClose");
            }
        };
        close();
        EXPECT_FALSE(QuitPosted());
        EXPECT_TRUE(Visible());
        EXPECT_TRUE(Shown(L"VLayUninstallingPanel"));

        // The hold timer shows the success page after 3 s.
        DWORD start = GetTickCount();
        while (!SuccessPageShown() && GetTickCount() - start < 6000) PumpMessages(10);
        ASSERT_TRUE(SuccessPageShown());
        ASSERT_TRUE(GetUninstallThread().IsRunning());
        close();
        EXPECT_TRUE(QuitPosted());
        EXPECT_FALSE(Visible());
        EXPECT_TRUE(IsWindow(frame_->GetHWND()));
        EXPECT_TRUE(GetUninstallThread().IsRunning());

        // What the entry does after the loop: wait for the thread, which
        // finishes a little later.
        std::thread finisher([&] {
            Sleep(300);
            standIn_->Finish();
        });
        GetUninstallThread().Wait();
        finisher.join();
        EXPECT_NE(standIn_->FinishedAt(), 0u);
        EXPECT_FALSE(GetUninstallThread().IsRunning());
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
    }
    frame_ = nullptr;
}

// The window owns the manager the thread works on: a window destroyed while
// the thread still runs is deleted only after the thread has ended.
TEST_F(UninstallerWindowTest, DestroyedWindowWaitsForTheThreadBeforeItGoes) {
    Open();
    Click(L"BtnUIGoOn");
    ASSERT_TRUE(GetUninstallThread().IsRunning());
    std::thread finisher([&] {
        Sleep(300);
        standIn_->Finish();
    });
    DestroyWindow(frame_->GetHWND());
    EXPECT_FALSE(GetUninstallThread().IsRunning());
    EXPECT_NE(standIn_->FinishedAt(), 0u);
    finisher.join();
    frame_ = nullptr;
    PumpMessages();
}

// When the client's programs could not all be removed, the last page says so
// instead of "succeeded", names what stayed and says how to finish, and the
// window waits for the user to close it.
TEST_F(UninstallerWindowTest, IncompleteRemovalIsSaidOnTheLastPage) {
    const bool chinese = Chinese();
    const struct {
        const char* what;
        std::vector<std::wstring> kept;
        std::wstring message;
    } cases[] = {
        {"one file held",
         {L"1.27.0.786\\Kestrano.exe"},
         chinese ? L"\u201CKestrano.exe\u201D未能删除，可能正被其他程序使用。请关闭该程序后再次运行卸载，即可完成卸载。"
                 : L"\"Kestrano.exe\" could not be removed; a program may still be using it. Close that "
                   L"program and run the uninstallation again to finish."},
        {"a folder and two more",
         {L"1.26.0.700", L"Launch.exe", L"uninst.exe"},
         chinese ? L"\u201C1.26.0.700\u201D及另外2项未能删除，可能正被其他程序使用。请关闭该程序后再次运行卸载，即可完成卸载。"
                 : L"\"1.26.0.700\" and 2 more could not be removed; a program may still be using them. Close "
                   L"that program and run the uninstallation again to finish."},
        {"nothing named",
         {},
         chinese ? L"岚雀外教的部分文件未能删除，可能正被其他程序使用。请关闭该程序后再次运行卸载，即可完成卸载。"
                 : L"Some of Kestrano's files could not be removed; a program may still be using them. Close that "
                   L"program and run the uninstallation again to finish."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standIn_ = std::make_unique<StandInUninstall>();
        standIn_->SetResult(kUninstallFilesLeft, c.kept);
        Open();
        const std::wstring succeeded = Text(L"LabelUninstallSucc");
        EXPECT_FALSE(Shown(L"TextUninstallKept"));
        Click(L"BtnUIGoOn");
        standIn_->Finish();
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 60000 && Text(L"LabelUninstallSucc") == succeeded) PumpMessages(10);
        EXPECT_TRUE(SuccessPageShown());
        EXPECT_EQ(Text(L"LabelUninstallSucc"), chinese ? L"卸载未完成！" : L"Uninstallation incomplete!");
        EXPECT_TRUE(Shown(L"TextUninstallKept"));
        EXPECT_EQ(Text(L"TextUninstallKept"), c.message);
        // No tick: the amber picture in its place, so the label keeps its place.
        CControlUI* picture = frame_->PaintManager().FindControl(L"ImageUninstallSucc");
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->GetBkImage(), L"img_uninstall_incomplete.png");
        EXPECT_TRUE(Enabled(L"BtnUIClose"));
        EXPECT_EQ(frame_->CloseTimer(), 0u);
        // A warning: screen readers read its message as an alert, and with the focused close button.
        CPaintManagerUI& manager = frame_->PaintManager();
        EXPECT_TRUE(manager.IsPageAlert(manager.FindControl(L"TextUninstallKept")));
        EXPECT_EQ(manager.PageMessage(), c.message);
        EXPECT_EQ(manager.PageTitle(), chinese ? L"卸载未完成！" : L"Uninstallation incomplete!");
        GetUninstallThread().Wait();
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
    }
    frame_ = nullptr;
}

// A long name is shown by its start and its end around an ellipsis.
TEST(KeptNames, ALongNameKeepsItsStartAndEnd) {
    EXPECT_EQ(ShownKeptName(L"1.27.0.786\\res\\Kestrano.exe"), L"Kestrano.exe");
    EXPECT_EQ(ShownKeptName(L"Launch.exe"), L"Launch.exe");
    const std::wstring exactly(kShownKeptNameLength, L'a');
    EXPECT_EQ(ShownKeptName(L"res\\" + exactly), exactly);
    EXPECT_EQ(ShownKeptName(L"res\\abcdefghijklmnopqrstuvwxyz0123456789-library.dll"),
              L"abcdefghijklmnopqrst\u2026library.dll");
    // A character outside the basic plane (two UTF-16 units) is kept or left out whole.
    const std::wstring face = L"\U0001F600";
    EXPECT_EQ(ShownKeptName(std::wstring(19, L'a') + face + L"0123456789-library.dll"),
              std::wstring(19, L'a') + L"\u2026library.dll");
    EXPECT_EQ(ShownKeptName(L"abcdefghijklmnopqrstuvwxyz0123456789" + face + L"abcdefghij"),
              L"abcdefghijklmnopqrst\u2026abcdefghij");
}

// Every text on every page is shown whole, in the user's language and at the
// display's DPI: the running warning, the question, the farewell panel at 64%,
// and the last page both for a removal that succeeded and for one left
// incomplete.
TEST_F(UninstallerWindowTest, EveryPageShowsItsTextsWhole) {
    StartedProcess client = StartProgram(SampleClientsDir() + L"\\Kestrano.exe", L"");
    ASSERT_TRUE(WaitUntil([] { return IsProcessRunning(L"Kestrano.exe"); }, 60000));
    Open();
    ASSERT_EQ(static_cast<int>(frame_->PaintManager().GetDpi()), ExpectedDpi());
    EXPECT_TRUE(Shown(L"TextProgameRunning"));
    EXPECT_TRUE(Probe().NothingCutOff()) << "running warning";
    EndProcess(client);
    ASSERT_TRUE(WaitUntil([] { return !IsProcessRunning(L"Kestrano.exe"); }, 60000));
    DestroyWindow(frame_->GetHWND());
    PumpMessages();

    // The widest names a page can show: as many wide Latin letters or Chinese
    // characters as the page keeps of a name.
    const std::wstring wideLatin = std::wstring(40, L'W') + L".dll";
    const std::wstring wideChinese = std::wstring(40, L'\u9e1f') + L".dat";
    const struct {
        const char* what;
        int result;
        std::vector<std::wstring> kept;
    } ends[] = {
        {"removal succeeded", kUninstallDone, {}},
        {"one file held", kUninstallFilesLeft, {L"1.27.0.786\\Kestrano.exe"}},
        {"a long Latin name and more", kUninstallFilesLeft, {wideLatin, L"Launch.exe", L"uninst.exe"}},
        {"a long Chinese name and more", kUninstallFilesLeft, {L"res\\" + wideChinese, L"Launch.exe"}},
        {"nothing named", kUninstallFilesLeft, {}},
        {"removal not started", kUninstallNotStarted, {}},
    };
    for (const auto& end : ends) {
        SCOPED_TRACE(end.what);
        standIn_ = std::make_unique<StandInUninstall>();
        standIn_->SetResult(end.result, end.kept);
        Open();
        EXPECT_TRUE(Probe().NothingCutOff()) << "question";
        Click(L"BtnUIGoOn");
        ASSERT_TRUE(WaitUntil([&] {
            PumpMessages();
            return Text(L"LabelProgress") == L"64%";
        }, 60000));
        EXPECT_TRUE(Probe().NothingCutOff()) << "farewell panel";
        standIn_->Finish();
        ASSERT_TRUE(WaitUntil([&] {
            PumpMessages();
            return SuccessPageShown();
        }, 60000));
        EXPECT_EQ(Shown(L"TextUninstallKept"), end.result != kUninstallDone);
        EXPECT_TRUE(Probe().NothingCutOff()) << "last page";
        GetUninstallThread().Wait();
        DestroyWindow(frame_->GetHWND());
        PumpMessages();
    }
    frame_ = nullptr;
}

// On every page: which control has the focus, which one Enter presses and
// which one Esc presses; and a name for every control a screen reader meets.
TEST_F(UninstallerWindowTest, EachPageHasItsFocusDefaultAndCancelAndEveryControlItsName) {
    Open();
    EXPECT_EQ(Probe().Unnamed(), std::vector<std::wstring>{});
    EXPECT_EQ(Probe().FocusName(), L"BtnUIGoOn");
    EXPECT_EQ(Probe().DefaultName(), L"BtnUIGoOn");
    EXPECT_EQ(Probe().CancelName(), L"BtnUICancelfour");
    Click(L"BtnUIGoOn");
    PumpMessages();
    // The farewell panel: nothing to press, the close button disabled.
    EXPECT_EQ(Probe().FocusName(), L"");
    EXPECT_EQ(Probe().DefaultName(), L"");
    EXPECT_EQ(Probe().CancelName(), L"");
    standIn_->Finish();
    ASSERT_TRUE(WaitUntil([&] {
        PumpMessages();
        return SuccessPageShown();
    }, 60000));
    // Enter presses the focused close button.
    EXPECT_EQ(Probe().FocusName(), L"BtnUIClose");
    EXPECT_EQ(Probe().DefaultName(), L"BtnUIClose");
    EXPECT_EQ(Probe().CancelName(), L"BtnUIClose");
}

TEST_F(UninstallerWindowTest, CaptionBandDragsTheWindowExceptOverTheCloseButton) {
    Open();
    auto hitTest = [&](int x, int y) {
        POINT pt = {frame_->PaintManager().Scale(x), frame_->PaintManager().Scale(y)};
        ClientToScreen(frame_->GetHWND(), &pt);
        return SendMessageW(frame_->GetHWND(), WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    };
    EXPECT_EQ(hitTest(100, 20), HTCAPTION);
    EXPECT_EQ(hitTest(400, 48), HTCAPTION);
    EXPECT_EQ(hitTest(463, 14), HTCLIENT);
    EXPECT_EQ(hitTest(240, 200), HTCLIENT);
    EXPECT_EQ(hitTest(280, 320), HTCLIENT);
}

}  // namespace
