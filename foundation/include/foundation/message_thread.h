// A worker thread that runs a Windows message loop and is addressed with
// thread messages, including synchronous calls through a registered message.
#pragma once

#include "foundation/base_thread.h"

// A call that the posting thread waits for: posted by pointer in the wParam of
// the "CMessageThread_SYNC_MESSAGE_CALL" message; the poster owns it and its event.
struct SyncMessageCall {
    HANDLE completionEvent;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    int result;
    int handled;
};

class CMessageThread : public CBaseThread {
public:
    CMessageThread() = default;
    // Ends a loop that still runs: the base destructor only sets the stop
    // event, which the message loop does not look at.
    ~CMessageThread() override;

    // Starts the thread and returns once its message queue exists; the
    // thread always receives a pointer to its ready event as parameter.
    int Start(const char* nameSuffix, void* param) override;
    int SignalStop() override;
    const wchar_t* GetName() override;

    // Posts a message to the thread; 0 when the thread does not run (the caller
    // then keeps ownership of what lParam points to).
    int PostToThread(UINT msg, WPARAM wParam, LPARAM lParam);
    // Runs OnMessage on the thread and waits for its result; -1 when the thread
    // does not run or ends before it answers. Called on the thread itself, it
    // runs OnMessage directly.
    int SendToThread(UINT msg, WPARAM wParam, LPARAM lParam);
    UINT GetSyncCallMessage() const { return syncCallMessage_; }

protected:
    // COM for the thread, its message queue, the ready signal and the
    // synchronous-call message: the start step of a message thread.
    void OnThreadStart(void* param) override;
    // The parts of that step, for derived classes that do work in between.
    void PrepareMessageQueue();
    static void SignalReady(void* param);
    int Run(void* param) override;
    virtual int OnMessage(UINT msg, WPARAM wParam, LPARAM lParam, int* handled);

private:
    UINT syncCallMessage_ = 0;
};
