#include "client_files_removal.h"

#include <windows.h>

#include <vector>

#include "foundation/install_journal.h"
#include "foundation/installed_files.h"
#include "foundation/listed_removal.h"
#include "foundation/log.h"
#include "foundation/product.h"

namespace {

std::wstring WithBackslash(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

// Without a record: the launcher, the uninstaller and every version folder.
std::vector<ListedPath> ClientNamesIn(const std::wstring& folder) {
    // The version folders first: the launcher and the uninstaller go last.
    std::vector<ListedPath> entries;
    for (const std::wstring& name : VersionFoldersIn(folder)) entries.push_back({name, ListedKind::FolderTree});
    entries.push_back({kLauncherExeName, ListedKind::File});
    entries.push_back({kUninstallerExeName, ListedKind::File});
    return entries;
}

}  // namespace

bool RemoveClientFiles(const std::wstring& installFolder, bool keepUninstaller) {
    const std::wstring folder = WithBackslash(installFolder);
    const std::wstring listPath = folder + kInstalledFilesListName;
    std::vector<ListedPath> entries;
    size_t refused = 0;
    if (ReadInstalledFilesList(listPath, entries, &refused)) {
        WriteLog(3, L"removing the %u installed entries listed in %s", static_cast<unsigned>(entries.size()),
                 listPath.c_str());
        if (refused) WriteLog(3, L"%u lines of the list name no place inside the install folder and were ignored",
                              static_cast<unsigned>(refused));
        entries.push_back({kUninstallerExeName, ListedKind::File});
        entries.push_back({kInstalledFilesListName, ListedKind::File});
    } else {
        WriteLog(3, L"no list of installed files in %s: removing the client's own names", folder.c_str());
        entries = ClientNamesIn(folder);
    }
    if (keepUninstaller) {
        // The uninstaller that waits for this removal runs from there.
        std::vector<ListedPath> others;
        for (const ListedPath& entry : entries)
            if (_wcsicmp(entry.path.c_str(), kUninstallerExeName) != 0) others.push_back(entry);
        entries.swap(others);
    }
    ListedRemovalResult result = RemoveListedEntries(folder, entries);
    // An update whose earlier installation could not all be removed (a
    // program of the client still ran from it) left it kept aside beside the
    // folder for the next setup run; the client's programs have ended by now.
    RemoveKeptInstallation(folder);
    if (!result.folderRemoved && !result.folderRefused && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        WriteLog(3, L"kept the install folder, it holds files that were not installed: %s", folder.c_str());
    return !result.folderRefused && result.failed == 0;
}
