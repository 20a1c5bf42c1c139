// The folders no recursive removal may take away, and the removal refusing
// them. Runs in a prefix of its own: a removal that failed to refuse would
// take the prefix's program files with it.
#include <gtest/gtest.h>

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>
#include <userenv.h>

#include <cwctype>
#include <string>
#include <vector>

#include "folder_links.h"
#include "foundation/file_handles.h"
#include "foundation/protected_folders.h"
#include "foundation/removal.h"
#include "test_files.h"
#include "test_log.h"
#include "test_paths.h"

namespace {

std::wstring Csidl(int csidl) {
    wchar_t buffer[MAX_PATH] = {};
    SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, buffer);
    return buffer;
}

std::wstring Known(REFKNOWNFOLDERID id) {
    PWSTR path = nullptr;
    std::wstring result;
    if (SUCCEEDED(SHGetKnownFolderPath(id, 0, nullptr, &path)) && path) result = path;
    CoTaskMemFree(path);
    return result;
}

std::wstring WindowsFolder() {
    wchar_t buffer[MAX_PATH] = {};
    GetWindowsDirectoryW(buffer, MAX_PATH);
    return buffer;
}

std::wstring SystemFolder() {
    wchar_t buffer[MAX_PATH] = {};
    GetSystemDirectoryW(buffer, MAX_PATH);
    return buffer;
}

std::wstring UsersRoot() {
    wchar_t buffer[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    GetProfilesDirectoryW(buffer, &size);
    return buffer;
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) c = towlower(c);
    return text;
}

std::wstring WithSlashes(std::wstring text) {
    for (wchar_t& c : text)
        if (c == L'\\') c = L'/';
    return text;
}


}  // namespace

TEST(ProtectedFolders, RootsSystemProgramAndUserFoldersAreProtected) {
    const std::wstring windows = WindowsFolder();
    const std::wstring programFiles = Csidl(CSIDL_PROGRAM_FILES);
    const std::vector<std::wstring> folders = {
        L"C:", L"C:\\", L"c:/", L"C:\\\\", L"Z:\\", L"\\\\server\\share", L"\\\\server\\share\\",
        windows, windows + L"\\", Lower(windows), WithSlashes(windows) + L"/", windows + L"\\System32\\..",
        L"\\\\?\\" + windows, windows + L"\\Sysnative", SystemFolder(), Csidl(CSIDL_SYSTEMX86),
        programFiles, Csidl(CSIDL_PROGRAM_FILESX86), Csidl(CSIDL_PROGRAM_FILES_COMMON),
        Csidl(CSIDL_COMMON_APPDATA), UsersRoot(), Csidl(CSIDL_PROFILE), Known(FOLDERID_Public),
        Csidl(CSIDL_DESKTOPDIRECTORY), Csidl(CSIDL_PERSONAL), Known(FOLDERID_Downloads), Csidl(CSIDL_MYPICTURES),
        Csidl(CSIDL_MYMUSIC), Csidl(CSIDL_MYVIDEO), Csidl(CSIDL_APPDATA), Csidl(CSIDL_LOCAL_APPDATA),
        Csidl(CSIDL_COMMON_DESKTOPDIRECTORY), Csidl(CSIDL_COMMON_DOCUMENTS), Csidl(CSIDL_COMMON_PROGRAMS),
        // A folder that holds a protected one.
        Csidl(CSIDL_APPDATA) + L"\\..",
    };
    for (const std::wstring& folder : folders) {
        ASSERT_GT(folder.size(), 1u) << "a folder of this machine could not be read";
        EXPECT_TRUE(IsProtectedFolder(folder.c_str())) << WideToUtf8(folder);
    }
    // A short name reaches the same folder.
    wchar_t shortName[MAX_PATH] = {};
    if (GetShortPathNameW(programFiles.c_str(), shortName, MAX_PATH) && programFiles != shortName) {
        EXPECT_TRUE(IsProtectedFolder(shortName)) << WideToUtf8(shortName);
    }

    EXPECT_TRUE(IsProtectedFolder(nullptr));
    EXPECT_TRUE(IsProtectedFolder(L""));
}

// Everything below the Windows folder is protected, not only the folders
// named in the list; so is every network or device path, whatever it leads to.
TEST(ProtectedFolders, WholeWindowsTreeAndNetworkAndDevicePathsAreProtected) {
    const std::wstring windows = WindowsFolder();
    const std::wstring scratch = MakeScratchDir(L"protected-paths");
    const std::vector<std::wstring> folders = {
        windows + L"\\Temp", windows + L"\\Fonts", windows + L"\\Installer", windows + L"\\WinSxS",
        windows + L"\\System32\\drivers\\etc", windows + L"\\NoSuchFolderYet", Lower(windows) + L"\\temp\\",
        L"\\\\localhost\\C$\\Windows", L"\\\\server\\share\\folder", L"//server/share/folder",
        L"\\\\?\\UNC\\server\\share\\folder", L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Kestrano",
        L"\\\\.\\C:\\Kestrano", L"\\\\.\\" + scratch, L"\\\\?\\Volume{00000000-0000-0000-0000-000000000000}\\Kestrano",
    };
    for (const std::wstring& folder : folders) EXPECT_TRUE(IsProtectedFolder(folder.c_str())) << WideToUtf8(folder);
    // A drive path in its long form is judged by where it leads.
    EXPECT_FALSE(IsProtectedFolder((L"\\\\?\\" + scratch).c_str()));
    EXPECT_FALSE(IsProtectedFolder((windows + L"Other\\Kestrano").c_str()));
}

