#include "kept_entries.h"

#include <windows.h>

#include "foundation/file_handles.h"
#include "foundation/handles.h"
#include "foundation/log.h"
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

// Opens an entry for deleting or renaming it. Windows opens a read-only file
// for that and refuses only the deletion; Wine, run as an ordinary user,
// refuses the open: then the attribute is cleared by name (that changes
// nothing but the attribute, wherever the name leads) and the open tried once
// more. clearedReadOnly tells the caller to set it again.
UniqueHandle OpenToMove(const std::wstring& path, bool& clearedReadOnly) {
    clearedReadOnly = false;
    const DWORD access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    UniqueHandle entry = OpenWithoutFollowing(path, access);
    if (entry) return entry;
    const DWORD attributes = AttributesOf(path);
    const DWORD notPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & notPlainFile) || !(attributes & FILE_ATTRIBUTE_READONLY))
        return entry;
    SetFileAttributesW(Long(path).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    clearedReadOnly = true;
    return OpenWithoutFollowing(path, access);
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

// The copy of a file that cannot be renamed: written under a temporary name,
// flushed to the disk, and only then given its final name, so that a copy
// under the final name is always complete.
bool CopyAside(const std::wstring& from, const std::wstring& to) {
    const std::wstring incomplete = to + kIncompleteCopySuffix;
    DeleteEntryByHandle(incomplete);
    if (!CopyFileW(Long(from).c_str(), Long(incomplete).c_str(), TRUE)) return false;
    // A read-only copy is opened for writing (which flushing needs) without its attribute.
    const DWORD attributes = AttributesOf(incomplete);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(Long(incomplete).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    bool flushed = false;
    {
        UniqueHandle copy(CreateFileW(Long(incomplete).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
        flushed = copy && FlushFileBuffers(copy.Get());
    }
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(Long(incomplete).c_str(), attributes);
    if (flushed && RenameEntry(incomplete, to, false)) return true;
    DeleteEntryByHandle(incomplete);
    return false;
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
        if (!CreateDirectoryW(Long(to).c_str(), nullptr)) {
            WriteLog(3, L"could not keep aside %s, error %lu; left in place", from.c_str(), GetLastError());
            left.push_back(relative);
            return false;
        }
        SetFileAttributesW(Long(to).c_str(), attributes);
        for (const std::wstring& name : FolderEntries(from)) MoveEntryAside(folder, kept, relative + L"\\" + name, left);
        RemoveDirectoryW(Long(from).c_str());  // a file left in place keeps the folder
        return true;
    }
    // A running program can be renamed, not deleted: renaming is the first choice.
    if (RenameEntry(from, to, false)) return true;
    DWORD renameError = GetLastError();
    if (CopyAside(from, to)) {
        WriteLog(3, L"copied aside %s (it cannot be moved, error %lu)", from.c_str(), renameError);
        return true;
    }
    WriteLog(3, L"could not keep aside %s, error %lu; left in place", from.c_str(), renameError);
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
        SetFileAttributesW(Long(to).c_str(), attributes);
        if (restored) RemoveDirectoryW(Long(from).c_str());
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
            SetFileAttributesW(Long(to).c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    if (RenameEntry(from, to, true)) return true;
    WriteLog(3, L"could not restore %s, error %lu; it stays in %s", to.c_str(), GetLastError(), from.c_str());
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
