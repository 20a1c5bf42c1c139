// Worker threads, the message thread and the locks: start and stop rules,
// the start handshake, thread messages and synchronous calls, naming, and
// the scope guard.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/base_thread.h"
#include "foundation/handles.h"
#include "foundation/lock.h"
#include "foundation/message_thread.h"
#include "test_processes.h"

// The probe classes live outside any namespace: the debugger name of a thread
// spells the class name as the run-time type information gives it.

// A worker whose Run waits until it is released or told to stop. With
// stopItself set, Run calls Stop on its own object first and then waits for
// the release only, to show that the thread keeps running.
class CWorkerProbe : public CBaseThread {
public:
    ~CWorkerProbe() override {
        SetEvent(release.Get());
        Stop();
    }

    UniqueHandle release{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle stopCalled{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    bool stopItself = false;
    std::atomic<int> runs{0};
    std::atomic<void*> lastParam{nullptr};
    std::atomic<int> stopResult{0};
    std::atomic<bool> sawStopSignal{false};
    std::atomic<int> priorityAfterStop{0};
    std::atomic<bool> returned{false};

protected:
    int Run(void* param) override {
        lastParam = param;
        ++runs;
        if (stopItself) {
            stopResult = Stop();
            sawStopSignal = IsStopSignaled();
            priorityAfterStop = GetThreadPriority(GetCurrentThread());
            SetEvent(stopCalled.Get());
            WaitForSingleObject(release.Get(), INFINITE);
        } else {
            HANDLE waits[2] = {release.Get(), GetStopEvent()};
            WaitForMultipleObjects(2, waits, FALSE, INFINITE);
            sawStopSignal = IsStopSignaled();
        }
        returned = true;
        return 7;
    }
};

// Messages the recording thread understands.
constexpr UINT kRecord = WM_APP + 1;       // appends wParam to the received list
constexpr UINT kDouble = WM_APP + 2;       // returns wParam * 2 and notes the thread it ran on
constexpr UINT kBlock = WM_APP + 3;        // signals "entered", then waits for the gate
constexpr UINT kStopSelf = WM_APP + 4;     // returns the result of Stop called on the thread
constexpr UINT kSendToSelf = WM_APP + 5;   // returns SendToThread(kDouble, wParam) called on the thread
constexpr UINT kUnknown = WM_APP + 99;     // left to the base class

class CRecordingMessageThread : public CMessageThread {
public:
    ~CRecordingMessageThread() override {
        SetEvent(gate.Get());
        Stop();
    }

    std::vector<WPARAM> Received() {
        CAutoLock guard(&lock_);
        return received_;
    }

    UniqueHandle gate{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    UniqueHandle entered{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    std::atomic<bool> ranOnOwnThread{false};

protected:
    int OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, int* handled) override {
        switch (msg) {
            case kRecord: {
                CAutoLock guard(&lock_);
                received_.push_back(wParam);
                *handled = 1;
                return 0;
            }
            case kDouble:
                ranOnOwnThread = GetCurrentThreadId() == GetThreadId();
                *handled = 1;
                return static_cast<int>(wParam) * 2;
            case kBlock:
                SetEvent(entered.Get());
                WaitForSingleObject(gate.Get(), INFINITE);
                *handled = 1;
                return 0;
            case kStopSelf:
                *handled = 1;
                return Stop();
            case kSendToSelf:
                *handled = 1;
                return SendToThread(kDouble, wParam, 0);
            default:
                return CMessageThread::OnMessage(msg, wParam, lParam, handled);
        }
    }

private:
    CLockCS lock_;
    std::vector<WPARAM> received_;
};

namespace {

// Runs a call on a thread of its own, so that a call that never returns fails
// the test instead of hanging the run. A call that is still blocked when the
// object goes away is left behind with its copy of the function.
class CallOnThread {
public:
    explicit CallOnThread(std::function<void()> call) : call_(new std::function<void()>(std::move(call))) {
        handle_.Reset(CreateThread(nullptr, 0, &CallOnThread::Proc, call_, 0, nullptr));
    }
    ~CallOnThread() {
        if (FinishedWithin(0)) delete call_;
    }
    CallOnThread(const CallOnThread&) = delete;
    CallOnThread& operator=(const CallOnThread&) = delete;

    bool FinishedWithin(DWORD ms) { return handle_ && WaitForSingleObject(handle_.Get(), ms) == WAIT_OBJECT_0; }

private:
    static DWORD WINAPI Proc(void* raw) {
        (*static_cast<std::function<void()>*>(raw))();
        return 0;
    }
    std::function<void()>* call_;
    UniqueHandle handle_;
};

constexpr DWORD kPatienceMs = 5000;
constexpr char kExeBase[] = "thread_tests";

std::string Narrow(const wchar_t* text) {
    std::string result;
    for (; text && *text; ++text) result += static_cast<char>(*text);
    return result;
}

// Counts calls, to see what the scope guard does with a lock.
class CountingLock : public ILock {
public:
    bool Lock() override {
        ++locks;
        return true;
    }
    bool Unlock() override {
        ++unlocks;
        return true;
    }
    int locks = 0;
    int unlocks = 0;
};

}  // namespace

// ---- Locks ----

TEST(AutoLock, UnlocksWhenTheScopeIsLeftAlsoByAnException) {
    CountingLock lock;
    {
        CAutoLock guard(&lock);
        EXPECT_EQ(lock.locks, 1);
        EXPECT_EQ(lock.unlocks, 0);
    }
    EXPECT_EQ(lock.unlocks, 1);

    try {
        CAutoLock guard(&lock);
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(lock.locks, 2);
    EXPECT_EQ(lock.unlocks, 2);

    CAutoLock nothing(nullptr);  // a guard without a lock does nothing
}

// The critical section keeps other threads out while held, and an exception
// leaving the guarded scope gives it back (the owning thread could re-enter
// anyway, so another thread has to try).
TEST(AutoLock, CriticalSectionIsExclusiveAndFreedAfterAnException) {
    CLockCS lock;
    std::atomic<bool> entered{false};
    std::unique_ptr<CallOnThread> other;
    {
        CAutoLock guard(&lock);
        other = std::make_unique<CallOnThread>([&] {
            CAutoLock theirs(&lock);
            entered = true;
        });
        EXPECT_FALSE(other->FinishedWithin(200));
        EXPECT_FALSE(entered);
    }
    EXPECT_TRUE(other->FinishedWithin(kPatienceMs));
    EXPECT_TRUE(entered);

    try {
        CAutoLock guard(&lock);
        throw std::runtime_error("leaves the scope");
    } catch (const std::runtime_error&) {
    }
    CallOnThread after([&] { CAutoLock theirs(&lock); });
    EXPECT_TRUE(after.FinishedWithin(kPatienceMs));
}

// ---- CBaseThread ----

TEST(BaseThread, StartOnARunningThreadReturnsOneAndLeavesItAlone) {
    CWorkerProbe worker;
    int token = 0;
    ASSERT_EQ(worker.Start("first", &token), 0);
    DWORD id = worker.GetThreadId();
    EXPECT_NE(id, 0u);
    ASSERT_TRUE(WaitUntil([&] { return worker.runs == 1; }, kPatienceMs));  // Run follows the handshake
    EXPECT_EQ(worker.lastParam, &token);

    EXPECT_EQ(worker.Start("second", nullptr), 1);
    EXPECT_EQ(worker.GetThreadId(), id);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_FALSE(worker.IsStopSignaled());
    EXPECT_EQ(worker.runs, 1);
    EXPECT_STREQ(worker.GetThreadNameA(), "thread_tests_CWorkerProbe_first");

    EXPECT_EQ(worker.Stop(), 0);
    EXPECT_TRUE(worker.sawStopSignal);
    EXPECT_TRUE(worker.returned);
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.GetThreadId(), 0u);
}

// The first thread is ended by the stop event; the second start on the same
// object resets that event, so the new thread runs until it is stopped.
TEST(BaseThread, StartAfterTheThreadEndedStartsANewThread) {
    CWorkerProbe worker;
    int first = 0;
    int second = 0;
    ASSERT_EQ(worker.Start(nullptr, &first), 0);
    ASSERT_EQ(worker.SignalStop(), 0);
    ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, kPatienceMs));
    EXPECT_TRUE(worker.sawStopSignal);
    EXPECT_TRUE(worker.IsStopSignaled());

    worker.sawStopSignal = false;
    worker.returned = false;
    ASSERT_EQ(worker.Start("again", &second), 0);
    EXPECT_FALSE(worker.IsStopSignaled());
    EXPECT_NE(worker.GetThreadId(), 0u);
    ASSERT_TRUE(WaitUntil([&] { return worker.runs == 2; }, kPatienceMs));
    EXPECT_EQ(worker.lastParam, &second);
    EXPECT_STREQ(worker.GetThreadNameA(), "thread_tests_CWorkerProbe_again");

    EXPECT_EQ(worker.Stop(), 0);  // 0: the second thread was still running
    EXPECT_TRUE(worker.sawStopSignal);
}

// Any thread may ask whether the worker runs (the log's writers do, on every
// line); only the owner, which starts and stops it, closes the thread's
// handle. Were the asking thread to close it, the owner's next wait or close
// would hit a closed handle, or one that Windows has since given to another object.
TEST(BaseThread, AskingFromAnotherThreadLeavesTheHandleToTheOwner) {
    class CHandleProbe : public CWorkerProbe {
    public:
        using CBaseThread::GetThreadHandle;
    };
    CHandleProbe worker;
    ASSERT_EQ(worker.Start(nullptr, nullptr), 0);
    const HANDLE handle = worker.GetThreadHandle();
    ASSERT_NE(handle, nullptr);
    SetEvent(worker.release.Get());
    ASSERT_EQ(WaitForSingleObject(handle, kPatienceMs), WAIT_OBJECT_0);

    std::atomic<int> answers{0};
    std::vector<std::unique_ptr<CallOnThread>> askers;
    for (int i = 0; i < 4; ++i)
        askers.push_back(std::make_unique<CallOnThread>([&] {
            if (!worker.IsRunning()) ++answers;
        }));
    for (auto& asker : askers) ASSERT_TRUE(asker->FinishedWithin(kPatienceMs));
    EXPECT_EQ(answers, 4);

    EXPECT_EQ(worker.GetThreadHandle(), handle);
    DWORD exitCode = 0;
    EXPECT_TRUE(GetExitCodeThread(handle, &exitCode)) << "the handle was closed by an asking thread";
    EXPECT_EQ(exitCode, 7u);
    EXPECT_EQ(worker.Stop(), 1);  // the owner closes the ended thread's handle
    EXPECT_EQ(worker.GetThreadHandle(), nullptr);
    EXPECT_EQ(worker.GetThreadId(), 0u);
}

TEST(BaseThread, StopAndSignalStopWithoutARunningThreadReturnOne) {
    CWorkerProbe never;
    EXPECT_EQ(never.Stop(), 1);
    EXPECT_EQ(never.SignalStop(), 1);
    EXPECT_FALSE(never.IsStopSignaled());

    // A thread that has ended by itself, its handle still held by the object.
    CWorkerProbe ended;
    ASSERT_EQ(ended.Start(nullptr, nullptr), 0);
    UniqueHandle own(OpenThread(SYNCHRONIZE, FALSE, ended.GetThreadId()));
    ASSERT_TRUE(own);
    SetEvent(ended.release.Get());
    ASSERT_EQ(WaitForSingleObject(own.Get(), kPatienceMs), WAIT_OBJECT_0);
    EXPECT_EQ(ended.Stop(), 1);
    EXPECT_EQ(ended.GetThreadId(), 0u);
    EXPECT_FALSE(ended.sawStopSignal);

    CWorkerProbe stopped;
    ASSERT_EQ(stopped.Start(nullptr, nullptr), 0);
    ASSERT_EQ(stopped.Stop(), 0);
    EXPECT_EQ(stopped.Stop(), 1);
    EXPECT_EQ(stopped.SignalStop(), 1);
}

TEST(BaseThread, StopFromInsideRunReturnsAbortAndTheThreadKeepsRunning) {
    CWorkerProbe worker;
    worker.stopItself = true;
    ASSERT_EQ(worker.Start(nullptr, nullptr), 0);
    ASSERT_EQ(WaitForSingleObject(worker.stopCalled.Get(), kPatienceMs), WAIT_OBJECT_0);

    EXPECT_EQ(worker.stopResult, E_ABORT);
    EXPECT_TRUE(worker.sawStopSignal);  // it has been told to stop all the same
    EXPECT_EQ(worker.priorityAfterStop, THREAD_PRIORITY_TIME_CRITICAL);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_TRUE(worker.IsStopSignaled());
    EXPECT_FALSE(worker.returned);

    SetEvent(worker.release.Get());
    EXPECT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, kPatienceMs));
    EXPECT_TRUE(worker.returned);
}

