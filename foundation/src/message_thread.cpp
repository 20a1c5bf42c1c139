#include "foundation/message_thread.h"

#include "foundation/handles.h"

namespace {
constexpr wchar_t kSyncCallMessageName[] = L"CMessageThread_SYNC_MESSAGE_CALL";
}

CMessageThread::~CMessageThread() {
    Stop();
}

int CMessageThread::Start(const char* nameSuffix, void*) {
    if (IsRunning()) return 1;
    HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ready) return E_FAIL;
    int result = CBaseThread::Start(nameSuffix, &ready);
    if (result == 0) {
        HANDLE waits[2] = {GetStopEvent(), ready};
        DWORD which = WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        if (which != WAIT_OBJECT_0 + 1) result = E_FAIL;
    }
    CloseHandle(ready);
    return result;
}

void CMessageThread::OnThreadStart(void* param) {
    PrepareMessageQueue();
    SignalReady(param);
}

void CMessageThread::PrepareMessageQueue() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    MSG msg;
    PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // creates the thread's queue
    syncCallMessage_ = RegisterWindowMessageW(kSyncCallMessageName);
}

void CMessageThread::SignalReady(void* param) {
    auto* ready = static_cast<HANDLE*>(param);
    if (ready && *ready) SetEvent(*ready);
}

int CMessageThread::SignalStop() {
    PostToThread(WM_QUIT, 0, 0);
    return CBaseThread::SignalStop();
}

const wchar_t* CMessageThread::GetName() {
    return L"MessageThread";
}

int CMessageThread::PostToThread(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Posted while the handle is held: the id cannot name another thread yet.
    // A thread that has ended has no message queue, so the post fails; only
    // then is the thread's state asked for (a call to the kernel, under Wine
    // to its server, that every log line would otherwise pay) and a stale
    // handle cleared.
    int posted = WithThreadId([&](DWORD threadId) { return PostThreadMessageW(threadId, msg, wParam, lParam); });
    if (!posted) RefreshThreadState();
    return posted;
}

int CMessageThread::SendToThread(UINT msg, WPARAM wParam, LPARAM lParam) {
    // A handle of our own to wait on, opened while the thread's id is certain.
    DWORD threadId = 0;
    UniqueHandle thread;
    WithRunningThread([&](DWORD running) {
        threadId = running;
        thread.Reset(OpenThread(SYNCHRONIZE, FALSE, running));
        return 1;
    });
    if (!threadId) return -1;
    if (GetCurrentThreadId() == threadId) {
        // Posting would wait for this very thread's loop.
        int handled = 0;
        return OnMessage(msg, wParam, lParam, &handled);
    }
    // Waited on together with the answer: a thread that has already been told
    // to quit ends without reaching the call, and its queue goes with it.
    UniqueHandle done(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!thread || !done) return -1;
    SyncMessageCall call{done.Get(), msg, wParam, lParam, 0, 0};
    UINT syncMessage = RegisterWindowMessageW(kSyncCallMessageName);
    if (!PostThreadMessageW(threadId, syncMessage, reinterpret_cast<WPARAM>(&call), 0)) return -1;
    HANDLE waits[2] = {done.Get(), thread.Get()};
    return WaitForMultipleObjects(2, waits, FALSE, INFINITE) == WAIT_OBJECT_0 ? call.result : -1;
}

int CMessageThread::Run(void*) {
    MSG msg;
    for (;;) {
        BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0) break;
        if (got == -1) continue;
        int handled = 0;
        OnMessage(msg.message, msg.wParam, msg.lParam, &handled);
        if (!handled) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
    return 0;
}

int CMessageThread::OnMessage(UINT msg, WPARAM wParam, LPARAM, int* handled) {
    if (msg == syncCallMessage_ && syncCallMessage_ != 0 && wParam) {
        auto* call = reinterpret_cast<SyncMessageCall*>(wParam);
        call->result = OnMessage(call->message, call->wParam, call->lParam, &call->handled);
        SetEvent(call->completionEvent);
        if (handled) *handled = 1;
    }
    return 0;
}
