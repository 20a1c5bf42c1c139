#include "private_copy.h"

#include <aclapi.h>
#include <sddl.h>
#include <shlwapi.h>

#include <vector>

#include "foundation/handles.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/protected_folders.h"
#include "foundation/removal.h"
#include "foundation/single_instance.h"

namespace {

// Full control for the system and administrators only, not inherited from the
// temporary folder (which the user's unelevated programs can write), and no
// right to change it for the folder's owner: nobody without administrator
// rights can replace the copy between its making and its start.
constexpr wchar_t kPrivateFolderSecurity[] = L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;OW)";
constexpr wchar_t kMovedOriginalPrefix[] = L"original-";
constexpr int kFolderNameTries = 16;

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// Where private folders are made: beside the install folder (on its volume,
// so that the waiting original can be moved into one), else the temporary folder.
std::vector<std::wstring> PrivateFolderPlaces(const std::wstring& installFolder) {
    std::vector<std::wstring> places;
    const std::wstring parent = FolderOf(WithoutTrailingSeparators(installFolder));
    if (!parent.empty()) places.push_back(parent + L"\\");
    wchar_t temp[MAX_PATH] = {};
    DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length != 0 && length < MAX_PATH) places.push_back(temp);
    return places;
}

// A fresh folder of a random name in place, made by this call (an existing
// one of that name is never taken); empty when none could be made.
std::wstring MakePrivateFolderIn(const std::wstring& place) {
    LocalMemory descriptor;
    SECURITY_ATTRIBUTES security{sizeof(security), nullptr, FALSE};
    if (ConvertStringSecurityDescriptorToSecurityDescriptorW(kPrivateFolderSecurity, SDDL_REVISION_1,
                                                             descriptor.Put(), nullptr))
        security.lpSecurityDescriptor = descriptor.Get();
    for (int attempt = 0; attempt < kFolderNameTries; ++attempt) {
        GUID id{};
        if (FAILED(CoCreateGuid(&id))) return std::wstring();
        wchar_t name[64] = {};
        _snwprintf(name, 63, L"%s-uninstall-%08lx%04x%04x", kProductName, id.Data1, id.Data2, id.Data3);
        std::wstring folder = place + name;
        if (CreateDirectoryW(folder.c_str(), &security)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return std::wstring();
    }
    return std::wstring();
}

// Whether a SID is this process's own user.
bool IsOwnUser(PSID sid) {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    UniqueHandle token(raw);
    BYTE buffer[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)] = {};
    DWORD size = 0;
    if (!GetTokenInformation(token.Get(), TokenUser, buffer, sizeof(buffer), &size)) return false;
    return EqualSid(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, sid) != FALSE;
}

// Whether a folder's owner is the administrators, the system account or this
// program's own user (what this program, elevated, makes), not another user's.
bool MadeByAdministrators(const std::wstring& folder) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool ours = owner && (IsWellKnownSid(owner, WinBuiltinAdministratorsSid) ||
                                IsWellKnownSid(owner, WinLocalSystemSid) || IsOwnUser(owner));
    LocalFree(descriptor);
    return ours;
}

std::wstring MakePrivateFolder(const std::wstring& installFolder) {
    for (const std::wstring& place : PrivateFolderPlaces(installFolder)) {
        std::wstring folder = MakePrivateFolderIn(place);
        if (!folder.empty()) return folder;
    }
    return std::wstring();
}

}  // namespace

std::wstring ArgumentsOf(const std::wstring& commandLine) {
    size_t at = 0;
    // The program's name: quoted up to the next quote, else up to the first blank.
    if (at < commandLine.size() && commandLine[at] == L'"') {
        size_t close = commandLine.find(L'"', at + 1);
        at = close == std::wstring::npos ? commandLine.size() : close + 1;
    }
    while (at < commandLine.size() && commandLine[at] != L' ' && commandLine[at] != L'\t') ++at;
    while (at < commandLine.size() && (commandLine[at] == L' ' || commandLine[at] == L'\t')) ++at;
    return commandLine.substr(at);
}

std::wstring PrivateCopyCommandLine(const std::wstring& copyProgram, const std::wstring& originalCommandLine,
                                    const std::wstring& installFolder) {
    std::wstring line = L"\"" + copyProgram + L"\"";
    const std::wstring arguments = ArgumentsOf(originalCommandLine);
    if (!arguments.empty()) line += L" " + arguments;
    return line + L" \"" + kInstallFolderArgument + WithoutTrailingSeparators(installFolder) + L"\"";
}

UninstallerRun ReadUninstallerRun(const std::wstring& commandLine, const std::wstring& ownProgram) {
    UninstallerRun run;
    run.commandLine = commandLine;
    const std::wstring marker = std::wstring(L" \"") + kInstallFolderArgument;
    const size_t at = commandLine.rfind(marker);
    if (at == std::wstring::npos || commandLine.back() != L'"') return run;
    const size_t folderStart = at + marker.size();
    run.installFolder = commandLine.substr(folderStart, commandLine.size() - 1 - folderStart);
    if (run.installFolder.empty()) return run;
    run.isPrivateCopy = true;
    // The original's command line: its program in the install folder, its arguments.
    std::wstring arguments = ArgumentsOf(commandLine.substr(0, at));
    run.commandLine = L"\"" + run.installFolder + L"\\" + NameOf(ownProgram) + L"\"";
    if (!arguments.empty()) run.commandLine += L" " + arguments;
    return run;
}

