// Registration of the client with Windows: application path, uninstall entry,
// URL protocol and shortcuts, and the removal of an earlier installation's.
#include "registration.h"

#include <shlobj.h>
#include <shlwapi.h>

#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/removal.h"
#include "foundation/system_info.h"
#include "install_manager.h"

#ifndef KESTRANO_ABOUT_HOST
#define KESTRANO_ABOUT_HOST L"www.kestrano.com"
#endif

namespace {

const ShortcutNames kEnglishNames = {L"Kestrano.lnk", L"Kestrano", L"Uninstall Kestrano.lnk", L"Kestrano Uninstall"};
const ShortcutNames kChineseNames = {L"岚雀外教.lnk", L"岚雀外教", L"卸载 岚雀外教.lnk", L"岚雀外教 卸载程序"};

// The install folder without its trailing backslash: the shortcuts' working folder.
std::wstring WithoutTrailingBackslash(const std::wstring& folder) {
    size_t last = folder.find_last_of(L'\\');
    return last == std::wstring::npos ? folder : folder.substr(0, last);
}

}  // namespace

const ShortcutNames& ShortcutNamesFor(bool chinese) {
    return chinese ? kChineseNames : kEnglishNames;
}

const wchar_t* AboutUrlHost() {
    return KESTRANO_ABOUT_HOST;
}

bool WriteRegString(HKEY root, const wchar_t* subKey, const wchar_t* valueName, const wchar_t* text) {
    DWORD size = static_cast<DWORD>((wcslen(text) + 1) * sizeof(wchar_t));
    const wchar_t* name = (valueName && *valueName) ? valueName : nullptr;
    return SetRegistryValue(root, subKey, name, REG_SZ, text, size) == ERROR_SUCCESS;
}

// The bytes of the files below a folder (links and junctions not followed).
ULONGLONG FolderBytes(const std::wstring& folder) {
    ULONGLONG total = 0;
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((folder + L"*").c_str(), &entry));
    if (!search.Valid()) return 0;
    do {
        if (wcscmp(entry.cFileName, L".") == 0 || wcscmp(entry.cFileName, L"..") == 0) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            total += FolderBytes(folder + entry.cFileName + L"\\");
        } else {
            total += (static_cast<ULONGLONG>(entry.nFileSizeHigh) << 32) | entry.nFileSizeLow;
        }
    } while (FindNextFileW(search.Get(), &entry));
    return total;
}

bool WriteRegDword(HKEY root, const wchar_t* subKey, const wchar_t* valueName, DWORD value) {
    return SetRegistryValue(root, subKey, valueName, REG_DWORD, &value, sizeof(value)) == ERROR_SUCCESS;
}

bool CreateFileShortcut(const wchar_t* target, const wchar_t* folder, const wchar_t* linkName,
                        const wchar_t* workingFolder, const wchar_t* description, const wchar_t* arguments) {
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return false;
    ComPtr<IPersistFile> file;
    if (FAILED(link->QueryInterface(IID_IPersistFile, file.PutVoid()))) return false;
    link->SetPath(target);
    link->SetWorkingDirectory(workingFolder);
    link->SetDescription(description);
    link->SetShowCmd(SW_SHOWNORMAL);
    if (arguments) link->SetArguments(arguments);
    wchar_t path[MAX_PATH] = {};
    _snwprintf(path, MAX_PATH - 1, L"%s\\%s", folder, linkName);
    return SUCCEEDED(file->Save(path, TRUE));
}

