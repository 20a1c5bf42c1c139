#include "kept_entries.h"

#include <windows.h>

#include "foundation/checked_folder.h"
#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/removal.h"

namespace {

std::wstring Long(const std::wstring& path) {
    return LongFormOf(path);
}

// The attributes of the entry itself: without a trailing backslash, which
// would have a link's target answer.
DWORD AttributesOf(const std::wstring& path) {
    std::wstring entry = path;
    while (entry.size() > 3 && entry.back() == L'\\') entry.pop_back();
    return GetFileAttributesW(Long(entry).c_str());
}

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           CompareStringOrdinal(text.c_str() + text.size() - end.size(), static_cast<int>(end.size()), end.c_str(),
                                static_cast<int>(end.size()), TRUE) == CSTR_EQUAL;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The folder part and the name of a path.
std::wstring ParentOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring NameOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L'\\');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The attributes a file or folder can be given (not "folder" or "link").
DWORD SettableAttributes(DWORD attributes) {
    return attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

// Opens an entry for deleting or renaming it. Windows opens a read-only file
// for that and refuses only the deletion; Wine, run as an ordinary user,
// refuses the open: under Wine only, the attribute is then cleared by name
// (that changes nothing but the attribute, wherever the name leads) and the
// open tried once more. clearedReadOnly tells the caller to set it again.
UniqueHandle OpenToMove(const std::wstring& path, bool& clearedReadOnly) {
    clearedReadOnly = false;
    const DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    UniqueHandle entry = OpenWithoutFollowing(path, access);
    if (entry || !RunningUnderWine()) return entry;
    const DWORD attributes = AttributesOf(path);
    const DWORD notPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & notPlainFile) || !(attributes & FILE_ATTRIBUTE_READONLY))
        return entry;
    SetFileAttributesW(Long(path).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    clearedReadOnly = true;
    return OpenWithoutFollowing(path, access);
}

// A folder of the kept tree: made by handle inside its parent (opened
// without following a link) with the administrators-only descriptor, and
// given the attributes of the folder it stands for through that handle.
bool MakeKeptFolder(const std::wstring& path, DWORD attributes) {
    CheckedFolder parent = CheckedFolder::Open(ParentOf(path), FILE_ADD_SUBDIRECTORY);
    CheckedFolder made = CreateAdminOnlyFolder(parent, NameOf(path), FILE_WRITE_ATTRIBUTES);
    if (!made) {
        if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_CANNOT_MAKE);
        return false;
    }
    if (SettableAttributes(attributes)) SetAttributesByHandle(made.Handle(), SettableAttributes(attributes));
    return true;
}

// Gives a folder that is there (no link) these attributes through its handle.
void SetFolderAttributes(const std::wstring& path, DWORD attributes) {
    UniqueHandle folder = OpenWithoutFollowing(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
    if (folder && IsRealFolderAttributes(AttributesOfHandle(folder.Get())))
        SetAttributesByHandle(folder.Get(), SettableAttributes(attributes));
}

// Removes a folder that is empty (no link) through its handle; one that
// still holds anything stays.
void RemoveEmptyFolder(const std::wstring& path) {
    UniqueHandle folder = OpenWithoutFollowing(path, DELETE | FILE_READ_ATTRIBUTES);
    if (folder && IsRealFolderAttributes(AttributesOfHandle(folder.Get()))) DeleteByHandle(folder.Get());
}

void SetReadOnlyByHandle(HANDLE handle) {
    FILE_BASIC_INFO info{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &info, sizeof(info))) return;
    info.FileAttributes |= FILE_ATTRIBUTE_READONLY;
    info.FileAttributes &= ~FILE_ATTRIBUTE_NORMAL;
    info.CreationTime.QuadPart = info.LastAccessTime.QuadPart = info.LastWriteTime.QuadPart =
        info.ChangeTime.QuadPart = 0;
    SetFileInformationByHandle(handle, FileBasicInfo, &info, sizeof(info));
}

// Renames the entry at "from" (itself, never what a link leads to) to "to",
// through its handle and relative to the handle of to's folder, which is
// checked through that handle to be a folder and no link.
bool RenameEntry(const std::wstring& from, const std::wstring& to, bool replace) {
    bool clearedReadOnly = false;
    UniqueHandle entry = OpenToMove(from, clearedReadOnly);
    if (!entry) return false;
    bool renamed = false;
    const size_t slash = to.find_last_of(L'\\');
    UniqueHandle folder;
    if (slash != std::wstring::npos)
        folder = OpenWithoutFollowing(to.substr(0, slash),
                                      FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES);
    if (folder && !IsRealFolderAttributes(AttributesOfHandle(folder.Get()))) {
        folder.Reset();
        SetLastError(ERROR_DIRECTORY);
    }
    if (folder) renamed = RenameIntoFolderByHandle(entry.Get(), folder.Get(), to.substr(slash + 1), replace);
    const DWORD error = GetLastError();
    if (clearedReadOnly) SetReadOnlyByHandle(entry.Get());
    SetLastError(error);
    return renamed;
}

