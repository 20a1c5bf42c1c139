// The uninstall thread: runs the uninstall manager's Uninstall once, and lets
// the program's entry wait for it after the window has gone, so that a
// removal is never cut short by the end of the process.
#pragma once

#include <windows.h>

#include <functional>

#include "foundation/handles.h"
#include "uninstall_manager.h"

class CUninstallThread {
public:
    CUninstallThread() = default;
    CUninstallThread(const CUninstallThread&) = delete;
    CUninstallThread& operator=(const CUninstallThread&) = delete;

    // Starts the thread running manager.Uninstall(); the manager must outlive
    // the thread. False when the thread cannot be created or the one started
    // before still runs.
    bool Start(CKVUnInstallMgr& manager);
    // The same with any work; the window tests stand in for the manager with it.
    bool Start(std::function<void()> work);
    // True once Start has succeeded.
    bool WasStarted() const { return thread_.Valid(); }
    // True while the started thread has not ended.
    bool IsRunning() const;
    // Returns when the thread, if one was started, has ended.
    void Wait() const;

private:
    static unsigned CALLBACK ThreadProc(void* work);

    UniqueHandle thread_;
    std::function<void()> work_;
};

// The process's one uninstall thread, started by the window and waited for by the entry.
CUninstallThread& GetUninstallThread();
