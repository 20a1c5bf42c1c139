#include "private_copy.h"

#include <shlwapi.h>

#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/processes.h"
#include "foundation/product.h"
#include "foundation/protected_folders.h"
#include "foundation/removal.h"
#include "foundation/single_instance.h"
#include "foundation/uninstaller_copies.h"

namespace {

constexpr int kFolderNameTries = 16;

std::wstring FolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// A drive path without the "\\\\?\\" of the long form, as programs are started with.
std::wstring PlainPathOf(const std::wstring& path) {
    return path.compare(0, 4, L"\\\\?\\") == 0 && path.size() > 6 && path[5] == L':' ? path.substr(4) : path;
}

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

// A fresh folder of a random name in place, made by this call relative to
// the handle of place (an existing one of that name is never taken) with the
// administrators-only descriptor, not what the temporary folder (which the
// user's unelevated programs can write) passes on: nobody without
// administrator rights can replace the copy between its making and its
// start. Invalid when none could be made.
CheckedFolder MakePrivateFolderIn(const std::wstring& place) {
    CheckedFolder parent = CheckedFolder::Open(place, FILE_ADD_SUBDIRECTORY);
    if (!parent) return CheckedFolder();
    for (int attempt = 0; attempt < kFolderNameTries; ++attempt) {
        GUID id{};
        if (FAILED(CoCreateGuid(&id))) return CheckedFolder();
        wchar_t name[64] = {};
        _snwprintf(name, 63, L"%s%08lx%04x%04x", kUninstallerCopyFolderPrefix, id.Data1, id.Data2, id.Data3);
        CheckedFolder folder = CreateAdminOnlyFolder(parent, name, FILE_ADD_FILE | DELETE);
        if (folder) return folder;
        // Taken already: another name; anything else: not here.
        if (!OpenChildWithoutFollowing(parent.Handle(), name, FILE_READ_ATTRIBUTES)) return CheckedFolder();
    }
    return CheckedFolder();
}

CheckedFolder MakePrivateFolder(const std::wstring& installFolder) {
    for (const std::wstring& place : UninstallerCopyPlaces(installFolder)) {
        CheckedFolder folder = MakePrivateFolderIn(place);
        if (folder) return folder;
    }
    return CheckedFolder();
}

// Copies a program into an opened folder under its name, through handles.
UniqueHandle CopyProgramInto(const std::wstring& program, const CheckedFolder& folder) {
    UniqueHandle source = OpenWithoutFollowing(program, GENERIC_READ);
    const DWORD attributes = source ? AttributesOfHandle(source.Get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return UniqueHandle();
    return CopyIntoFolderByHandle(source.Get(), folder.Handle(), NameOf(program), 0);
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
    CheckedFolder privateFolder = MakePrivateFolder(installFolder);
    if (!privateFolder) return false;
    // Written and deleted through handles; its path serves only to start it,
    // in a folder that only administrators can change.
    UniqueHandle copied = CopyProgramInto(ownProgram, privateFolder);
    if (!copied) {
        DeleteByHandle(privateFolder.Handle());
        return false;
    }
    copied.Reset();
    const std::wstring folder = PlainPathOf(privateFolder.FinalPath());
    const std::wstring copy = folder + L"\\" + NameOf(ownProgram);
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
    const bool running = CreateProcessW(copy.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                                        folder.c_str(), &startup, &started) != FALSE;
    if (running) {
        UniqueHandle process(started.hProcess);
        CloseHandle(started.hThread);
        PassInstanceLockOn();
        WaitForSingleObject(process.Get(), INFINITE);
        DWORD code = 0;
        exitCode = GetExitCodeProcess(process.Get(), &code) ? static_cast<int>(code) : 0;
    }

    // The copy has ended: its file goes now, and the folder with it when the
    // copy did not move this program into it (a folder that is not empty
    // stays). A moved original runs until it returns: the folder that holds
    // it is removed by the next run of the uninstaller
    // (RemoveLeftPrivateFolders). Nothing is left for a restart to delete.
    UniqueHandle copyFile = OpenChildWithoutFollowing(privateFolder.Handle(), NameOf(ownProgram),
                                                      DELETE | FILE_READ_ATTRIBUTES);
    if (copyFile && !IsRealFolderAttributes(AttributesOfHandle(copyFile.Get()))) DeleteByHandle(copyFile.Get());
    copyFile.Reset();
    DeleteByHandle(privateFolder.Handle());
    return running;
}

void RemoveLeftPrivateFolders(const std::wstring& installFolder) {
    RemoveLeftUninstallerCopies(installFolder);
}

bool PutUninstallerBack(const std::wstring& installFolder, const std::wstring& ownProgram) {
    CheckedFolder folder = CheckedFolder::Open(installFolder, FILE_ADD_FILE);
    if (!folder) return false;
    if (OpenChildWithoutFollowing(folder.Handle(), NameOf(ownProgram), FILE_READ_ATTRIBUTES)) return true;
    return CopyProgramInto(ownProgram, folder).Valid();
}

std::wstring MovedOriginalPath(const std::wstring& privateFolder, const std::wstring& programName) {
    return privateFolder + L"\\" + kMovedOriginalPrefix + programName;
}

std::wstring MoveOriginalOutOfInstallFolder(const std::wstring& installFolder, const std::wstring& ownProgram) {
    CheckedFolder install = CheckedFolder::Open(installFolder);
    if (!install) return std::wstring();
    const std::wstring original = WithoutTrailingSeparators(installFolder) + L"\\" + NameOf(ownProgram);
    UniqueHandle entry = OpenChildWithoutFollowing(install.Handle(), NameOf(ownProgram), DELETE | FILE_READ_ATTRIBUTES);
    if (!entry) return std::wstring();
    const DWORD attributes = AttributesOfHandle(entry.Get());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return original;
    const std::wstring ownFolder = FolderOf(ownProgram);
    CheckedFolder own = CheckedFolder::Open(ownFolder, FILE_ADD_FILE);
    // A program that runs can be renamed within its volume, not deleted.
    // Where the copy's folder is on another volume, the original stays where
    // it is: never scheduled for deletion at a restart, which would delete
    // whatever a later installation puts at that name.
    if (own && RenameIntoFolderByHandle(entry.Get(), own.Handle(),
                                        std::wstring(kMovedOriginalPrefix) + NameOf(ownProgram), true))
        return MovedOriginalPath(ownFolder, NameOf(ownProgram));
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