// Deletes a file or a link (as a link) through its handle, read-only or not.
bool DeleteEntryByHandle(const std::wstring& path) {
    bool clearedReadOnly = false;
    UniqueHandle entry = OpenToMove(path, clearedReadOnly);
    if (!entry) return false;
    ClearReadOnlyByHandle(entry.Get());
    return DeleteByHandle(entry.Get());
}

// The copy of a file that cannot be renamed: read through the handle of the
// file (no link), written under a temporary name relative to the handle of
// the kept folder it goes into, flushed to the disk, and only then given its
// name and its attributes and times through its own handle, so that a copy
// under the final name is always complete.
bool CopyAside(const std::wstring& from, const std::wstring& to) {
    UniqueHandle source = OpenWithoutFollowing(from, GENERIC_READ);
    const DWORD attributes = source ? AttributesOfHandle(source.Get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandleEx(source.Get(), FileBasicInfo, &times, sizeof(times))) return false;
    CheckedFolder folder = CheckedFolder::Open(ParentOf(to), FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY);
    if (!folder) return false;
    const std::wstring incomplete = NameOf(to) + kIncompleteCopySuffix;
    {
        // One left by a run cut short goes first (a link as a link).
        UniqueHandle left = OpenChildToDelete(folder.Handle(), folder.FinalPath(), incomplete,
                                              DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES);
        if (left && !IsRealFolderAttributes(AttributesOfHandle(left.Get()))) {
            ClearReadOnlyByHandle(left.Get());
            DeleteByHandle(left.Get());
        }
    }
    UniqueHandle copy = CopyIntoFolderByHandle(source.Get(), folder.Handle(), incomplete, FILE_WRITE_ATTRIBUTES);
    if (!copy) return false;
    if (!RenameIntoFolderByHandle(copy.Get(), folder.Handle(), NameOf(to), false)) {
        const DWORD error = GetLastError();
        DeleteByHandle(copy.Get());
        SetLastError(error);
        return false;
    }
    times.ChangeTime.QuadPart = 0;
    times.FileAttributes = SettableAttributes(attributes) ? SettableAttributes(attributes) : FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(copy.Get(), FileBasicInfo, &times, sizeof(times));
    return true;
}

bool Covers(const std::wstring& left, const std::wstring& relative) {
    return SameName(left, relative) ||
           (relative.size() > left.size() && relative[left.size()] == L'\\' &&
            SameName(relative.substr(0, left.size()), left));
}

bool IsLeft(const std::vector<std::wstring>& leftPaths, const std::wstring& relative) {
    for (const std::wstring& left : leftPaths)
        if (Covers(left, relative)) return true;
    return false;
}

bool HoldsLeft(const std::vector<std::wstring>& leftPaths, const std::wstring& relative) {
    for (const std::wstring& left : leftPaths)
        if (left.size() > relative.size() && Covers(relative, left)) return true;
    return false;
}

void RemoveBelow(const std::wstring& folder, const std::wstring& relative, const std::vector<std::wstring>& stayed,
                 const std::vector<std::wstring>& leftPaths) {
    const std::wstring here = relative.empty() ? folder : folder + relative + L"\\";
    for (const std::wstring& name : FolderEntries(here)) {
        if (relative.empty()) {
            bool isStayed = false;
            for (const std::wstring& s : stayed) isStayed = isStayed || SameName(s, name);
            if (isStayed) continue;
        }
        const std::wstring path = relative.empty() ? name : relative + L"\\" + name;
        if (IsLeft(leftPaths, path)) continue;
        if (HoldsLeft(leftPaths, path)) {
            if (IsPlainFolder(folder + path)) RemoveBelow(folder, path, stayed, leftPaths);
            continue;
        }
        WriteLog(3, L"removing %s%s of the installation that did not complete", folder.c_str(), path.c_str());
        RemoveEntry(folder + path);
    }
}

}  // namespace

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    std::wstring path = folder;
    while (!path.empty() && path.back() == L'\\') path.pop_back();
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW((Long(path) + L"\\*").c_str(), &entry));
    if (!search.Valid()) return names;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) names.push_back(entry.cFileName);
    } while (FindNextFileW(search.Get(), &entry));
    return names;
}

