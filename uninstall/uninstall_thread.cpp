#include "uninstall_thread.h"

#include <process.h>

bool CUninstallThread::Start(CKVUnInstallMgr& manager) {
    return Start([&manager] { manager.Uninstall(); });
}

bool CUninstallThread::Start(std::function<void()> work) {
    if (IsRunning() || !work) return false;
    work_ = std::move(work);
    uintptr_t handle = _beginthreadex(nullptr, 0, &CUninstallThread::ThreadProc, &work_, 0, nullptr);
    if (!handle) return false;
    thread_.Reset(reinterpret_cast<HANDLE>(handle));
    return true;
}

bool CUninstallThread::IsRunning() const {
    return thread_ && WaitForSingleObject(thread_.Get(), 0) == WAIT_TIMEOUT;
}

void CUninstallThread::Wait() const {
    if (thread_) WaitForSingleObject(thread_.Get(), INFINITE);
}

unsigned CALLBACK CUninstallThread::ThreadProc(void* work) {
    (*static_cast<std::function<void()>*>(work))();
    return 0;
}

CUninstallThread& GetUninstallThread() {
    static CUninstallThread thread;
    return thread;
}
