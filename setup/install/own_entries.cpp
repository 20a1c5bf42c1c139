#include "own_entries.h"

#include <windows.h>

#include "foundation/file_handles.h"
#include "foundation/installed_files.h"
#include "foundation/product.h"
#include "payload/payload_entries.h"

namespace {

std::wstring FirstPart(const std::wstring& path) {
    return path.substr(0, path.find(L'\\'));
}

void AddName(std::vector<std::wstring>& names, const std::wstring& name) {
    if (name.empty()) return;
    for (const std::wstring& known : names)
        if (CompareStringOrdinal(known.c_str(), -1, name.c_str(), -1, TRUE) == CSTR_EQUAL) return;
    names.push_back(name);
}

}  // namespace

bool PayloadTopLevelNamesOf(const ArchiveSource& archive, std::vector<std::wstring>& names) {
    std::vector<std::wstring> files, folders;
    names.clear();
    if (!ReadPayloadEntryNames(archive, files, folders)) return false;
    for (const auto* list : {&folders, &files})
        for (const std::wstring& path : *list) AddName(names, FirstPart(path));
    return true;
}

std::vector<std::wstring> OwnTopLevelNames(const std::wstring& installFolder,
                                           const std::vector<std::wstring>& payloadNames) {
    std::wstring folder = installFolder;
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    std::vector<std::wstring> names;
    for (const std::wstring& name : payloadNames) AddName(names, name);
    std::vector<ListedPath> listed;
    if (ReadInstalledFilesList(LongFormOf(folder + kInstalledFilesListName), listed)) {
        for (const ListedPath& entry : listed) AddName(names, FirstPart(entry.path));
    } else {
        for (const std::wstring& name : VersionFoldersIn(folder)) AddName(names, name);
        AddName(names, kLauncherExeName);
        AddName(names, kUninstallerExeName);
    }
    AddName(names, kInstalledFilesListName);
    return names;
}