TEST(BaseThread, IsStopSignaledFollowsTheStopEvent) {
    CWorkerProbe worker;
    EXPECT_FALSE(worker.IsStopSignaled());  // no event before the first start
    ASSERT_EQ(worker.Start(nullptr, nullptr), 0);
    EXPECT_FALSE(worker.IsStopSignaled());
    EXPECT_EQ(worker.SignalStop(), 0);
    EXPECT_TRUE(worker.IsStopSignaled());
    EXPECT_TRUE(worker.IsStopSignaled());  // testing does not consume the signal
    EXPECT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }, kPatienceMs));
    EXPECT_TRUE(worker.sawStopSignal);
}

// The debugger name: executable base name, class name, suffix, joined by
// underscores and cut to 126 characters.
TEST(ThreadNames, DebuggerNameOfDerivedClassesAndCutAt126Characters) {
    const std::string longSuffix(200, 'x');
    const std::string workerPrefix = std::string(kExeBase) + "_CWorkerProbe_";
    struct Case {
        const char* suffix;
        std::string expected;
    } cases[] = {
        {"job", workerPrefix + "job"},
        {nullptr, workerPrefix},
        {"", workerPrefix},
        {longSuffix.c_str(), (workerPrefix + longSuffix).substr(0, 126)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suffix ? c.suffix : "(null)");
        CWorkerProbe worker;
        ASSERT_EQ(worker.Start(c.suffix, nullptr), 0);
        EXPECT_EQ(std::string(worker.GetThreadNameA()), c.expected);
        EXPECT_EQ(Narrow(worker.GetThreadNameW()), c.expected);
        EXPECT_EQ(worker.Stop(), 0);
    }

    CRecordingMessageThread messages;
    ASSERT_EQ(messages.Start(nullptr, nullptr), 0);
    EXPECT_STREQ(messages.GetThreadNameA(), "thread_tests_CRecordingMessageThread_");
    EXPECT_EQ(messages.Stop(), 0);

    CBaseThread plain;  // its Run returns at once
    ASSERT_EQ(plain.Start("p", nullptr), 0);
    EXPECT_STREQ(plain.GetThreadNameA(), "thread_tests_CBaseThread_p");
    EXPECT_TRUE(WaitUntil([&] { return !plain.IsRunning(); }, kPatienceMs));
}

