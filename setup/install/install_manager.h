// The install manager: the install folder, the windowed installation that runs
// on the install thread and the silent installation for the client's updater,
// each a fixed sequence of steps over the payload, registration and cleanup.
#pragma once

#include <windows.h>
#include <string>
#include <vector>

#include "install_notify.h"
#include "install_target.h"
#include "payload/payload.h"

// The drive queries behind the silent installation's folder choice; the
// Windows functions by default, replaceable so tests can stage drives.
struct DriveQueries {
    DWORD(WINAPI* getLogicalDriveStrings)(DWORD, LPWSTR) = GetLogicalDriveStringsW;
    UINT(WINAPI* getDriveType)(LPCWSTR) = GetDriveTypeW;
    BOOL(WINAPI* getDiskFreeSpaceEx)(LPCWSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER) = GetDiskFreeSpaceExW;
};

class CEarlierInstallation;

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
    // Checks the folder and the way to it, makes what is missing and holds
    // it for the run (see InstallTarget); the install folder is then its real
    // place. The user's own application data keeps the user's security.
    FolderCheck PrepareInstallTarget(const std::wstring& folder);
    const InstallTarget& Target() const { return target_; }

    // The windowed installation, on the install thread.
    void Install();
    // The installation for the client's updater, on the calling thread.
    void SilentInstall();

    bool IsProcessRunning(const wchar_t* exeName);
    void StopClient();
    void NotifyUpdater(bool success);

    bool PrepareSilentPath();
    // The silent road's folder once chosen, prepared as every install folder
    // is (PrepareInstallTarget), the recorded one included.
    bool MakeSilentInstallFolder();
    bool FindDriveWithMostSpace(std::wstring& driveRoot);
    bool GetDiskFreeMB(const std::wstring& path, ULONGLONG& freeMB);
    bool GetDiskFreeBytes(const std::wstring& path, ULONGLONG& freeBytes);
    // The free bytes an installation needs on its drive: the payload's files
    // as the archive gives their sizes, a cluster's slack each, and room for
    // the folders and the journal; never less than 50 MiB. An upgrade needs
    // no more: the earlier files are kept aside by renaming them on the
    // same drive, so they take no new room.
    ULONGLONG NeededFreeBytes();
    void RemoveUserData();
    void RemoveCommonHtml();
    void CleanPreviousInstall();
    // False when config.ini could not be written.
    bool WriteVersionKeys();
    bool RotateVersionKeys();

    // Unpacking the payload into the install folder, straight from the
    // program's own mapped resource, and recording it in installed-files.txt
    // (false when any of that fails).
    bool ExtractPayload(bool withProgress);
    // The payload resource, found once; false (logged) when it is missing.
    bool FindPayload();
    bool UnpackPayload(bool withProgress);

    // Registration with Windows.
    void RemoveOldRegistryKeys();
    void RemoveDesktopShortcut(const wchar_t* linkName);
    void RemoveShortcuts();
    // Each writes over what is there in place (never deleting it first) and
    // is false when any value could not be written.
    bool WriteRegistryEntries();
    bool RegisterUrlProtocol();
    void CreateShortcuts();
    // CreateShortcuts, without the desktop link when the machine policy
    // ("NoDesktopShortcut") or "/nodesktopshortcut" says so.
    void CreateShortcutsAsAllowed();
    void SetNoDesktopShortcut(bool none) { noDesktopShortcut_ = none; }
    // A deployment ("/S") states its own choices: those an earlier one
    // recorded (deployment_choices.h) do not apply to it.
    void SetChoicesGivenHere(bool given) { choicesGivenHere_ = given; }

    void SetDriveQueriesForTesting(const DriveQueries& queries) { drives_ = queries; }

private:
    // Finishes what an earlier run left, writes the archive, keeps the
    // client's own entries of the folder aside (the payload's top-level names,
    // and with recordedToo what the earlier installation recorded) and
    // unpacks; false, with the earlier installation put back, when any of it
    // fails.
    bool KeepAsideAndUnpack(CEarlierInstallation& earlier, bool withProgress, bool recordedToo);
    // The all-users Start-menu folder "Kestrano", removed with everything in it.
    void RemoveStartMenuFolder();
    void InstallFirewallRules();

    IInstallNotify* notify_ = nullptr;
    std::wstring installFolder_;
    InstallTarget target_;
    ArchiveSource payload_;
    bool noDesktopShortcut_ = false;
    bool choicesGivenHere_ = false;
    UINT resultMessage_ = 0;
    DriveQueries drives_;
};

