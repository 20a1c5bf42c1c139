#include "foundation/base_thread.h"

#include <cxxabi.h>
#include <process.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <typeinfo>

namespace {

constexpr size_t kThreadNameASize = 128;
constexpr DWORD kThreadNameException = 0x406D1388;

// What the thread procedure receives: the object, the caller's parameter and
// the event it signals once it runs.
struct ThreadStartBlock {
    CBaseThread* thread;
    void* param;
    HANDLE startedEvent;
};

#pragma pack(push, 8)
struct ThreadNameInfo {
    DWORD type;        // 0x1000
    const char* name;  // 8-bit name
    DWORD threadId;
    DWORD flags;
};
#pragma pack(pop)

LONG CALLBACK IgnoreThreadNameException(EXCEPTION_POINTERS* info) {
    if (info->ExceptionRecord->ExceptionCode == kThreadNameException) return EXCEPTION_CONTINUE_EXECUTION;
    return EXCEPTION_CONTINUE_SEARCH;
}

// Hands the name to an attached debugger with the customary exception; the
// exception is swallowed here when the debugger passes it on.
void AnnounceThreadName(const char* name, DWORD threadId) {
    if (!IsDebuggerPresent()) return;
    ThreadNameInfo info{0x1000, name, threadId, 0};
    PVOID handler = AddVectoredExceptionHandler(1, IgnoreThreadNameException);
    RaiseException(kThreadNameException, 0, sizeof(info) / sizeof(ULONG_PTR),
                   reinterpret_cast<const ULONG_PTR*>(&info));
    if (handler) RemoveVectoredExceptionHandler(handler);
}

// Base name of the own executable without folder and extension.
void ExecutableBaseName(char* out, size_t size) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const char* base = strrchr(path, '\\');
    base = base ? base + 1 : path;
    snprintf(out, size, "%s", base);
    char* dot = strrchr(out, '.');
    if (dot) *dot = '\0';
}

}  // namespace

CBaseThread::CBaseThread() = default;

CBaseThread::~CBaseThread() {
    if (thread_) {
        if (stopEvent_) SetEvent(stopEvent_);
        WaitForSingleObject(thread_, INFINITE);
        CAutoLock guard(&handleLock_);
        CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    CloseStopEvent();
    free(threadNameA_);
    free(threadNameW_);
}

bool CBaseThread::RunningLocked() const {
    return thread_ && WaitForSingleObject(thread_, 0) == WAIT_TIMEOUT;
}

bool CBaseThread::RefreshThreadState() {
    CAutoLock guard(&handleLock_);
    if (!thread_) return false;
    if (RunningLocked()) return true;
    CloseHandle(thread_);
    thread_ = nullptr;
    threadId_ = 0;
    return false;
}

bool CBaseThread::IsRunning() {
    CAutoLock guard(&handleLock_);
    return RunningLocked();
}

int CBaseThread::WithRunningThread(const std::function<int(DWORD threadId)>& call) {
    CAutoLock guard(&handleLock_);
    return RunningLocked() ? call(threadId_) : 0;
}

int CBaseThread::WithThreadId(const std::function<int(DWORD threadId)>& call) {
    CAutoLock guard(&handleLock_);
    return thread_ ? call(threadId_) : 0;
}

HANDLE CBaseThread::GetThreadHandle() {
    CAutoLock guard(&handleLock_);
    return thread_;
}

void CBaseThread::CloseStopEvent() {
    if (stopEvent_) CloseHandle(stopEvent_);
    stopEvent_ = nullptr;
}

int CBaseThread::Start(const char* nameSuffix, void* param) {
    if (RefreshThreadState()) return 1;

    if (stopEvent_) {
        ResetEvent(stopEvent_);
    } else {
        stopEvent_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!stopEvent_) return E_FAIL;
    }

    HANDLE started = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    auto* block = new ThreadStartBlock{this, param, started};
    unsigned id = 0;
    uintptr_t handle = started ? _beginthreadex(nullptr, 0, &CBaseThread::ThreadProc, block, CREATE_SUSPENDED, &id) : 0;
    if (!handle) {
        delete block;
        if (started) CloseHandle(started);
        CloseStopEvent();
        return E_FAIL;
    }
    {
        CAutoLock guard(&handleLock_);
        thread_ = reinterpret_cast<HANDLE>(handle);
        threadId_ = id;
    }

    NameThread(nameSuffix);

    ResumeThread(thread_);
    DWORD wait = WaitForSingleObject(started, INFINITE);
    CloseHandle(started);
    if (wait != WAIT_OBJECT_0) {
        {
            CAutoLock guard(&handleLock_);
            CloseHandle(thread_);
            thread_ = nullptr;
            threadId_ = 0;
        }
        CloseStopEvent();
        return E_FAIL;
    }
    return 0;
}

