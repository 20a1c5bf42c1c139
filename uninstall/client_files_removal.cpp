#include "client_files_removal.h"

#include <windows.h>

#include <vector>

#include "foundation/file_handles.h"
#include "foundation/installed_files.h"
#include "foundation/kept_removal.h"
#include "foundation/listed_removal.h"
#include "foundation/log.h"
#include "foundation/product.h"

namespace {

// A place as the log shows it: without the "\\\\?\\" of the long form.
std::wstring ShownPath(const std::wstring& path) {
    return path.compare(0, 4, L"\\\\?\\") == 0 ? path.substr(4) : path;
}

std::wstring WithBackslash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

// Without a record: the launcher, the uninstaller and every version folder,
// listed through the folder's handle.
std::vector<ListedPath> ClientNamesIn(const CheckedFolder& folder) {
    // The version folders first: the launcher and the uninstaller go last.
    std::vector<ListedPath> entries;
    std::vector<FolderEntry> listed;
    ListFolderByHandle(folder.Handle(), listed);
    for (const FolderEntry& entry : listed)
        if (IsRealFolderAttributes(entry.attributes) && IsVersionFolderName(entry.name))
            entries.push_back({entry.name, ListedKind::FolderTree});
    entries.push_back({kLauncherExeName, ListedKind::File});
    entries.push_back({kUninstallerExeName, ListedKind::File});
    return entries;
}

}  // namespace

CheckedFolder OpenInstallFolderToRemove(const std::wstring& installFolder) {
    return CheckedFolder::Open(installFolder, FILE_WRITE_ATTRIBUTES | DELETE);
}

ClientFilesRemoval RemoveClientFiles(CheckedFolder& installFolder, bool keepUninstaller) {
    if (!installFolder || installFolder.IsProtected()) {
        if (installFolder.Refusal() == FolderRefusal::Missing) return ClientFilesRemoval();
        WriteLog(3, L"installed files not removed: %s is a link, protected, or its real place is unknown",
                 installFolder ? installFolder.FinalPath().c_str() : L"the install folder");
        return ClientFilesRemoval{false, {}};
    }
    // The folder that holds the install folder, where an update keeps the
    // earlier installation aside: opened now, while the install folder is
    // still there to prove it is its parent.
    const CheckedFolder parent = installFolder.OpenParent();
    const std::wstring name = installFolder.Name();
    const std::wstring shown = WithBackslash(ShownPath(installFolder.FinalPath()));
    const std::wstring listPath = shown + kInstalledFilesListName;
    std::vector<ListedPath> entries;
    size_t refused = 0;
    const bool listed = ReadInstalledFilesList(listPath, entries, &refused);
    if (listed) {
        WriteLog(3, L"removing the %u installed entries listed in %s", static_cast<unsigned>(entries.size()),
                 (shown + kInstalledFilesListName).c_str());
        if (refused) WriteLog(3, L"%u lines of the list name no place inside the install folder and were ignored",
                              static_cast<unsigned>(refused));
        entries.push_back({kUninstallerExeName, ListedKind::File});
    } else {
        WriteLog(3, L"no list of installed files in %s: removing the client's own names", shown.c_str());
        entries = ClientNamesIn(installFolder);
    }
    if (keepUninstaller) {
        // The uninstaller that waits for this removal runs from there.
        std::vector<ListedPath> others;
        for (const ListedPath& entry : entries)
            if (_wcsicmp(entry.path.c_str(), kUninstallerExeName) != 0) others.push_back(entry);
        entries.swap(others);
    }
    ListedRemovalResult result = RemoveListedEntries(installFolder, entries);
    // The list goes last, once everything it names has gone: while some of
    // the client's files stay, the next removal still knows what is ours.
    if (listed && !result.folderRefused && result.failed == 0) {
        ListedRemovalResult list = RemoveListedEntries(installFolder, {{kInstalledFilesListName, ListedKind::File}});
        result.failed += list.failed;
        result.failedPaths.insert(result.failedPaths.end(), list.failedPaths.begin(), list.failedPaths.end());
        result.folderRemoved = list.folderRemoved;
    } else if (listed) {
        WriteLog(3, L"kept %s for the next removal", listPath.c_str());
    }
    installFolder.Close();
    // An update whose earlier installation could not all be removed (a
    // program of the client still ran from it) left it kept aside beside the
    // folder for the next setup run; the client's programs have ended by now.
    if (parent) {
        RemoveKeptInstallationIn(parent, name);
    } else {
        WriteLog(3, L"the folder that holds %s could not be opened; what an update kept aside beside it stays",
                 shown.c_str());
    }
    if (!result.folderRemoved && !result.folderRefused && GetFileAttributesW(shown.c_str()) != INVALID_FILE_ATTRIBUTES)
        WriteLog(3, L"kept the install folder, it holds files that were not installed: %s", shown.c_str());
    return ClientFilesRemoval{!result.folderRefused && result.failed == 0, std::move(result.failedPaths)};
}
