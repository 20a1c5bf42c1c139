#include "install_manager.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "firewall.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/removal.h"
#include "install_folder.h"
#include "install_report.h"
#include "main_frame_access.h"

CKVInstallMgr::CKVInstallMgr() : resultMessage_(RegisterUpdaterResultMessage()) {}

CKVInstallMgr::~CKVInstallMgr() = default;

void CKVInstallMgr::SetNotify(IInstallNotify* notify) {
    if (notify) notify_ = notify;
}

void CKVInstallMgr::SetInstallPath(const std::wstring& folder) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    if (path.find(kProductFolderCompletion) == std::wstring::npos) path += kProductFolderCompletion;
    installFolder_ = path;
}


const std::wstring& CKVInstallMgr::GetInstallPath() {
    if (!installFolder_.empty()) return installFolder_;
    std::wstring recorded = RecordedInstallFolder();
    if (!recorded.empty() && PathIsDirectoryW(recorded.c_str())) {
        installFolder_ = recorded;
    } else {
        installFolder_ = GetRoamingAppDataDir();
        if (installFolder_.empty() || installFolder_.back() != L'\\') installFolder_ += L'\\';
        installFolder_ += kProductFolderCompletion;
    }
    return installFolder_;
}

bool CKVInstallMgr::IsProcessRunning(const wchar_t* exeName) {
    return ::IsProcessRunning(exeName);
}

void CKVInstallMgr::StopClient() {
    // The client's companions are ended only from the installation on record
    // and from the folder being installed into.
    std::vector<std::wstring> folders{RecordedInstallFolder()};
    if (!installFolder_.empty()) folders.push_back(installFolder_);
    ::StopClient(folders);
}

void CKVInstallMgr::NotifyUpdater(bool success) {
    ::NotifyUpdater(resultMessage_, success);
}

void CKVInstallMgr::RemoveStartMenuFolder() {
    wchar_t folder[MAX_PATH] = {};
    GetCommonProgramsDir(folder);
    PathAppendW(folder, kProductName);
    CrtRecurseRemoveDirectory(folder, kRemoveFilesAndFolders);
}

void CKVInstallMgr::InstallFirewallRules() {
    CFirewallInstall firewall;
    firewall.InstallRules(installFolder_.c_str());
}

namespace {
void BeginStep(int step, int progress) {
    PostInstallProgress(progress);
    WriteLog(3, L"~~~InstallStep step id = %d", step);
}
}  // namespace

bool HoldsEarlierInstallation(const std::wstring& folder) {
    for (const wchar_t* name : {kUninstallerExeName, kLauncherExeName, kVersionText}) {
        wchar_t path[MAX_PATH] = {};
        if (PathCombineW(path, folder.c_str(), name) && PathFileExistsW(path)) return true;
    }
    return false;
}

void CKVInstallMgr::Install() {
    BeginStep(0, 2);
    ReportInstallEvent(0, false);
    if (notify_) notify_->OnInstallStart();

    BeginStep(1, 5);
    StopClient();

    BeginStep(2, 8);
    const std::wstring& folder = GetInstallPath();
    WriteLog(3, L"~~~GetInstallPath is %s", folder.c_str());
    // Only a folder that holds an earlier installation of the client is cleared:
    // a folder the user typed may hold files that are not ours.
    if (PathIsDirectoryW(folder.c_str()) && HoldsEarlierInstallation(folder)) {
        CrtRecurseRemoveDirectory(folder.c_str(), kRemoveFilesAndFolders);
    }
    RemoveOldRegistryKeys();
    RemoveDesktopShortcut(L"Kestrano.lnk");
    RemoveStartMenuFolder();
    RemoveUserData();
    RemoveCommonHtml();

    BeginStep(3, 10);
    if (!ExtractPayload(true)) {
        if (notify_) notify_->OnInstallFinish(false);
        ReportInstallEvent(8, false);
        return;
    }

    BeginStep(4, 92);
    InstallFirewallRules();

    BeginStep(5, 95);
    WriteRegistryEntries();

    BeginStep(6, 96);
    WriteVersionKeys();

    BeginStep(7, 98);
    CreateShortcuts();
    RegisterUrlProtocol();

    BeginStep(8, 100);
    if (notify_) notify_->OnInstallFinish(true);
    ReportInstallEvent(8, true);
}

void CKVInstallMgr::SilentInstall() {
    if (!PrepareSilentPath()) {
        NotifyUpdater(false);
        return;
    }
    if (installFolder_.empty() || installFolder_.back() != L'\\') installFolder_ += L'\\';
    if (!ExtractPayload(false)) {
        NotifyUpdater(false);
        return;
    }
    RemoveOldRegistryKeys();
    RemoveShortcuts();
    CleanPreviousInstall();
    RotateVersionKeys();
    InstallFirewallRules();
    WriteRegistryEntries();
    CreateShortcuts();
    NotifyUpdater(true);
}

void CKVInstallMgr::RemoveUserData() {
    const std::wstring folders[] = {GetCacheDir(false), GetLogsDir(false), GetUploadDir(false), GetUpdateDir(false)};
    for (const std::wstring& folder : folders) CrtRecurseRemoveDirectory(folder.c_str(), kRemoveFilesAndFolders);
    DeleteFileForce(GetConfigIniPath().c_str());
}

void CKVInstallMgr::RemoveCommonHtml() {
    wchar_t html[MAX_PATH] = {};
    _snwprintf(html, MAX_PATH - 1, L"%s\\html", GetCommonDataDir(false).c_str());
    if (PathIsDirectoryW(html)) CrtRecurseRemoveDirectory(html, kRemoveFilesAndFolders);
}

void CKVInstallMgr::CleanPreviousInstall() {
    RemoveCommonHtml();
    RemoveUserData();
    RemoveDesktopShortcut(L"Kestrano.lnk");
    RemoveStartMenuFolder();
    DeleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\Kestrano.exe");
    DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano");
}