void CBaseThread::NameThread(const char* nameSuffix) {
    if (!threadNameA_) threadNameA_ = static_cast<char*>(calloc(kThreadNameASize, 1));
    if (!threadNameW_) threadNameW_ = static_cast<wchar_t*>(calloc(MAX_PATH, sizeof(wchar_t)));
    if (!threadNameA_ || !threadNameW_) return;

    char exeName[MAX_PATH];
    ExecutableBaseName(exeName, sizeof(exeName));

    // The class name as the run-time type information spells it.
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(*this).name(), nullptr, nullptr, &status);
    const char* className = (status == 0 && demangled) ? demangled : typeid(*this).name();
    if (strncmp(className, "class ", 6) == 0) className += 6;

    char full[3 * MAX_PATH];
    snprintf(full, sizeof(full), "%s_%s_%s", exeName, className, nameSuffix ? nameSuffix : "");
    free(demangled);

    snprintf(threadNameA_, kThreadNameASize - 1, "%s", full);  // at most 126 characters
    MultiByteToWideChar(CP_ACP, 0, threadNameA_, -1, threadNameW_, MAX_PATH);
    AnnounceThreadName(threadNameA_, threadId_);
}

unsigned __stdcall CBaseThread::ThreadProc(void* raw) {
    auto* block = static_cast<ThreadStartBlock*>(raw);
    if (!block || !block->thread) {
        delete block;
        return static_cast<unsigned>(-3);
    }
    CBaseThread* self = block->thread;
    void* param = block->param;
    SetEvent(block->startedEvent);
    self->OnThreadStart(param);
    int result = self->Run(param);
    self->OnThreadEnd(param);
    delete block;
    return static_cast<unsigned>(result);
}

int CBaseThread::Stop() {
    if (!RefreshThreadState()) return 1;
    SignalStop();
    if (GetCurrentThreadId() == threadId_) return E_ABORT;
    // Only the owner closes the handle, and the owner is here: it stays valid
    // while the wait runs without the lock.
    HANDLE thread = GetThreadHandle();
    if (thread) WaitForSingleObject(thread, INFINITE);
    {
        CAutoLock guard(&handleLock_);
        if (thread_) CloseHandle(thread_);
        thread_ = nullptr;
        threadId_ = 0;
    }
    CloseStopEvent();
    return 0;
}

int CBaseThread::SignalStop() {
    if (!RefreshThreadState()) return 1;
    WithRunningThread([this](DWORD) { return SetThreadPriority(thread_, THREAD_PRIORITY_TIME_CRITICAL); });
    if (stopEvent_) SetEvent(stopEvent_);
    return 0;
}

const wchar_t* CBaseThread::GetName() {
    return L"BaseThread";
}

bool CBaseThread::IsStopSignaled() {
    return stopEvent_ && WaitForSingleObject(stopEvent_, 0) == WAIT_OBJECT_0;
}

void CBaseThread::OnThreadStart(void*) {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

void CBaseThread::OnThreadEnd(void*) {
    CoUninitialize();
}

int CBaseThread::Run(void*) {
    return 0;
}