TEST(ProtectedFolders, TheClientsOwnFoldersAreNot) {
    const std::vector<std::wstring> folders = {
        Csidl(CSIDL_PROGRAM_FILES) + L"\\Kestrano",
        Csidl(CSIDL_APPDATA) + L"\\Kestrano\\",
        Csidl(CSIDL_APPDATA) + L"\\KestranoData",
        Csidl(CSIDL_COMMON_APPDATA) + L"\\KestranoData\\html",
        Csidl(CSIDL_COMMON_PROGRAMS) + L"\\Kestrano",
        L"D:\\Kestrano",
        MakeScratchDir(L"protected"),
    };
    for (const std::wstring& folder : folders) EXPECT_FALSE(IsProtectedFolder(folder.c_str())) << WideToUtf8(folder);
}

TEST(ProtectedFolders, NormalisedForm) {
    const std::wstring windows = WindowsFolder();
    EXPECT_EQ(NormaliseFolderPath(L"c:/"), L"c:");
    EXPECT_EQ(NormaliseFolderPath((windows + L"\\System32\\..\\").c_str()), windows);
    EXPECT_EQ(NormaliseFolderPath((L"\\\\?\\" + windows + L"\\").c_str()), windows);
    EXPECT_EQ(NormaliseFolderPath(L""), L"");
    EXPECT_TRUE(IsRootPath(L"D:"));
    EXPECT_TRUE(IsRootPath(L"\\\\server\\share"));
    EXPECT_FALSE(IsRootPath(L"\\\\server\\share\\folder"));
    EXPECT_FALSE(IsRootPath(L"D:\\Kestrano"));
}

// The removal refuses a protected folder however it is named, also through a
// link above it, and logs why; what the folder holds stays.
TEST(ProtectedFolders, RemovalRefusesThemAndLogsIt) {
    const std::wstring programFiles = Csidl(CSIDL_PROGRAM_FILES);
    const std::wstring programData = Csidl(CSIDL_COMMON_APPDATA);
    const std::wstring scratch = MakeScratchDir(L"protected-removal");
    const std::vector<std::wstring> probes = {programFiles + L"\\KestranoProbe\\probe.txt",
                                              programData + L"\\KestranoProbe\\probe.txt"};
    for (const std::wstring& probe : probes) {
        CreateDirectoryW(probe.substr(0, probe.rfind(L'\\')).c_str(), nullptr);
        ASSERT_TRUE(WriteText(probe, "stays"));
    }
    // A link to the drive root, so that a folder below it is a protected one.
    const std::wstring rootLink = scratch + L"\\root";
    ASSERT_TRUE(MakeFolderLink(rootLink, programData.substr(0, 3)));
    const std::wstring throughLink = rootLink + programData.substr(2);
    ASSERT_TRUE(FolderExists(throughLink + L"\\KestranoProbe")) << WideToUtf8(throughLink);

    // The same scratch folder named as a device or network path.
    const std::wstring deviceNamed = L"\\\\.\\" + scratch;
    const std::wstring shareNamed = L"\\\\localhost\\" + scratch.substr(0, 1) + L"$" + scratch.substr(2);
    ASSERT_TRUE(WriteText(scratch + L"\\probe.txt", "stays"));
    // Protected folders named as such: refused by the removal, with a log line.
    const std::vector<std::wstring> refused = {
        programFiles,
        programData + L"\\",
        WithSlashes(programData) + L"/KestranoProbe/..",
        Lower(programFiles),
        WindowsFolder() + L"\\Temp",
    };
    // Reached through a link, or named as a device or network path: the folder
    // that holds them cannot even be opened as a checked folder.
    const std::vector<std::wstring> unreachable = {
        throughLink,
        deviceNamed,
        shareNamed,
        L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\Kestrano",
    };
    ScopedTestLog log(L"protected-log");
    for (const auto* paths : {&refused, &unreachable}) {
        for (const std::wstring& path : *paths) {
            EXPECT_EQ(RemoveFolderAt(path, kRemoveFilesAndFolders), 0) << WideToUtf8(path);
            for (const std::wstring& probe : probes) ASSERT_TRUE(FileExists(probe)) << "removed by " << WideToUtf8(path);
        }
    }
    EXPECT_TRUE(FileExists(scratch + L"\\probe.txt"));
    std::vector<std::string> messages = log.Messages();
    // One refusal line for each, naming the folder as it was reached.
    size_t refusalLines = 0;
    for (const std::string& message : messages)
        if (message.find("CrtRecurseRemoveDirectory refused ") != std::string::npos &&
            message.find(": a drive root or protected folder") != std::string::npos)
            ++refusalLines;
    EXPECT_EQ(refusalLines, refused.size());

    // Their own folders inside are removed as usual.
    for (const std::wstring& probe : probes) {
        std::wstring folder = probe.substr(0, probe.rfind(L'\\'));
        EXPECT_NE(RemoveFolderAt(folder, kRemoveFilesAndFolders), 0) << WideToUtf8(folder);
        EXPECT_FALSE(FolderExists(folder));
    }
}