TEST(ThreadNames, GetNameTexts) {
    CBaseThread base;
    CWorkerProbe worker;
    CMessageThread messages;
    CRecordingMessageThread recording;
    struct Case {
        CBaseThread* thread;
        const wchar_t* expected;
    } cases[] = {
        {&base, L"BaseThread"},
        {&worker, L"BaseThread"},
        {&messages, L"MessageThread"},
        {&recording, L"MessageThread"},  // inherits the text, as the log thread does
    };
    for (const Case& c : cases) EXPECT_STREQ(c.thread->GetName(), c.expected);
}

// ---- CMessageThread ----

// The start handshake: once Start has returned 0 the message queue exists, so
// a message posted at once is not lost. Each round also restarts the object.
TEST(MessageThread, MessagePostedRightAfterStartIsDelivered) {
    CRecordingMessageThread thread;
    constexpr int kRounds = 25;
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_EQ(thread.Start(nullptr, nullptr), 0) << "round " << round;
        EXPECT_NE(thread.PostToThread(kRecord, static_cast<WPARAM>(round), 0), 0) << "round " << round;
        ASSERT_EQ(thread.Stop(), 0) << "round " << round;  // WM_QUIT comes after the message
    }
    std::vector<WPARAM> expected(kRounds);
    std::iota(expected.begin(), expected.end(), WPARAM{0});
    EXPECT_EQ(thread.Received(), expected);
}

