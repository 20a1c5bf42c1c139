#include "folder_picker_files.h"

#include <winternl.h>

#include <vector>

#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/product.h"
#include "foundation/removal.h"

namespace {

constexpr int kFolderNameTries = 16;

std::wstring FolderPrefix() { return std::wstring(kProductName) + L"-picker-"; }

std::wstring TemporaryFolder() {
    wchar_t temp[MAX_PATH] = {};
    const DWORD length = GetTempPathW(MAX_PATH, temp);
    return length != 0 && length < MAX_PATH ? std::wstring(temp) : std::wstring();
}

// A drive path without the "\\?\" of the long form, as programs are started with.
std::wstring PlainPathOf(const std::wstring& path) {
    return path.compare(0, 4, L"\\\\?\\") == 0 && path.size() > 6 && path[5] == L':' ? path.substr(4) : path;
}

// A new folder of a random name in the temporary folder; an existing one of
// that name is never taken.
CheckedFolder MakeFreshFolder() {
    const std::wstring temp = TemporaryFolder();
    if (temp.empty()) return CheckedFolder();
    CheckedFolder parent = CheckedFolder::Open(temp, FILE_ADD_SUBDIRECTORY);
    if (!parent) return CheckedFolder();
    for (int attempt = 0; attempt < kFolderNameTries; ++attempt) {
        GUID id{};
        if (FAILED(CoCreateGuid(&id))) return CheckedFolder();
        wchar_t name[64] = {};
        _snwprintf(name, 63, L"%s%08lx%04x%04x", FolderPrefix().c_str(), id.Data1, id.Data2, id.Data3);
        CheckedFolder folder = CreateAdminOnlyFolder(parent, name, FILE_ADD_FILE | DELETE);
        if (folder) return folder;
        // Taken already: another name; anything else: not here.
        if (!OpenChildWithoutFollowing(parent.Handle(), name, FILE_READ_ATTRIBUTES)) return CheckedFolder();
    }
    return CheckedFolder();
}

bool WriteAll(HANDLE file, const BYTE* bytes, DWORD size) {
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, bytes, size, &written, nullptr) || written == 0) return false;
        bytes += written;
        size -= written;
    }
    return true;
}

}  // namespace

bool PickerProgramFile::Write() {
    Remove();
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(kFolderPickerResourceId), kFolderPickerResourceType);
    HGLOBAL loaded = resource ? LoadResource(module, resource) : nullptr;
    const BYTE* bytes = loaded ? static_cast<const BYTE*>(LockResource(loaded)) : nullptr;
    const DWORD size = resource ? SizeofResource(module, resource) : 0;
    if (!bytes || size == 0) {
        WriteLog(3, L"the folder picker is missing from the setup program");
        return false;
    }
    CheckedFolder folder = MakeFreshFolder();
    if (!folder) {
        WriteLog(3, L"no folder for the folder picker could be made in the temporary folder: %s",
                 WindowsErrorText(GetLastError()).c_str());
        return false;
    }
    UniqueHandle file = CreateChildByHandle(folder.Handle(), kFolderPickerExeName, GENERIC_WRITE | DELETE, FILE_CREATE,
                                            FILE_NON_DIRECTORY_FILE, 0, FILE_ATTRIBUTE_NORMAL);
    if (!file || !WriteAll(file.Get(), bytes, size) || !FlushFileBuffers(file.Get())) {
        WriteLog(3, L"the folder picker could not be written: %s", WindowsErrorText(GetLastError()).c_str());
        if (file) DeleteByHandle(file.Get());
        file.Reset();
        DeleteByHandle(folder.Handle());
        return false;
    }
    file.Reset();
    path_ = PlainPathOf(folder.PathOf(kFolderPickerExeName));
    folder_ = std::move(folder);
    return true;
}

bool PickerProgramFile::Remove() {
    if (!folder_) return true;
    UniqueHandle file =
        OpenChildWithoutFollowing(folder_.Handle(), kFolderPickerExeName, DELETE | FILE_READ_ATTRIBUTES);
    if (file && !IsRealFolderAttributes(AttributesOfHandle(file.Get())) && !DeleteByHandle(file.Get())) return false;
    file.Reset();
    if (!DeleteByHandle(folder_.Handle())) return false;
    folder_.Close();
    path_.clear();
    return true;
}

void RemoveLeftPickerFolders() {
    const std::wstring temp = TemporaryFolder();
    const std::wstring prefix = FolderPrefix();
    CheckedFolder folder = temp.empty() ? CheckedFolder() : CheckedFolder::Open(temp);
    std::vector<FolderEntry> entries;
    if (!folder || !ListFolderByHandle(folder.Handle(), entries)) return;
    for (const FolderEntry& entry : entries) {
        if (entry.name.size() <= prefix.size() ||
            CompareStringOrdinal(entry.name.c_str(), static_cast<int>(prefix.size()), prefix.c_str(),
                                 static_cast<int>(prefix.size()), TRUE) != CSTR_EQUAL)
            continue;
        CheckedFolder left = folder.OpenChild(entry.name, READ_CONTROL);
        if (!left || !IsOwnedByAdministrators(left.Handle())) continue;
        left.Close();
        // A picker that still runs keeps its file: the folder stays for the next time.
        RemoveListedEntryOf(folder, FolderEntry{entry.name, FILE_ATTRIBUTE_DIRECTORY}, kRemoveFilesAndFolders);
    }
}
