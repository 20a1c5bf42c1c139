// The uninstall manager: the whole removal of the client in one procedure run
// on the uninstall thread. It ends the client's processes, deletes the per-user
// and machine-wide data, the shortcuts, the install folder and the registry
// entries, logs one line per step and finally tells the window it is done.
#pragma once

#include <windows.h>
#include <string>

#include "client_files_removal.h"
#include "foundation/handles.h"
#include "uninstall_notify.h"

// The "InstallPath" value of the uninstall entry (at most 257 characters); empty when missing.
std::wstring RecordedInstallPath();
// The install folder a command line names where no entry records one: its
// first argument after the program's name that is no switch (a quoted folder
// with blanks is one argument); a line of one word only as it stands; empty
// when there is none. At most 259 characters.
std::wstring FolderArgumentOf(const std::wstring& commandLine);

class CKVUnInstallMgr {
public:
    CKVUnInstallMgr();
    virtual ~CKVUnInstallMgr();
    CKVUnInstallMgr(const CKVUnInstallMgr&) = delete;
    CKVUnInstallMgr& operator=(const CKVUnInstallMgr&) = delete;

    // The receiver of OnUnInstallEnd; not owned. Set before the thread starts.
    void SetNotify(IUnInstallNotify* notify) { notify_ = notify; }

    // Runs every removal step in order; called once, on the uninstall thread.
    // False when the client's programs are still in the install folder
    // afterwards: then the uninstall entry and the uninstaller stay for a retry.
    bool Uninstall();
    // After Uninstall: false when there was no installation to remove (no
    // uninstall entry, and the folder taken holds neither the uninstaller nor
    // the launcher).
    bool FoundInstallation() const { return foundInstallation_; }

    // The command line whose argument names the install folder when the
    // registry does not; the process's own command line unless set here.
    void SetCommandLineForTesting(const std::wstring& commandLine) { commandLine_ = commandLine; }

private:
    std::wstring ReadRecordedInstallPath();
    std::wstring InstallPathFromCommandLine();
    // The client's programs; all but "Kestrano.exe" only when they run from the install folder.
    void StopClientProcesses(const std::wstring& installPath);
    void RemoveUserData();
    void RemoveCommonClientData();
    void RemoveShortcuts();
    // What of the client's files could not be removed.
    ClientFilesRemoval RemoveInstallFolder(const std::wstring& installPath, bool fromCommandLine);
    // The uninstall entry only when asked: it stays while the client's files do.
    void RemoveRegistryEntries(bool withUninstallEntry);
    void RemoveOldProductKeys();

    IUnInstallNotify* notify_ = nullptr;
    // testmode.ini, held open without delete sharing so that it and the data
    // root holding it survive the removal of the data root.
    UniqueHandle testModeFile_;
    std::wstring commandLine_;
    bool foundInstallation_ = false;
};
