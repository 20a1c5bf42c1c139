// The install manager: the install folder, the windowed installation that runs
// on the install thread and the silent installation for the client's updater,
// each a fixed sequence of steps over the payload, registration and cleanup.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

#include "install_notify.h"

// The drive queries behind the silent installation's folder choice; the
// Windows functions by default, replaceable so tests can stage drives.
struct DriveQueries {
    DWORD(WINAPI* getLogicalDriveStrings)(DWORD, LPWSTR) = GetLogicalDriveStringsW;
    UINT(WINAPI* getDriveType)(LPCWSTR) = GetDriveTypeW;
    BOOL(WINAPI* getDiskFreeSpaceEx)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER) = GetDiskFreeSpaceExW;
};

class CKVInstallMgr {
public:
    CKVInstallMgr();
    virtual ~CKVInstallMgr();
    CKVInstallMgr(const CKVInstallMgr&) = delete;
    CKVInstallMgr& operator=(const CKVInstallMgr&) = delete;

    // A null receiver leaves the previous one.
    void SetNotify(IInstallNotify* notify);
    // The folder chosen in the window, completed with "\" and, unless its
    // last name already is "Kestrano" (in any case), "Kestrano\".
    void SetInstallPath(const std::wstring& folder);
    // The install folder itself ("/D="), completed with "\" only.
    void SetExactInstallPath(const std::wstring& folder);
    // The install folder; when none is set yet, the recorded one or the default.
    const std::wstring& GetInstallPath();

    // The windowed installation, on the install thread.
    void Install();
    // The installation for the client's updater, on the calling thread.
    void SilentInstall();

    bool IsProcessRunning(const wchar_t* exeName);
    void StopClient();
    void NotifyUpdater(bool success);

    bool PrepareSilentPath();
    bool FindDriveWithMostSpace(std::wstring& driveRoot);
    bool GetDiskFreeMB(const std::wstring& path, ULONGLONG& freeMB);
    void RemoveUserData();
    void RemoveCommonHtml();
    void CleanPreviousInstall();
    void WriteVersionKeys();
    void RotateVersionKeys();

    // Unpacking the payload into the install folder.
    bool ExtractPayload(bool withProgress);

    // Registration with Windows.
    void RemoveOldRegistryKeys();
    void RemoveDesktopShortcut(const wchar_t* linkName);
    void RemoveShortcuts();
    void WriteRegistryEntries();
    void RegisterUrlProtocol();
    void CreateShortcuts();
    // CreateShortcuts, without the desktop link when the machine policy
    // ("NoDesktopShortcut") or "/nodesktopshortcut" says so.
    void CreateShortcutsAsAllowed();
    void SetNoDesktopShortcut(bool none) { noDesktopShortcut_ = none; }

    void SetDriveQueriesForTesting(const DriveQueries& queries) { drives_ = queries; }

private:
    // The all-users Start-menu folder "Kestrano", removed with everything in it.
    void RemoveStartMenuFolder();
    void InstallFirewallRules();

    IInstallNotify* notify_ = nullptr;
    std::wstring installFolder_;
    bool noDesktopShortcut_ = false;
    UINT resultMessage_ = 0;
    DriveQueries drives_;
};

// The entries the payload places directly in the install folder.
std::vector<std::wstring> PayloadTopLevelNames();
// True when the folder holds an earlier installation of the client:
// "uninst.exe", "Launch.exe" or the version folder.
bool HoldsEarlierInstallation(const std::wstring& folder);

// Uninstall entry key of the client under HKEY_LOCAL_MACHINE.
inline constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Kestrano";
