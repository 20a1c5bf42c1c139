#include "foundation/uninstaller_copies.h"

#include <windows.h>

#include <cwctype>

#include "foundation/checked_folder.h"
#include "foundation/folder_security.h"
#include "foundation/log.h"
#include "foundation/product.h"

namespace {

constexpr size_t kMostNameDigits = 16;

std::wstring WithoutTrailingSeparators(std::wstring path) {
    while (path.size() > 3 && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
    return path;
}

std::wstring FolderOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

bool IsPlainFile(DWORD attributes) {
    return attributes != INVALID_FILE_ATTRIBUTES &&
           (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0;
}

// Deletes the files of a checked copy's folder and then the folder, each
// through its own handle; false when something stays.
bool DeleteCopyFolder(CheckedFolder& folder, const std::vector<FolderEntry>& entries) {
    bool all = true;
    for (const FolderEntry& entry : entries) {
        UniqueHandle file = OpenChildToDelete(folder.Handle(), folder.FinalPath(), entry.name, DELETE | FILE_READ_ATTRIBUTES);
        // Checked again through the handle: only a plain file goes.
        if (!file || !IsPlainFile(AttributesOfHandle(file.Get())) || !DeleteByHandle(file.Get())) all = false;
    }
    return all && DeleteByHandle(folder.Handle());
}

// Why a copy's folder stays, or empty when it is ours to remove.
const wchar_t* ReasonToKeep(const CheckedFolder& folder, std::vector<FolderEntry>& entries) {
    if (!IsOwnedByAdministrators(folder.Handle())) return L"not owned by the administrators";
    if (FolderIsWritableByOthers(folder.Handle())) return L"others than the administrators can change it";
    if (!ListFolderByHandle(folder.Handle(), entries)) return L"it cannot be listed";
    if (!HoldsOnlyAnUninstallerCopy(entries)) return L"it holds other things than the uninstaller's copy";
    return nullptr;
}

}  // namespace

std::vector<std::wstring> UninstallerCopyPlaces(const std::wstring& installFolder) {
    std::vector<std::wstring> places;
    const std::wstring parent = FolderOf(WithoutTrailingSeparators(installFolder));
    if (!parent.empty()) places.push_back(parent + L"\\");
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    if (length != 0 && length < MAX_PATH) places.push_back(temp);
    return places;
}

bool IsUninstallerCopyFolderName(const std::wstring& name) {
    const std::wstring prefix = kUninstallerCopyFolderPrefix;
    if (name.size() <= prefix.size() || name.size() > prefix.size() + kMostNameDigits) return false;
    if (!SameName(name.substr(0, prefix.size()), prefix)) return false;
    for (size_t at = prefix.size(); at < name.size(); ++at)
        if (!std::iswxdigit(name[at])) return false;
    return true;
}

bool HoldsOnlyAnUninstallerCopy(const std::vector<FolderEntry>& entries) {
    const std::wstring copy = kUninstallerExeName;
    const std::wstring moved = std::wstring(kMovedOriginalPrefix) + kUninstallerExeName;
    for (const FolderEntry& entry : entries) {
        if (!IsPlainFile(entry.attributes)) return false;
        if (!SameName(entry.name, copy) && !SameName(entry.name, moved)) return false;
    }
    return true;
}

void RemoveLeftUninstallerCopies(const std::wstring& installFolder) {
    if (installFolder.empty()) return;
    for (const std::wstring& place : UninstallerCopyPlaces(installFolder)) {
        CheckedFolder parent = CheckedFolder::Open(place);
        std::vector<FolderEntry> names;
        if (!parent || !ListFolderByHandle(parent.Handle(), names)) continue;
        for (const FolderEntry& name : names) {
            if (!IsUninstallerCopyFolderName(name.name)) continue;
            // A link or a file of that name is no folder of ours: never entered.
            CheckedFolder left = parent.OpenChild(name.name, DELETE);
            if (!left) continue;
            std::vector<FolderEntry> entries;
            if (const wchar_t* reason = ReasonToKeep(left, entries)) {
                WriteLog(3, L"left alone %s: %s", left.FinalPath().c_str(), reason);
                continue;
            }
            const std::wstring path = left.FinalPath();
            if (DeleteCopyFolder(left, entries)) {
                left.Close();
                WriteLog(3, L"removed the uninstaller's folder an earlier removal left: %s", path.c_str());
            } else {
                WriteLog(3, L"the uninstaller's folder %s stays for now (its program still runs)", path.c_str());
            }
        }
    }
}
