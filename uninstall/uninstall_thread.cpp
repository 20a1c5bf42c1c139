#include "uninstall_thread.h"

#include <process.h>

bool CUninstallThread::Start(CKVUnInstallMgr& manager) {
    if (thread_) return false;
    uintptr_t handle = _beginthreadex(nullptr, 0, &CUninstallThread::ThreadProc, &manager, 0, nullptr);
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

unsigned CALLBACK CUninstallThread::ThreadProc(void* manager) {
    static_cast<CKVUnInstallMgr*>(manager)->Uninstall();
    return 0;
}

CUninstallThread& GetUninstallThread() {
    static CUninstallThread thread;
    return thread;
}
