// Registration of the client with Windows: application path, uninstall entry,
// URL protocol and shortcuts, and the removal of an earlier installation's.
#include "registration.h"
#include "deployment_choices.h"

#include <shlobj.h>
#include <shlwapi.h>

#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/paths.h"
#include "foundation/product.h"
#include "foundation/registry_view.h"
#include "foundation/removal.h"
#include "foundation/shell_folders.h"
#include "foundation/system_info.h"
#include "foundation/whole_files.h"
#include "install_manager.h"

#ifndef KESTRANO_ABOUT_HOST
#define KESTRANO_ABOUT_HOST L"www.kestrano.com"
#endif

namespace {

// What a shortcut's folder is opened with: creating the link's file and
// renaming it into place.
constexpr DWORD kShortcutFolderAccess = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE;

const ShortcutNames kEnglishNames = {L"Kestrano.lnk", L"Kestrano", L"Uninstall Kestrano.lnk", L"Kestrano Uninstall"};
const ShortcutNames kChineseNames = {L"岚雀外教.lnk", L"岚雀外教", L"卸载 岚雀外教.lnk", L"岚雀外教 卸载程序"};

// True on success; otherwise the registry's status becomes the thread's last
// error, which the registry functions themselves do not set.
bool SucceededOrLastError(LSTATUS status) {
    if (status == ERROR_SUCCESS) return true;
    SetLastError(static_cast<DWORD>(status));
    return false;
}

// Several writes that all have to succeed, and the Windows error of the first
// that did not.
class WriteOutcome {
public:
    void Add(bool written) {
        if (written || !allWritten_) return;
        allWritten_ = false;
        firstError_ = GetLastError();
    }
    bool AllWritten() const { return allWritten_; }
    DWORD FirstError() const { return firstError_; }

private:
    bool allWritten_ = true;
    DWORD firstError_ = ERROR_SUCCESS;
};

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
    return SucceededOrLastError(SetRegistryValue(root, subKey, name, REG_SZ, text, size));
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
    return SucceededOrLastError(SetRegistryValue(root, subKey, valueName, REG_DWORD, &value, sizeof(value)));
}

namespace {

// The bytes of the link as it would be saved to a file.
bool LinkBytes(IShellLinkW* link, std::string& bytes) {
    ComPtr<IPersistStream> persist;
    if (FAILED(link->QueryInterface(IID_IPersistStream, persist.PutVoid()))) return false;
    ComPtr<IStream> stream;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, stream.Put())) || FAILED(persist->Save(stream.Get(), TRUE)))
        return false;
    HGLOBAL memory = nullptr;
    if (FAILED(GetHGlobalFromStream(stream.Get(), &memory))) return false;
    ULARGE_INTEGER size{};
    const LARGE_INTEGER none{};
    if (FAILED(stream->Seek(none, STREAM_SEEK_CUR, &size)) || size.HighPart != 0) return false;
    const void* data = GlobalLock(memory);
    if (!data) return false;
    bytes.assign(static_cast<const char*>(data), size.LowPart);
    GlobalUnlock(memory);
    return true;
}

}  // namespace

bool CreateFileShortcut(const wchar_t* target, const CheckedFolder& folder, const wchar_t* linkName,
                        const wchar_t* workingFolder, const wchar_t* description, const wchar_t* arguments) {
    if (!folder) return false;
    ComPtr<IShellLinkW> link;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, link.PutVoid())))
        return false;
    link->SetPath(target);
    link->SetWorkingDirectory(workingFolder);
    link->SetDescription(description);
    link->SetShowCmd(SW_SHOWNORMAL);
    if (arguments) link->SetArguments(arguments);
    std::string bytes;
    return LinkBytes(link.Get(), bytes) && ReplaceWholeFileIn(folder, linkName, bytes);
}

void CKVInstallMgr::RemoveOldRegistryKeys() {
    if (Is64BitWindows()) DeleteRegTree(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Wow6432Node\\Kestrano");
    DeleteRegTree(HKEY_CURRENT_USER, L"Software\\Kestrano");
    DeleteRegTree(HKEY_LOCAL_MACHINE, kAutostartKey);
}

void CKVInstallMgr::RemoveDesktopShortcut(const wchar_t* linkName) {
    for (const CheckedFolder& desktop : {OpenCommonDesktop(), OpenUserDesktop()})
        if (desktop) DeleteFileForce(desktop, linkName);
}

void CKVInstallMgr::RemoveShortcuts() {
    RemoveDesktopShortcut(kDesktopLinkNames[0]);
    RemoveStartMenuFolder();
}

namespace {

// Deletes the values of a key that are not among these names: what an earlier
// installation wrote and this one does not.
void RemoveOtherValues(HKEY root, const wchar_t* subKey, const std::vector<std::wstring>& kept) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, subKey, 0, KEY_READ | KEY_SET_VALUE | RegistryViewFor(root), &key) != ERROR_SUCCESS) return;
    std::vector<std::wstring> others;
    for (DWORD index = 0;; ++index) {
        wchar_t name[16384];
        DWORD length = 16384;
        if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        std::wstring found(name, length);
        bool ours = false;
        for (const std::wstring& k : kept)
            ours = ours || CompareStringOrdinal(k.c_str(), -1, found.c_str(), -1, TRUE) == CSTR_EQUAL;
        if (!ours) others.push_back(found);
    }
    for (const std::wstring& name : others) RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
}

}  // namespace