bool IsPlainFolder(const std::wstring& path) {
    return IsRealFolderAttributes(AttributesOf(path));
}

bool IsLink(const std::wstring& path) {
    return IsLinkAttributes(AttributesOf(path));
}

bool MoveEntryAside(const std::wstring& folder, const std::wstring& kept, const std::wstring& relative,
                    std::vector<std::wstring>& left) {
    const std::wstring from = folder + relative, to = kept + relative;
    DWORD attributes = AttributesOf(from);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // No installation of ours makes links; renaming one can move what it
        // leads to (Wine opens the target), so it goes as a link instead.
        WriteLog(3, L"removed the link %s instead of keeping it aside", from.c_str());
        RemoveEntry(from);
        return false;
    }
    if (IsRealFolderAttributes(attributes)) {
        if (!MakeKeptFolder(to, attributes)) {
            const DWORD error = GetLastError();
            WriteLog(3, L"could not keep aside %s, %s; left in place", from.c_str(), WindowsErrorText(error).c_str());
            left.push_back(relative);
            return false;
        }
        for (const std::wstring& name : FolderEntries(from)) MoveEntryAside(folder, kept, relative + L"\\" + name, left);
        RemoveEmptyFolder(from);  // a file left in place keeps the folder
        return true;
    }
    // A running program can be renamed, not deleted: renaming is the first choice.
    if (RenameEntry(from, to, false)) return true;
    DWORD renameError = GetLastError();
    if (CopyAside(from, to)) {
        WriteLog(3, L"copied aside %s (it cannot be moved, %s)", from.c_str(), WindowsErrorText(renameError).c_str());
        return true;
    }
    WriteLog(3, L"could not keep aside %s, %s; left in place", from.c_str(), WindowsErrorText(renameError).c_str());
    left.push_back(relative);
    return false;
}

bool MoveEntryBack(const std::wstring& from, const std::wstring& to, bool replace) {
    DWORD attributes = AttributesOf(from);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Nothing moved aside is a link: one found there was placed by someone else.
        WriteLog(3, L"removed the link %s instead of putting it back", from.c_str());
        RemoveEntry(from);
        return true;
    }
    if (EndsWith(from, kIncompleteCopySuffix)) return true;  // goes with the kept folder
    const DWORD present = AttributesOf(to);
    if (IsRealFolderAttributes(attributes) && IsRealFolderAttributes(present)) {
        // The new installation made this folder too, or a file of it stayed
        // in place: the earlier entries go back one by one.
        bool restored = true;
        for (const std::wstring& name : FolderEntries(from))
            restored = MoveEntryBack(from + L"\\" + name, to + L"\\" + name, replace) && restored;
        SetFolderAttributes(to, attributes);
        if (restored) RemoveEmptyFolder(from);
        return restored;
    }
    if (present != INVALID_FILE_ATTRIBUTES) {
        if (!replace) {
            // Nothing was unpacked yet: what is in place is the original, the
            // kept one a copy of it (or one cut short).
            WriteLog(3, L"%s is still in place; its copy kept aside is dropped", to.c_str());
            RemoveEntry(from);
            return true;
        }
        // What the new installation put in its place (a file where a folder
        // was, a read-only file) goes first.
        if (IsRealFolderAttributes(present) || (present & FILE_ATTRIBUTE_REPARSE_POINT)) {
            RemoveEntry(to);
        } else {
            // A read-only file is not replaced by a rename: its attribute is
            // cleared through its handle.
            bool clearedReadOnly = false;
            UniqueHandle inPlace = OpenToMove(to, clearedReadOnly);
            if (inPlace) ClearReadOnlyByHandle(inPlace.Get());
        }
    }
    if (RenameEntry(from, to, true)) return true;
    const DWORD error = GetLastError();
    WriteLog(3, L"could not restore %s, %s; it stays in %s", to.c_str(), WindowsErrorText(error).c_str(), from.c_str());
    return false;
}

void RemoveUnpackedEntries(const std::wstring& folder, const std::vector<std::wstring>& stayedNames,
                           const std::vector<std::wstring>& leftPaths) {
    RemoveBelow(folder, std::wstring(), stayedNames, leftPaths);
}

void RemoveEntry(const std::wstring& path) {
    DWORD attributes = AttributesOf(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        CrtRecurseRemoveDirectory(path.c_str(), kRemoveFilesAndFolders);
    } else {
        DeleteEntryByHandle(path);
    }
}
