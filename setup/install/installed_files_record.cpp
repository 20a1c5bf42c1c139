#include "installed_files_record.h"

#include <windows.h>
#include <shlwapi.h>

#include <set>
#include <vector>

#include "foundation/install_journal.h"
#include "foundation/installed_files.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/product.h"
#include "payload/payload_entries.h"

namespace {

bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Version folders of the client from before lists were kept: named as a
// version and holding the client's main program.
void AddEarlierVersionFolders(const std::wstring& folder, std::vector<ListedPath>& entries) {
    for (const std::wstring& name : VersionFoldersIn(folder)) {
        if (name != kVersionText && Exists(folder + name + L"\\" + kClientExeName))
            entries.push_back({name, ListedKind::FolderTree});
    }
}

}  // namespace

bool RecordInstalledFiles(const std::wstring& installFolder, const ArchiveSource& archive) {
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    std::vector<std::wstring> files, folders;
    if (!ReadPayloadEntryNames(archive, files, folders)) {
        WriteLog(3, L"installed files not recorded: the payload's names could not be read");
        return false;
    }
    std::vector<ListedPath> entries;
    std::set<std::wstring, PathNameLess> listed;
    auto add = [&](const ListedPath& entry) {
        if (IsSafeRelativePath(entry.path) && listed.insert(entry.path).second) entries.push_back(entry);
    };
    for (const std::wstring& name : folders) add({name, ListedKind::Folder});
    for (const std::wstring& name : files) add({name, ListedKind::File});

    const std::wstring listPath = folder + kInstalledFilesListName;
    // The earlier list was kept aside with the earlier installation.
    std::vector<ListedPath> earlier;
    const std::wstring keptList = KeptFolderFor(folder) + kInstalledFilesListName;
    const bool keptListRead = ReadInstalledFilesList(keptList, earlier);
    if (keptListRead || ReadInstalledFilesList(listPath, earlier)) {
        WriteLog(3, L"the earlier list of installed files: %s, %u entries", (keptListRead ? keptList : listPath).c_str(),
                 static_cast<unsigned>(earlier.size()));
        for (const ListedPath& entry : earlier)
            if (Exists(folder + entry.path)) add(entry);
    } else {
        std::vector<ListedPath> versions;
        AddEarlierVersionFolders(folder, versions);
        for (const ListedPath& entry : versions) add(entry);
    }
    if (!WriteInstalledFilesList(listPath, entries)) {
        const DWORD error = GetLastError();
        WriteLog(3, L"installed files not recorded: %s could not be written: %s", listPath.c_str(),
                 WindowsErrorText(error).c_str());
        return false;
    }
    WriteLog(3, L"installed files recorded in %s: %u entries", listPath.c_str(), static_cast<unsigned>(entries.size()));
    return true;
}