TEST(MessageThread, StartOnARunningMessageThreadReturnsOne) {
    CRecordingMessageThread thread;
    ASSERT_EQ(thread.Start(nullptr, nullptr), 0);
    DWORD id = thread.GetThreadId();
    EXPECT_EQ(thread.Start(nullptr, nullptr), 1);
    EXPECT_EQ(thread.GetThreadId(), id);
    EXPECT_EQ(thread.SendToThread(kDouble, 1, 0), 2);
}

TEST(MessageThread, SendToThreadReturnsTheResultOfOnMessageOnTheThread) {
    CRecordingMessageThread thread;
    ASSERT_EQ(thread.Start(nullptr, nullptr), 0);
    EXPECT_EQ(thread.SendToThread(kDouble, 21, 0), 42);
    EXPECT_TRUE(thread.ranOnOwnThread);
    EXPECT_EQ(thread.SendToThread(kUnknown, 21, 0), 0);
}

// The call record itself, as any poster fills it: the thread answers through
// the record and sets its event; the record stays the poster's.
TEST(MessageThread, SyncCallRecordCarriesResultAndHandledFlag) {
    CRecordingMessageThread thread;
    ASSERT_EQ(thread.Start(nullptr, nullptr), 0);
    const UINT syncMessage = RegisterWindowMessageW(L"CMessageThread_SYNC_MESSAGE_CALL");
    ASSERT_NE(syncMessage, 0u);
    EXPECT_EQ(thread.GetSyncCallMessage(), syncMessage);

    struct Case {
        UINT message;
        WPARAM wParam;
        int result;
        int handled;
    } cases[] = {
        {kDouble, 5, 10, 1},
        {kUnknown, 5, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
        SyncMessageCall call{done.Get(), c.message, c.wParam, 0, -7, 0};
        ASSERT_NE(thread.PostToThread(syncMessage, reinterpret_cast<WPARAM>(&call), 0), 0);
        ASSERT_EQ(WaitForSingleObject(done.Get(), kPatienceMs), WAIT_OBJECT_0);
        EXPECT_EQ(call.result, c.result);
        EXPECT_EQ(call.handled, c.handled);
    }
}

TEST(MessageThread, PostingToAThreadThatDoesNotRunDoesNothing) {
    CRecordingMessageThread thread;
    EXPECT_EQ(thread.PostToThread(kRecord, 1, 0), 0);
    EXPECT_EQ(thread.SendToThread(kDouble, 1, 0), -1);

    ASSERT_EQ(thread.Start(nullptr, nullptr), 0);
    ASSERT_EQ(thread.Stop(), 0);
    EXPECT_EQ(thread.PostToThread(kRecord, 2, 0), 0);
    EXPECT_EQ(thread.SendToThread(kDouble, 1, 0), -1);
    EXPECT_TRUE(thread.Received().empty());
}

// Stop called from a message handler returns E_ABORT; the WM_QUIT it posted
// ends the loop once the handler has returned.
TEST(MessageThread, StopFromInsideTheLoopReturnsAbortAndTheLoopEndsAfterwards) {
    CRecordingMessageThread thread;
    ASSERT_EQ(thread.Start(nullptr, nullptr), 0);
    EXPECT_EQ(thread.SendToThread(kStopSelf, 0, 0), E_ABORT);
    EXPECT_TRUE(WaitUntil([&] { return !thread.IsRunning(); }, kPatienceMs));
    EXPECT_EQ(thread.Stop(), 1);
}

// The thread has been told to quit before it reaches the call: the caller
// must not wait for an answer that never comes.
TEST(MessageThread, SendToThreadReturnsWhenTheThreadEndsWithoutAnswering) {
    auto* thread = new CRecordingMessageThread;
    ASSERT_EQ(thread->Start(nullptr, nullptr), 0);
    ASSERT_NE(thread->PostToThread(kBlock, 0, 0), 0);
    ASSERT_EQ(WaitForSingleObject(thread->entered.Get(), kPatienceMs), WAIT_OBJECT_0);
    ASSERT_EQ(thread->SignalStop(), 0);  // WM_QUIT now waits in the queue

    std::atomic<int> result{12345};
    CallOnThread caller([&] { result = thread->SendToThread(kDouble, 1, 0); });
    Sleep(100);  // let the call be queued behind WM_QUIT
    SetEvent(thread->gate.Get());
    ASSERT_TRUE(caller.FinishedWithin(kPatienceMs)) << "SendToThread still waits after the thread ended";
    EXPECT_EQ(result, -1);
    delete thread;
}

TEST(MessageThread, SendToThreadFromTheThreadItselfDoesNotDeadlock) {
    auto* thread = new CRecordingMessageThread;
    ASSERT_EQ(thread->Start(nullptr, nullptr), 0);
    std::atomic<int> result{0};
    CallOnThread caller([&] { result = thread->SendToThread(kSendToSelf, 4, 0); });
    ASSERT_TRUE(caller.FinishedWithin(kPatienceMs)) << "the thread waits for itself";
    EXPECT_EQ(result, 8);
    delete thread;
}

// Destroying a plain message thread that still runs ends its loop instead of
// waiting forever for a stop event the loop never looks at.
TEST(MessageThread, DestroyingARunningMessageThreadEndsIt) {
    auto* thread = new CMessageThread;
    ASSERT_EQ(thread->Start(nullptr, nullptr), 0);
    const DWORD id = thread->GetThreadId();
    UniqueHandle own(OpenThread(SYNCHRONIZE, FALSE, id));
    ASSERT_TRUE(own);
    CallOnThread destroyer([thread] { delete thread; });
    ASSERT_TRUE(destroyer.FinishedWithin(kPatienceMs)) << "the destructor waits for a loop that never ends";
    EXPECT_EQ(WaitForSingleObject(own.Get(), 0), WAIT_OBJECT_0);
}