bool CKVInstallMgr::WriteRegistryEntries() {
    std::wstring launcher = installFolder_ + kLauncherExeName;
    // Windows runs "UninstallString" as a command line: quoted, a folder with
    // blanks cannot make it start another program ("C:\Program.exe").
    std::wstring uninstallCommand = L"\"" + installFolder_ + kUninstallerExeName + L"\"";
    WriteOutcome outcome;
    outcome.Add(WriteRegString(HKEY_LOCAL_MACHINE, kAppPathKey, nullptr, launcher.c_str()));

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
    std::vector<std::wstring> names;
    for (const auto& value : values) {
        outcome.Add(WriteRegString(HKEY_LOCAL_MACHINE, kUninstallKey, value.first, value.second.c_str()));
        names.push_back(value.first);
    }
    // The size of what was unpacked, in KB; no modify or repair of an installation.
    ULONGLONG bytes = FolderBytes(installFolder_);
    const std::pair<const wchar_t*, DWORD> numbers[] = {
        {L"EstimatedSize", static_cast<DWORD>((bytes + 1023) / 1024)}, {L"NoModify", 1}, {L"NoRepair", 1}};
    for (const auto& number : numbers) {
        outcome.Add(WriteRegDword(HKEY_LOCAL_MACHINE, kUninstallKey, number.first, number.second));
        names.push_back(number.first);
    }
    // The choices a deployment recorded stay for the runs after it.
    for (const wchar_t* recorded : kRecordedChoiceNames) names.push_back(recorded);
    // Written over in place: the entry is never missing, even for a moment.
    RemoveOtherValues(HKEY_LOCAL_MACHINE, kUninstallKey, names);
    if (!outcome.AllWritten())
        WriteLog(3, L"the application path or the uninstall entry could not be written: %s",
                 WindowsErrorText(outcome.FirstError()).c_str());
    return outcome.AllWritten();
}

bool CKVInstallMgr::RegisterUrlProtocol() {
    wchar_t icon[MAX_PATH * 2] = {};
    _snwprintf(icon, MAX_PATH * 2 - 1, L"%s%s,1", installFolder_.c_str(), kLauncherExeName);
    wchar_t command[MAX_PATH * 2] = {};
    _snwprintf(command, MAX_PATH * 2 - 1, L"\"%s%s\" /shellopen=\"%%1\"", installFolder_.c_str(), kLauncherExeName);
    const std::wstring key = kUrlProtocolKey;
    const struct {
        std::wstring subKey;
        const wchar_t* name;
        const wchar_t* text;
    } values[] = {
        {key, nullptr, L"Enter Class Room Protocol"},
        {key, L"FriendlyTypeName", L"Enter Class Room Protocol"},
        {key, L"URL Protocol", L""},
        {key + L"\\DefaultIcon", nullptr, icon},
        {key + L"\\shell", nullptr, L"open"},
        {key + L"\\shell\\open\\command", nullptr, command},
    };
    WriteOutcome outcome;
    for (const auto& value : values)
        outcome.Add(WriteRegString(HKEY_LOCAL_MACHINE, value.subKey.c_str(), value.name, value.text));
    if (!outcome.AllWritten())
        WriteLog(3, L"the URL protocol could not be registered: %s", WindowsErrorText(outcome.FirstError()).c_str());
    return outcome.AllWritten();
}

void CKVInstallMgr::CreateShortcuts() {
    std::wstring launcher = installFolder_ + kLauncherExeName;
    std::wstring uninstaller = installFolder_ + kUninstallerExeName;
    std::wstring workingFolder = WithoutTrailingBackslash(installFolder_);

    const ShortcutNames* names = &ShortcutNamesFor(false);
    if (IsChineseUI()) {
        for (const wchar_t* link : kDesktopLinkNames) RemoveDesktopShortcut(link);
        names = &ShortcutNamesFor(true);
    }

    // The all-users Start menu and desktop are administrators' folders: the
    // product's Start menu folder takes their security.
    wchar_t programs[MAX_PATH] = {};
    GetCommonProgramsDir(programs);
    PathAppendW(programs, kProductName);
    const std::wstring startMenuPath = programs;
    const CheckedFolder startMenu = CreateInheritingFolderPath(startMenuPath, kShortcutFolderAccess);
    if (!startMenu) WriteLog(3, L"could not make %s, %s", startMenuPath.c_str(), WindowsErrorText(GetLastError()).c_str());

    wchar_t desktopPath[MAX_PATH] = {};
    GetCommonDesktopDir(desktopPath);
    const CheckedFolder desktop = CheckedFolder::Open(desktopPath, kShortcutFolderAccess);

    ScopedCoInit com(COINIT_APARTMENTTHREADED);
    CreateFileShortcut(launcher.c_str(), startMenu, names->linkName, workingFolder.c_str(), names->description,
                       L"/startmenu");
    CreateFileShortcut(uninstaller.c_str(), startMenu, names->uninstallLinkName, workingFolder.c_str(),
                       names->uninstallDescription, nullptr);
    bool desktopCreated = CreateFileShortcut(launcher.c_str(), desktop, names->linkName, workingFolder.c_str(),
                                             names->description, L"/desktop");
    WriteLog(3, L"CreateFileShortcut  /desktop res=%d, runpath=%s, szDPPath==%s, appName=%s, startPath=%s",
             desktopCreated ? 1 : 0, launcher.c_str(), desktopPath, names->linkName, workingFolder.c_str());
}
