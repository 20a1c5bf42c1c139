#include "install_manager.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "firewall.h"
#include "foundation/installed_files.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/protected_folders.h"
#include "foundation/product.h"
#include "foundation/removal.h"
#include "foundation/data_roots.h"
#include "foundation/shell_folders.h"
#include "earlier_installation.h"
#include "install_folder.h"
#include "logs_clearing.h"
#include "install_report.h"
#include "main_frame_access.h"
#include "own_entries.h"
#include "registration_snapshot.h"

CKVInstallMgr::CKVInstallMgr() : resultMessage_(RegisterUpdaterResultMessage()) {}

CKVInstallMgr::~CKVInstallMgr() = default;

void CKVInstallMgr::SetNotify(IInstallNotify* notify) {
    if (notify) notify_ = notify;
}

void CKVInstallMgr::SetInstallPath(const std::wstring& folder) {
    SetExactInstallPath(InstallTarget::CompletedFolder(folder));
}

void CKVInstallMgr::SetExactInstallPath(const std::wstring& folder) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    // The folder already prepared for this run stays held when it is the same
    // folder, however it is spelt.
    if (target_.Held() && IsSameFolder(path, target_.Path())) return;
    target_.Release();
    installFolder_ = path;
}

FolderCheck CKVInstallMgr::PrepareInstallTarget(const std::wstring& folder) {
    std::wstring path = folder;
    if (!path.empty() && path.back() != L'\\') path += L'\\';
    const FolderCheck check = target_.Prepare(path, IsUsersOwnInstallFolder(path));
    if (check == FolderCheck::Accepted) installFolder_ = target_.Path();
    return check;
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
    const CheckedFolder programs = OpenCommonPrograms();
    if (programs) CrtRecurseRemoveDirectory(programs, kProductName, kRemoveFilesAndFolders);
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

bool CKVInstallMgr::KeepAsideAndUnpack(CEarlierInstallation& earlier, bool withProgress, bool recordedToo) {
    // What a run ended by force left in this folder is finished first: its
    // rollback must not meet the archive written below.
    if (!FinishInterruptedInstallation(installFolder_)) return false;
    if (!FindPayload()) return false;
    std::vector<std::wstring> payloadNames;
    if (!PayloadTopLevelNamesOf(payload_, payloadNames)) {
        WriteLog(3, L"the payload's names could not be read; nothing installed");
        return false;
    }
    // Only the client's own entries are kept aside and replaced; the user's
    // files in the folder stay where they are. The updater's road leaves the
    // version folders the payload does not replace (its version keys name the
    // one before); the list of installed files goes aside on every road, so
    // that a rollback gives back the earlier one.
    payloadNames.push_back(kInstalledFilesListName);
    if (!earlier.KeepAside(recordedToo ? OwnTopLevelNames(installFolder_, payloadNames) : payloadNames)) return false;
    if (withProgress) BeginStep(3, 10);
    if (!UnpackPayload(withProgress) || !earlier.MarkUnpacked()) {
        earlier.PutBack();
        return false;
    }
    return true;
}

void CKVInstallMgr::Install() {
    BeginStep(0, 2);
    ReportInstallEvent(0, false);
    if (notify_) notify_->OnInstallStart();

    BeginStep(1, 5);
    StopClient();

    BeginStep(2, 8);
    // One install folder for the whole run, checked and held from here on.
    if (!target_.Held() && PrepareInstallTarget(GetInstallPath()) != FolderCheck::Accepted) {
        WriteLog(3, L"the install folder %s cannot be used; nothing installed", installFolder_.c_str());
        if (notify_) notify_->OnInstallFinish(false);
        ReportInstallEvent(8, false);
        return;
    }
    const std::wstring& folder = GetInstallPath();
    WriteLog(3, L"~~~GetInstallPath is %s", folder.c_str());
    // The earlier installation is kept aside, not deleted, and its
    // registration, shortcuts and per-user data stay until the new one is
    // unpacked, so that a failure gives it back as it was.
    CEarlierInstallation earlier(folder);
    if (!KeepAsideAndUnpack(earlier, true, true)) {
        if (notify_) notify_->OnInstallFinish(false);
        ReportInstallEvent(8, false);
        return;
    }
    RegistrationSnapshot registration;
    RemoveDesktopShortcut(kDesktopLinkNames[0]);
    RemoveStartMenuFolder();
    RemoveUserData();
    RemoveCommonHtml();

    BeginStep(4, 92);
    InstallFirewallRules();

    BeginStep(5, 95);
    bool registered = WriteRegistryEntries();

    BeginStep(6, 96);
    registered = registered && WriteVersionKeys();

    BeginStep(7, 98);
    CreateShortcutsAsAllowed();
    registered = registered && RegisterUrlProtocol();
    if (!registered) {
        WriteLog(3, L"the registration failed; the earlier installation and its registration are put back");
        registration.Restore();
        earlier.PutBack();
        if (notify_) notify_->OnInstallFinish(false);
        ReportInstallEvent(8, false);
        return;
    }
    RemoveOldRegistryKeys();
    earlier.RemoveKept();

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
    if (!MakeSilentInstallFolder()) {
        NotifyUpdater(false);
        return;
    }
    // The client's files are kept aside, not written over: a failure puts them
    // back, and a program of the client that still runs can be renamed.
    CEarlierInstallation earlier(installFolder_);
    if (!KeepAsideAndUnpack(earlier, false, false)) {
        NotifyUpdater(false);
        return;
    }
    RegistrationSnapshot registration;
    RemoveShortcuts();
    CleanPreviousInstall();
    bool registered = RotateVersionKeys();
    InstallFirewallRules();
    registered = WriteRegistryEntries() && registered;
    CreateShortcutsAsAllowed();
    if (!registered) {
        WriteLog(3, L"the registration failed; the earlier installation and its registration are put back");
        registration.Restore();
        earlier.PutBack();
        NotifyUpdater(false);
        return;
    }
    RemoveOldRegistryKeys();
    earlier.RemoveKept();
    NotifyUpdater(true);
}

void CKVInstallMgr::RemoveUserData() {
    const CheckedFolder root = OpenUserDataRoot();
    if (!root) return;
    for (const wchar_t* name : kClientDataSubfolders) CrtRecurseRemoveDirectory(root, name, kRemoveFilesAndFolders);
    // The programs' own logs of their last runs stay: they are what an
    // administrator reads after a deployment.
    ClearLogsFolder(root);
    DeleteFileForce(root, kConfigIniName);
}

void CKVInstallMgr::RemoveCommonHtml() {
    const CheckedFolder root = OpenCommonDataRoot();
    if (root) CrtRecurseRemoveDirectory(root, kCommonHtmlFolderName, kRemoveFilesAndFolders);
}

void CKVInstallMgr::CleanPreviousInstall() {
    RemoveCommonHtml();
    RemoveUserData();
    RemoveDesktopShortcut(kDesktopLinkNames[0]);
    RemoveStartMenuFolder();
    // The application path and the uninstall entry are written over in place
    // by the registration, never deleted first: a run cut short still leaves
    // them; the autostart entry goes once the installation has succeeded.
}
