#include "client_files_removal.h"

#include <windows.h>

#include <vector>

#include "foundation/install_journal.h"
#include "foundation/installed_files.h"
#include "foundation/listed_removal.h"
#include "foundation/log.h"
#include "foundation/product.h"
#include "foundation/removal.h"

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

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// An update whose earlier installation could not all be removed (a program of
// the client still ran from it) leaves it kept aside beside the install folder,
// with the journal that names it, for the next setup run. The client's
// programs have ended by now, so both go with the rest of the client. The
// removal does not follow links; the journal goes only once the kept folder
// is gone, and only when it is a journal of this install folder.
void RemoveKeptAsideInstallation(const std::wstring& folder) {
    const std::wstring kept = KeptFolderFor(folder);
    if (Exists(kept)) {
        CrtRecurseRemoveDirectory(kept.c_str(), kRemoveFilesAndFolders);
        if (Exists(kept)) {
            WriteLog(3, L"could not remove the earlier installation kept aside in %s", kept.c_str());
            return;
        }
        WriteLog(3, L"removed the earlier installation kept aside in %s", kept.c_str());
    }
    InstallJournal journal;
    if (ReadInstallJournal(folder, journal) && DeleteInstallJournal(folder))
        WriteLog(3, L"removed the setup program's journal %s", JournalPathFor(folder).c_str());
}

}  // namespace

bool RemoveClientFiles(const std::wstring& installFolder) {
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
    ListedRemovalResult result = RemoveListedEntries(folder, entries);
    RemoveKeptAsideInstallation(folder);
    if (!result.folderRemoved && !result.folderRefused && GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES)
        WriteLog(3, L"kept the install folder, it holds files that were not installed: %s", folder.c_str());
    return !result.folderRefused && result.failed == 0;
}