bool RunsFromInstallFolder(const std::wstring& ownProgram, const std::wstring& recordedInstallPath) {
    const std::wstring folder = FolderOf(ownProgram);
    if (folder.empty()) return false;
    if (!recordedInstallPath.empty() && PathIsDirectoryW(recordedInstallPath.c_str()))
        return IsSameFolder(folder, recordedInstallPath);
    const std::wstring launcher = folder + L"\\" + kLauncherExeName;
    return PathFileExistsW(launcher.c_str()) && !PathIsDirectoryW(launcher.c_str());
}

bool RunPrivateCopyAndWait(const std::wstring& ownProgram, const std::wstring& installFolder,
                           const std::wstring& extraArguments, int& exitCode) {
    RemoveLeftPrivateFolders(installFolder);
    const std::wstring folder = MakePrivateFolder(installFolder);
    if (folder.empty()) return false;
    const std::wstring copy = folder + L"\\" + NameOf(ownProgram);
    if (!CopyFileW(ownProgram.c_str(), copy.c_str(), TRUE)) {
        RemoveDirectoryW(folder.c_str());
        return false;
    }
    std::wstring original = GetCommandLineW();
    if (!extraArguments.empty()) original += L" " + extraArguments;
    std::wstring commandLine = PrivateCopyCommandLine(copy, original, installFolder);
    STARTUPINFOW own{};
    own.cb = sizeof(own);
    GetStartupInfoW(&own);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = own.dwFlags & STARTF_USESHOWWINDOW;
    startup.wShowWindow = own.wShowWindow;
    PROCESS_INFORMATION started{};
    // The copy starts in its own folder, so that the install folder is nobody's current folder.
    if (!CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                        &started)) {
        DeleteFileW(copy.c_str());
        RemoveDirectoryW(folder.c_str());
        return false;
    }
    UniqueHandle process(started.hProcess);
    CloseHandle(started.hThread);
    PassInstanceLockOn();
    WaitForSingleObject(process.Get(), INFINITE);
    DWORD code = 0;
    exitCode = GetExitCodeProcess(process.Get(), &code) ? static_cast<int>(code) : 0;
    process.Reset();

    // The copy has ended: its file goes now, and the folder with it when the
    // copy did not move this program into it. A moved original runs until it
    // returns: the folder that holds it is removed by the next run of the
    // uninstaller (RemoveLeftPrivateFolders). Nothing is left for a restart
    // to delete by path.
    DeleteFileW(copy.c_str());
    RemoveDirectoryW(folder.c_str());
    return true;
}

void RemoveLeftPrivateFolders(const std::wstring& installFolder) {
    const std::wstring pattern = std::wstring(kProductName) + L"-uninstall-*";
    for (const std::wstring& place : PrivateFolderPlaces(installFolder)) {
        // A folder of that name that someone else made is theirs.
        WIN32_FIND_DATAW entry;
        FindHandle search(FindFirstFileW((place + pattern).c_str(), &entry));
        if (!search.Valid()) continue;
        do {
            // Only real folders: a link of that name is removed as a link by
            // the removal below, never followed.
            if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
            const std::wstring left = place + entry.cFileName;
            if (!MadeByAdministrators(left)) continue;
            // A folder whose original still runs keeps its file and stays for the next time.
            CrtRecurseRemoveDirectory(left.c_str(), kRemoveFilesAndFolders);
        } while (FindNextFileW(search.Get(), &entry));
    }
}

bool PutUninstallerBack(const std::wstring& installFolder, const std::wstring& ownProgram) {
    const std::wstring original = WithoutTrailingSeparators(installFolder) + L"\\" + NameOf(ownProgram);
    if (PathFileExistsW(original.c_str())) return true;
    return CopyFileW(ownProgram.c_str(), original.c_str(), TRUE) != FALSE;
}

std::wstring MovedOriginalPath(const std::wstring& privateFolder, const std::wstring& programName) {
    return privateFolder + L"\\" + kMovedOriginalPrefix + programName;
}

std::wstring MoveOriginalOutOfInstallFolder(const std::wstring& installFolder, const std::wstring& ownProgram) {
    const std::wstring original = WithoutTrailingSeparators(installFolder) + L"\\" + NameOf(ownProgram);
    if (!PathFileExistsW(original.c_str())) return std::wstring();
    const std::wstring moved = MovedOriginalPath(FolderOf(ownProgram), NameOf(ownProgram));
    // A program that runs can be renamed within its volume, not deleted.
    // Where the copy's folder is on another volume, the original stays where
    // it is: never scheduled for deletion at a restart, which would delete
    // whatever a later installation puts at that name.
    if (MoveFileExW(original.c_str(), moved.c_str(), MOVEFILE_REPLACE_EXISTING)) return moved;
    return original;
}

std::wstring OwnProgramPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
        if (length == 0) return std::wstring();
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

const UninstallerRun& CurrentUninstallerRun() {
    static const UninstallerRun run = ReadUninstallerRun(GetCommandLineW(), OwnProgramPath());
    return run;
}