void CKVInstallMgr::RemoveOldRegistryKeys() {
    if (Is64BitWindows()) DeleteRegTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Kestrano");
    DeleteRegTree(HKEY_CURRENT_USER, L"Software\\Kestrano");
    DeleteRegTree(HKEY_LOCAL_MACHINE, kUninstallKey);
    DeleteRegTree(HKEY_LOCAL_MACHINE, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run\\Kestrano");
}

void CKVInstallMgr::RemoveDesktopShortcut(const wchar_t* linkName) {
    BOOL (*desktops[])(wchar_t*) = {GetCommonDesktopDir, GetUserDesktopDir};
    for (auto desktop : desktops) {
        wchar_t path[MAX_PATH] = {};
        desktop(path);
        PathAddBackslashW(path);
        PathAppendW(path, linkName);
        if (PathFileExistsW(path)) DeleteFileForce(path);
    }
}

void CKVInstallMgr::RemoveShortcuts() {
    RemoveDesktopShortcut(L"Kestrano.lnk");
    RemoveStartMenuFolder();
}

void CKVInstallMgr::WriteRegistryEntries() {
    std::wstring launcher = installFolder_ + kLauncherExeName;
    // Windows runs "UninstallString" as a command line: quoted, a folder with
    // blanks cannot make it start another program ("C:\Program.exe").
    std::wstring uninstallCommand = L"\"" + installFolder_ + kUninstallerExeName + L"\"";
    WriteRegString(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr, launcher.c_str());

    SYSTEMTIME now;
    GetLocalTime(&now);
    wchar_t installTime[32] = {};
    _snwprintf(installTime, 31, L"%04d%02d%02d%02d%02d", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute);
    const std::pair<const wchar_t*, std::wstring> values[] = {
        {L"DisplayName", kProductName},     {L"UninstallString", uninstallCommand}, {L"DisplayIcon", launcher},
        {L"DisplayVersion", kVersionText},  {L"URLInfoAbout", AboutUrlHost()}, {L"Publisher", L"Kestrano Inc."},
        {L"InstallPath", installFolder_},   {L"InstallTime", installTime},
        // Where inventory tools and winget read the install folder.
        {L"InstallLocation", installFolder_},
        // What Windows' list of programs and deployment tools read: the
        // removal without a window, and the day of the installation.
        {L"QuietUninstallString", uninstallCommand + L" /S"},
        {L"InstallDate", std::wstring(installTime, 8)},
    };
    for (const auto& value : values) WriteRegString(HKEY_LOCAL_MACHINE, kUninstallKey, value.first, value.second.c_str());
    // The size of what was unpacked, in KB; no modify or repair of an installation.
    ULONGLONG bytes = FolderBytes(installFolder_);
    WriteRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"EstimatedSize", static_cast<DWORD>((bytes + 1023) / 1024));
    WriteRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoModify", 1);
    WriteRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, L"NoRepair", 1);
}

void CKVInstallMgr::RegisterUrlProtocol() {
    wchar_t icon[MAX_PATH * 2] = {};
    _snwprintf(icon, MAX_PATH * 2 - 1, L"%s%s,1", installFolder_.c_str(), kLauncherExeName);
    wchar_t command[MAX_PATH * 2] = {};
    _snwprintf(command, MAX_PATH * 2 - 1, L"\"%s%s\" /shellopen=\"%%1\"", installFolder_.c_str(), kLauncherExeName);
    const std::wstring key = kUrlProtocolKey;
    WriteRegString(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, L"Enter Class Room Protocol");
    WriteRegString(HKEY_LOCAL_MACHINE, key.c_str(), L"FriendlyTypeName", L"Enter Class Room Protocol");
    WriteRegString(HKEY_LOCAL_MACHINE, key.c_str(), L"URL Protocol", L"");
    WriteRegString(HKEY_LOCAL_MACHINE, (key + L"\\DefaultIcon").c_str(), nullptr, icon);
    WriteRegString(HKEY_LOCAL_MACHINE, (key + L"\\shell").c_str(), nullptr, L"open");
    WriteRegString(HKEY_LOCAL_MACHINE, (key + L"\\shell\\open\\command").c_str(), nullptr, command);
}

void CKVInstallMgr::CreateShortcuts() {
    std::wstring launcher = installFolder_ + kLauncherExeName;
    std::wstring uninstaller = installFolder_ + kUninstallerExeName;
    std::wstring workingFolder = WithoutTrailingBackslash(installFolder_);

    const ShortcutNames* names = &ShortcutNamesFor(false);
    if (IsChineseUI()) {
        RemoveDesktopShortcut(L"Kestrano.lnk");
        RemoveDesktopShortcut(L"岚雀外教.lnk");
        names = &ShortcutNamesFor(true);
    }

    wchar_t startMenu[MAX_PATH] = {};
    GetCommonProgramsDir(startMenu);
    wcsncat(startMenu, L"\\Kestrano", MAX_PATH - wcslen(startMenu) - 1);
    CreateDirectoryW(startMenu, nullptr);

    wchar_t desktop[MAX_PATH] = {};
    GetCommonDesktopDir(desktop);

    ScopedCoInit com(COINIT_APARTMENTTHREADED);
    CreateFileShortcut(launcher.c_str(), startMenu, names->linkName, workingFolder.c_str(), names->description,
                       L"/startmenu");
    CreateFileShortcut(uninstaller.c_str(), startMenu, names->uninstallLinkName, workingFolder.c_str(),
                       names->uninstallDescription, nullptr);
    bool desktopCreated = CreateFileShortcut(launcher.c_str(), desktop, names->linkName, workingFolder.c_str(),
                                             names->description, L"/desktop");
    WriteLog(3, L"CreateFileShortcut  /desktop res=%d, runpath=%s, szDPPath==%s, appName=%s, startPath=%s",
             desktopCreated ? 1 : 0, launcher.c_str(), desktop, names->linkName, workingFolder.c_str());
}
