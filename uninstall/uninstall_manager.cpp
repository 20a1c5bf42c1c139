#include "uninstall_manager.h"

#include "client_files_removal.h"
#include "private_copy.h"

#include <shellapi.h>
#include <shlwapi.h>

#include "foundation/checked_folder.h"
#include "foundation/command_line.h"
#include "foundation/data_roots.h"
#include "foundation/file_handles.h"
#include "foundation/log.h"
#include "foundation/shell_folders.h"
#include "foundation/paths.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/protected_folders.h"
#include "foundation/registry_view.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"

namespace {

// In the 32-bit view: "WOW6432Node\...\Run\Kestrano" on 64-bit Windows.


// The client's programs ended by name, in this order, after the main client.
constexpr DWORD kClientWaitStepMs = 1000;
constexpr int kClientWaitSteps = 5;
constexpr DWORD kSecondAttemptPauseMs = 3000;


// True when the folder holds one of the programs that an install folder
// always has at its root.
bool HoldsClientProgram(const std::wstring& folder) {
    for (const wchar_t* name : {kUninstallerExeName, kLauncherExeName}) {
        wchar_t path[MAX_PATH] = {};
        lstrcpynW(path, folder.c_str(), MAX_PATH);
        if (!PathAppendW(path, name)) continue;
        if (PathFileExistsW(path) && !PathIsDirectoryW(path)) return true;
    }
    return false;
}

void DeleteDesktopLink(const CheckedFolder& desktop, const wchar_t* name) {
    if (desktop) DeleteFileForce(desktop, name);  // no desktop folder: nothing to look at
}

// The client's own programs in a folder: the launcher or the main program in
// the version folder (a user's file left there is no part of the client).
bool ClientProgramsIn(const std::wstring& folder) {
    if (folder.empty()) return false;
    const std::wstring mainProgram = std::wstring(kVersionText) + L"\\" + kClientExeName;
    for (const std::wstring& name : {std::wstring(kLauncherExeName), mainProgram}) {
        wchar_t path[MAX_PATH] = {};
        if (PathCombineW(path, folder.c_str(), name.c_str()) && PathFileExistsW(path)) return true;
    }
    return false;
}

std::wstring FolderOfPath(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

}  // namespace

CKVUnInstallMgr::CKVUnInstallMgr() = default;
CKVUnInstallMgr::~CKVUnInstallMgr() = default;

bool CKVUnInstallMgr::Uninstall() {
    std::wstring installPath = ReadRecordedInstallPath();
    bool fromCommandLine = false;
    if (!PathFileExistsW(installPath.c_str())) {
        installPath = InstallPathFromCommandLine();
        fromCommandLine = true;
    }
    // An installation is there when the entry records it, or when the folder
    // the command line names holds the client's programs; an entry whose
    // folder is gone is one too (it is what the removal takes).
    const bool entryThere = IsRegistryKeyPresent(HKEY_LOCAL_MACHINE, kUninstallKey);
    foundInstallation_ = entryThere || (!installPath.empty() && HoldsClientProgram(installPath));

    StopClientProcesses(installPath);
    RemoveUserData();
    RemoveCommonClientData();
    RemoveShortcuts();
    ClientFilesRemoval files = RemoveInstallFolder(installPath, fromCommandLine);
    const bool clean = files.complete && !ClientProgramsIn(installPath);
    // While the client's files stay, so do the uninstall entry and its
    // uninstaller: the removal can be run again.
    RemoveRegistryEntries(clean);
    RemoveOldProductKeys();
    if (!clean) {
        WriteLog(3, L"the client's programs are still in %s; the uninstall entry is kept", installPath.c_str());
        const UninstallerRun& run = CurrentUninstallerRun();
        if (run.isPrivateCopy && IsSameFolder(installPath, run.installFolder))
            PutUninstallerBack(run.installFolder, OwnProgramPath());
    }
    if (notify_) notify_->OnUnInstallEnd(UninstallEnd{clean ? kUninstallDone : kUninstallFilesLeft,
                                                      clean ? std::vector<std::wstring>() : std::move(files.kept)});
    return clean;
}

std::wstring RecordedInstallPath() {
    std::wstring path = ReadRegistryText(HKEY_LOCAL_MACHINE, kUninstallKey, L"InstallPath").value_or(L"");
    // Longer than a path can be is no folder of ours.
    return path.size() < MAX_PATH ? path : std::wstring();
}

std::wstring CKVUnInstallMgr::ReadRecordedInstallPath() {
    std::wstring path = RecordedInstallPath();
    WriteLog(3, L"regedit path=%s", path.c_str());
    return path;
}

std::wstring CKVUnInstallMgr::InstallPathFromCommandLine() {
    const UninstallerRun& run = CurrentUninstallerRun();
    const std::wstring commandLine = commandLine_.empty() ? run.commandLine : commandLine_;
    std::wstring folder = FolderArgumentOf(commandLine);
    // A private copy given no folder works on the folder its original was started from.
    if (folder.empty() && commandLine_.empty() && run.isPrivateCopy) folder = run.installFolder;
    WriteLog(3, L"command=%s", folder.c_str());
    return folder;
}

std::wstring FolderArgumentOf(const std::wstring& commandLine) {
    // A line of one word only is taken as it stands.
    int count = 0;
    LocalMemory words(CommandLineToArgvW(commandLine.c_str(), &count));
    std::wstring folder;
    if (words.Get() && count == 1) {
        folder = static_cast<wchar_t**>(words.Get())[0];
    } else {
        // The first argument after the program's name that is no switch,
        // quoted or not: a quoted folder with blanks in it is one argument.
        const ProgramSwitches switches = ParseProgramSwitches(ArgumentsOf(commandLine).c_str());
        if (!switches.arguments.empty()) folder = switches.arguments.front();
    }
    // "C:\Apps\Kestrano\" quoted reads as ending in a quote (the backslash
    // before it escapes it); no folder name holds one.
    while (!folder.empty() && (folder.back() == L'"' || folder.back() == L' ')) folder.pop_back();
    if (folder.size() >= MAX_PATH) folder.resize(MAX_PATH - 1);  // at most 259 characters
    return folder;
}

void CKVUnInstallMgr::StopClientProcesses(const std::wstring& installPath) {
    WriteLog(3, L"KillMainProcess");
    KillMainClient();
    // Programs of other products share these names: only ours are ended.
    const std::vector<std::wstring> installFolders{installPath};
    for (const wchar_t* program : kProgramsEndedByUninstaller) KillProcessByName(program, installFolders);

    // Give the client up to five seconds to disappear.
    int waits = 0;
    do {
        Sleep(kClientWaitStepMs);
        ++waits;
    } while (waits < kClientWaitSteps && IsProcessRunning(kClientExeName));
    WriteLog(3, L"Kill Process end");
}

void CKVUnInstallMgr::RemoveUserData() {
    // While this handle is open, testmode.ini cannot be deleted; it and the
    // data root stay, as does this program's own open log in the logs folder.
    // An unknown data root (the special folder could not be named) is skipped.
    CheckedFolder root = OpenUserDataRoot(DELETE);
    if (root) {
        // Shared for reading only: nobody deletes it while this handle is open.
        testModeFile_ = CreateChildByHandle(root.Handle(), kTestModeIniName, GENERIC_READ, FILE_OPEN,
                                            FILE_NON_DIRECTORY_FILE, FILE_SHARE_READ);
        RemoveCheckedFolder(root, kRemoveFilesAndFolders);
    }
    WriteLog(3, L"DeleteAppDataFile end");
}

void CKVUnInstallMgr::RemoveCommonClientData() {
    CheckedFolder folder = OpenCommonClientFolder(DELETE);
    if (folder) RemoveCheckedFolder(folder, kRemoveFilesAndFolders);
    WriteLog(3, L"DelConfigFile end");
}

void CKVUnInstallMgr::RemoveShortcuts() {
    const CheckedFolder commonDesktop = OpenCommonDesktop(), userDesktop = OpenUserDesktop();
    for (const wchar_t* name : kDesktopLinkNames) {
        DeleteDesktopLink(commonDesktop, name);
        DeleteDesktopLink(userDesktop, name);
    }
    const CheckedFolder programs = OpenCommonPrograms();
    if (programs) CrtRecurseRemoveDirectory(programs, kProductName, kRemoveFilesAndFolders);
    WriteLog(3, L"DelShortcut end");
}

ClientFilesRemoval CKVUnInstallMgr::RemoveInstallFolder(const std::wstring& installPath, bool fromCommandLine) {
    // A folder named on the command line is only taken for an install folder
    // when it holds the uninstaller or the launcher.
    if (fromCommandLine && !HoldsClientProgram(installPath)) {
        WriteLog(3, L"command path holds neither uninst.exe nor Launch.exe, not removed: %s", installPath.c_str());
        WriteLog(3, L"CrtRecurseRemoveDirectory end");
        return ClientFilesRemoval();
    }
    // A private copy's original waits in the install folder and cannot be
    // deleted there; moved out, it no longer keeps the folder.
    // One that cannot be moved (the copy's folder is on another volume) stays,
    // and is no failure of the removal.
    const UninstallerRun& run = CurrentUninstallerRun();
    bool originalStays = false;
    if (run.isPrivateCopy && IsSameFolder(installPath, run.installFolder)) {
        std::wstring moved = MoveOriginalOutOfInstallFolder(run.installFolder, OwnProgramPath());
        if (!moved.empty()) WriteLog(3, L"the original uninstaller is now %s", moved.c_str());
        originalStays = !moved.empty() && IsSameFolder(FolderOfPath(moved), run.installFolder);
    }
    // The folder is opened and checked once per attempt; everything removed
    // in it is reached through that handle.
    CheckedFolder folder = OpenInstallFolderToRemove(installPath);
    ClientFilesRemoval removal = RemoveClientFiles(folder, originalStays);
    WriteLog(3, L"CrtRecurseRemoveDirectory end");

    // Files may be held for a moment by programs that just ended.
    if (!removal.complete || ClientProgramsIn(installPath)) {
        WriteLog(3, L"CrtRecurseRemoveDirectory not Empty, try again");
        Sleep(kSecondAttemptPauseMs);
        CheckedFolder again = OpenInstallFolderToRemove(installPath);
        removal = RemoveClientFiles(again, originalStays);
    }
    return removal;
}

void CKVUnInstallMgr::RemoveRegistryEntries(bool withUninstallEntry) {
    DeleteRegTree(HKEY_LOCAL_MACHINE, kLauncherAppPathKey);
    if (withUninstallEntry) {
        // What the setup program registered names the launcher that is gone
        // now: the application path and the URL protocol go with the entry.
        DeleteRegTree(HKEY_LOCAL_MACHINE, kAppPathKey);
        DeleteRegTree(HKEY_LOCAL_MACHINE, kUrlProtocolKey);
        DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    }
    DeleteRegTree(HKEY_LOCAL_MACHINE, kAutostartKey);
    WriteLog(3, L"DelRegValue end");
}

void CKVUnInstallMgr::RemoveOldProductKeys() {
    DeleteRegTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Kestrano");
    DeleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Kestrano");
    DeleteRegTree(HKEY_CURRENT_USER, L"Software\\Kestrano");
    WriteLog(3, L"DelRegValueOld end");
}
