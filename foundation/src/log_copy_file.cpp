#include "foundation/log_copy_file.h"

#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/host_quirks.h"
#include "foundation/log_plain_copy.h"

namespace {

constexpr int kTemporaryNameTries = 10;
// The copy's folder is written into and renamed into.
constexpr DWORD kCopyFolderAccess = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;

// A place as the log shows it: without the "\\?\" of the long form.
std::wstring Shown(const std::wstring& path) {
    return path.compare(0, 4, L"\\\\?\\") == 0 ? path.substr(4) : path;
}

PlainCopyFile Refused(const std::wstring& why, DWORD error) {
    PlainCopyFile result;
    result.problem = why;
    result.error = error;
    return result;
}

std::wstring RefusalOf(FolderRefusal refusal, const std::wstring& shown, DWORD error) {
    switch (refusal) {
        case FolderRefusal::Link: return shown + L" is a link";
        case FolderRefusal::NotAFolder: return shown + L" is not a folder";
        case FolderRefusal::PlaceUnknown: return shown + L" is not where its path says";
        case FolderRefusal::Missing:
        case FolderRefusal::None: break;
    }
    return shown + L" cannot be opened, " + WindowsErrorText(error);
}

// The folder names of a full drive path below its root, and its last part.
bool SplitDrivePath(const std::wstring& longPath, std::wstring& root, std::vector<std::wstring>& folders,
                    std::wstring& name) {
    // "\\?\C:\a\b\copy.log"
    if (longPath.size() < 8 || longPath.compare(0, 4, L"\\\\?\\") != 0 || longPath[5] != L':' || longPath[6] != L'\\')
        return false;
    root = longPath.substr(4, 3);  // "C:\", as the checked folder opens a drive root
    std::vector<std::wstring> parts;
    size_t start = 7;
    for (;;) {
        const size_t end = longPath.find(L'\\', start);
        const std::wstring part = longPath.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        if (part.empty() || part == L"." || part == L"..") return false;
        parts.push_back(part);
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    name = parts.back();
    parts.pop_back();
    folders = parts;
    return true;
}

// The copy's folder, reached from the drive root one folder at a time, each
// opened relative to the one above without following a link; a missing one
// is made there, administrators-only. Invalid, with why, when a folder on
// the way is a link or cannot be opened or made.
CheckedFolder OpenCopyFolder(const std::wstring& root, const std::vector<std::wstring>& names, std::wstring& why,
                             DWORD& error) {
    CheckedFolder folder = CheckedFolder::Open(root, names.empty() ? kCopyFolderAccess : 0);
    if (!folder) {
        error = GetLastError();
        why = RefusalOf(folder.Refusal(), Shown(root), error);
        return CheckedFolder();
    }
    for (size_t index = 0; index < names.size(); ++index) {
        const DWORD access = index + 1 == names.size() ? kCopyFolderAccess : 0;
        const std::wstring place = folder.PathOf(names[index]);
        CheckedFolder child = folder.OpenChild(names[index], access);
        error = GetLastError();
        if (!child && child.Refusal() == FolderRefusal::Missing) {
            child = CreateAdminOnlyFolder(folder, names[index], access);
            error = GetLastError();
            // There after all (made meanwhile, or not ours to open): taken only as a real folder.
            const bool there = !child && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS);
            if (there) {
                child = folder.OpenChild(names[index], access);
                if (!child && child.Refusal() == FolderRefusal::Missing) error = GetLastError();
            }
            if (!child && child.Refusal() == FolderRefusal::Missing && !there) {
                why = L"the folder " + Shown(place) + L" cannot be made, " + WindowsErrorText(error);
                return CheckedFolder();
            }
        }
        if (!child) {
            why = RefusalOf(child.Refusal(), Shown(place), error);
            return CheckedFolder();
        }
        folder = std::move(child);
    }
    return folder;
}

// A new file under a name no one else uses, beside the name asked for.
UniqueHandle CreateTemporaryCopy(const CheckedFolder& folder, const std::wstring& name, std::wstring& temporary,
                                 DWORD& error) {
    std::vector<BYTE> descriptor;
    if (!BuildAdminOnlyFileDescriptor(descriptor)) {
        error = GetLastError();
        return UniqueHandle();
    }
    const std::wstring stamp = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        temporary = name + L"." + stamp + L"-" + std::to_wstring(attempt) + L".new";
        UniqueHandle file = CreateChildByHandle(folder.Handle(), temporary, GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                                                FILE_CREATE, FILE_NON_DIRECTORY_FILE, FILE_SHARE_READ,
                                                FILE_ATTRIBUTE_NORMAL, descriptor.data());
        if (file) return file;
        error = GetLastError();
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS) break;
    }
    return UniqueHandle();
}

// Windows renames nothing over a read-only file: the attribute of what
// stands at the name (itself, a link as a link) is cleared and the rename
// tried once more; only for a file with no other name, whose attribute is
// no other file's. Not under Wine, which replaces a read-only file and opens
// what a link leads to even when the link itself is asked for.
bool ReplaceReadOnlyEntry(HANDLE copy, const CheckedFolder& folder, const std::wstring& name) {
    if (RunningUnderWine()) return false;
    UniqueHandle standing = OpenChildWithoutFollowing(folder.Handle(), name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    const DWORD attributes = standing ? AttributesOfHandle(standing.Get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        !(attributes & FILE_ATTRIBUTE_READONLY) || LinkCountOfHandle(standing.Get()) != 1 ||
        !ClearReadOnlyByHandle(standing.Get()))
        return false;
    standing.Reset();
    return RenameIntoFolderByHandle(copy, folder.Handle(), name, true);
}

}  // namespace

PlainCopyFile CreatePlainCopyFile(const std::wstring& path) {
    const std::wstring full = LongFormOf(path);
    std::wstring root, name;
    std::vector<std::wstring> folders;
    if (!SplitDrivePath(full, root, folders, name)) return Refused(L"it names no file on a drive", ERROR_BAD_PATHNAME);
    std::wstring why;
    DWORD error = ERROR_SUCCESS;
    const CheckedFolder folder = OpenCopyFolder(root, folders, why, error);
    if (!folder) return Refused(why, error);
    std::wstring temporary;
    UniqueHandle file = CreateTemporaryCopy(folder, name, temporary, error);
    if (!file) return Refused(L"no new file can be made in " + Shown(folder.FinalPath()) + L", " + WindowsErrorText(error), error);
    PlainCopyFile result;
    result.place = folder.PathOf(name);
    if (!RenameIntoFolderByHandle(file.Get(), folder.Handle(), name, true)) {
        error = GetLastError();
        if (!ReplaceReadOnlyEntry(file.Get(), folder, name)) {
            // Still a copy, under its own name: the run's log says where.
            result.place = folder.PathOf(temporary);
            result.error = error;
            result.problem = L"what stands at its name cannot be replaced, " + WindowsErrorText(error) +
                             L"; this run's copy is " + Shown(result.place);
        }
    }
    result.file = std::move(file);
    return result;
}
