// Worker thread base class: start handshake, stop event, thread naming for
// debuggers, and overridable start, run and end steps.
#pragma once

#include <windows.h>

#include <functional>

#include "foundation/lock.h"

// The object's owner (the code that starts and stops it, one call at a time)
// alone closes the thread handle; any other thread may ask whether the thread
// runs or post to it, under the lock that guards the handle.
class CBaseThread {
public:
    CBaseThread();
    virtual ~CBaseThread();
    CBaseThread(const CBaseThread&) = delete;
    CBaseThread& operator=(const CBaseThread&) = delete;

    // 0 when the thread was started, 1 when it was already running, E_FAIL on failure.
    virtual int Start(const char* nameSuffix, void* param);
    // 0 when the thread was stopped, 1 when there was none, E_ABORT when called on the thread itself.
    virtual int Stop();
    // Tells the thread to stop without waiting: 0 when it runs, 1 when it does not.
    virtual int SignalStop();
    virtual const wchar_t* GetName();
    virtual bool IsStopSignaled();

    // True while the thread exists and has not ended. Safe on any thread; it
    // leaves an ended thread's handle to the owner.
    bool IsRunning();
    DWORD GetThreadId() const { return threadId_; }
    HANDLE GetStopEvent() const { return stopEvent_; }
    // Debugger name given at the last start, e.g. "KestranoSetup_CLogBase_".
    const char* GetThreadNameA() const { return threadNameA_; }
    const wchar_t* GetThreadNameW() const { return threadNameW_; }

protected:
    virtual void OnThreadStart(void* param);
    virtual void OnThreadEnd(void* param);
    virtual int Run(void* param);

    // The owner's step: closes the handle of a thread that has ended; true
    // when a thread still runs.
    bool RefreshThreadState();
    // Calls call with the id of the running thread while the handle cannot
    // go away; 0 without calling when no thread runs.
    int WithRunningThread(const std::function<int(DWORD threadId)>& call);
    // Calls call with the thread's id while the handle cannot go away, whether
    // or not the thread still runs (the id stays its own while the handle is
    // open); 0 without calling when there is no handle.
    int WithThreadId(const std::function<int(DWORD threadId)>& call);
    // The thread's handle as the owner holds it (null when there is none).
    HANDLE GetThreadHandle();

private:
    static unsigned __stdcall ThreadProc(void* block);
    void NameThread(const char* nameSuffix);
    void CloseStopEvent();

    bool RunningLocked() const;

    CLockCS handleLock_;  // guards thread_ and threadId_
    HANDLE thread_ = nullptr;
    HANDLE stopEvent_ = nullptr;
    DWORD threadId_ = 0;
    char* threadNameA_ = nullptr;
    wchar_t* threadNameW_ = nullptr;
};
