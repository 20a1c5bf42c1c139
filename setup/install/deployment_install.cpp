#include <atomic>
#include "deployment_install.h"

#include <shlwapi.h>

#include "deployment_choices.h"
#include "foundation/base_thread.h"
#include "foundation/exit_codes.h"
#include "foundation/handles.h"
#include "foundation/installed_files.h"
#include "foundation/listed_removal.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/protected_folders.h"
#include "foundation/registry_view.h"
#include "install_folder.h"
#include "install_manager.h"
#include "install_report.h"
#include "version_check.h"

namespace {

// How long the end report may take once the installation's steps are done.
constexpr DWORD kEndReportGraceMs = 5000;

// Learns the installation's outcome; the steps are over when it is set.
class FinishReceiver : public IInstallNotify {
public:
    FinishReceiver() : finished_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void OnInstallStart() override {}
    void OnInstallFinish(bool success) override {
        success_ = success;
        SetEvent(finished_.Get());
    }
    bool WaitForFinish() { return finished_ && WaitForSingleObject(finished_.Get(), INFINITE) == WAIT_OBJECT_0; }
    bool Succeeded() const { return success_; }

private:
    UniqueHandle finished_;
    std::atomic<bool> success_{false};
};

class CDeploymentThread : public CBaseThread {
public:
    explicit CDeploymentThread(CKVInstallMgr& manager) : manager_(manager) {}
    ~CDeploymentThread() override { Stop(); }

protected:
    int Run(void*) override {
        manager_.Install();
        return 0;
    }

private:
    CKVInstallMgr& manager_;
};

const wchar_t* FolderCheckName(FolderCheck check) {
    switch (check) {
        case FolderCheck::TooLong: return L"too long";
        case FolderCheck::Incorrect: return L"incorrect";
        case FolderCheck::NoPartition: return L"no such drive";
        case FolderCheck::NoSpace: return L"not enough free space";
        case FolderCheck::NotCreatable: return L"cannot be created";
        case FolderCheck::NotAdminOnly: return L"others than the administrators own it or can change the way to it";
        case FolderCheck::Protected: return L"a drive root, a system or profile folder, or in the Windows folder";
        case FolderCheck::Accepted: break;
    }
    return L"accepted";
}

// Removes what an account's own installation listed in its folder, by
// handle, never through a link; the user's other files stay.
void RetirePerUserCopy(const std::wstring& folder) {
    std::wstring list = folder;
    if (list.empty() || list.back() != L'\\') list += L'\\';
    list += kInstalledFilesListName;
    std::vector<ListedPath> entries;
    if (!ReadInstalledFilesList(list, entries)) {
        WriteLog(3, L"the account's own installation in %s lists no files; it stays", folder.c_str());
        return;
    }
    entries.push_back(ListedPath{kInstalledFilesListName, ListedKind::File});
    const ListedRemovalResult result = RemoveListedEntries(folder, entries);
    WriteLog(3, L"retired the account's own installation in %s: %d removed, %d could not be removed", folder.c_str(),
             static_cast<int>(result.removed), static_cast<int>(result.failed));
}

}  // namespace

int RunDeploymentInstall(const ProgramSwitches& switches) {
    WriteLog(3, L"deployment installation (/S)%s", switches.force ? L" /force" : L"");

    std::wstring installed = ReadRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey, L"DisplayVersion").value_or(L"");
    if (CompareInstalledVersion(installed.c_str(), kVersionText) && !switches.force) {
        WriteLog(3, L"a newer version %s is installed; nothing done (/force installs over it)", installed.c_str());
        return kExitNewerVersionInstalled;
    }

    CKVInstallMgr manager;
    // An entry whose folder is gone records no installation to keep to; nor
    // does one in a user's profile (the updater's installation for one
    // account): a deployment installs for the machine and takes the entry
    // over, and the account's copy goes once the installation succeeded.
    std::wstring recorded = RecordedInstallFolder();
    std::wstring perUserCopy;
    if (!recorded.empty() && IsInsideAProfile(recorded)) {
        WriteLog(3, L"the installation on record in %s is one account's own; this one is for the machine",
                 recorded.c_str());
        perUserCopy = recorded;
        recorded.clear();
    }
    const bool recordedThere = !recorded.empty() && PathIsDirectoryW(recorded.c_str());
    std::wstring folder = !switches.folder.empty() ? TrimFolderText(switches.folder)
                          : perUserCopy.empty()    ? ProposedInstallFolder()
                                                   : MachineInstallFolder();
    if (!switches.folder.empty() && recordedThere && !IsSameFolder(folder, recorded)) {
        if (!switches.force) {
            WriteLog(3, L"the client is installed in %s, not in /D=%s; nothing done (/force installs into %s)",
                     recorded.c_str(), folder.c_str(), recorded.c_str());
            return kExitInstalledElsewhere;
        }
        // Never a second copy: the installation on record is the one updated.
        WriteLog(3, L"/force: installs into the recorded folder %s, not /D=%s", recorded.c_str(), folder.c_str());
        folder = recorded;
    }
    FolderCheck check = CheckInstallFolder(folder, manager);
    if (check != FolderCheck::Accepted) {
        WriteLog(3, L"install folder refused (%s): %s", FolderCheckName(check), folder.c_str());
        if (check == FolderCheck::NoSpace) return kExitDiskFull;
        return check == FolderCheck::NotAdminOnly ? kExitFolderNotAdminOnly : kExitFolderRefused;
    }
    if (folder.back() != L'\\') folder += L'\\';
    if (switches.noKill) {
        // Only what the installation would end counts: the client's programs
        // in the recorded folder and in this one (and "Kestrano.exe" anywhere).
        const std::optional<RunningProcess> client = FindRunningClientProcess({recorded, folder});
        if (client) {
            WriteLog(3, L"the client is running (%s, process id %lu) and /nokill was given; nothing done, exit code %d",
                     client->exeName.c_str(), static_cast<unsigned long>(client->processId), kExitAlreadyRunning);
            return kExitAlreadyRunning;
        }
    }
    WriteLog(3, L"Begin install thread installpath=%s", folder.c_str());

    FinishReceiver receiver;
    manager.SetNotify(&receiver);
    manager.SetExactInstallPath(folder);
    manager.SetNoDesktopShortcut(switches.noDesktopShortcut);
    manager.SetChoicesGivenHere(true);
    CDeploymentThread thread(manager);
    if (thread.Start("Install", nullptr) != 0) {
        WriteLog(3, L"install thread could not be started: %s", WindowsErrorText(GetLastError()).c_str());
        return kExitFailed;
    }
    receiver.WaitForFinish();
    // The choices of this deployment hold for the runs after it (the updater's among them).
    if (receiver.Succeeded()) RecordDeploymentChoices(switches);
    int exitCode = receiver.Succeeded() ? kExitSuccess : kExitFailed;
    if (receiver.Succeeded() && !perUserCopy.empty()) RetirePerUserCopy(perUserCopy);
    WriteLog(3, L"deployment installation %s, exit code %d", receiver.Succeeded() ? L"succeeded" : L"failed",
             exitCode);
    // The end report gets a few seconds; a deployment tool does not wait for a slow server.
    DWORD waited = 0;
    while (thread.IsRunning() && waited < kEndReportGraceMs) {
        Sleep(50);
        waited += 50;
    }
    if (thread.IsRunning()) EndSetupWithoutEndReport(static_cast<unsigned>(exitCode));
    return exitCode;
}
