#include "kept_entries.h"

#include "foundation/file_handles.h"
#include "foundation/folder_security.h"
#include "foundation/handles.h"
#include "foundation/host_quirks.h"
#include "foundation/log.h"
#include "foundation/log_plain_copy.h"
#include "foundation/removal.h"

namespace {

constexpr DWORD kMoveAccess = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;

bool EndsWith(const std::wstring& text, const std::wstring& end) {
    return text.size() >= end.size() &&
           CompareStringOrdinal(text.c_str() + text.size() - end.size(), static_cast<int>(end.size()), end.c_str(),
                                static_cast<int>(end.size()), TRUE) == CSTR_EQUAL;
}

bool SameName(const std::wstring& a, const std::wstring& b) {
    return CompareStringOrdinal(a.c_str(), -1, b.c_str(), -1, TRUE) == CSTR_EQUAL;
}

// The attributes a file or folder can be given (not "folder" or "link").
DWORD SettableAttributes(DWORD attributes) {
    return attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                         FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
}

// The attributes Wine reports for the name itself: only Wine opens what a
// link leads to when the link itself is asked for, so there the name tells a
// link. INVALID_FILE_ATTRIBUTES elsewhere.
DWORD NameAttributesUnderWine(const CheckedFolder& folder, const std::wstring& name) {
    if (!RunningUnderWine()) return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(folder.PathOf(name).c_str());
}

// Opens an entry for renaming it. Windows opens a read-only file for that and
// refuses only a deletion; Wine, run as an ordinary user, refuses the open:
// under Wine only, the attribute is then cleared by name (that changes
// nothing but the attribute, wherever the name leads) and the open tried once
// more. clearedReadOnly tells the caller to set it again.
UniqueHandle OpenToMove(const CheckedFolder& folder, const std::wstring& name, bool& clearedReadOnly) {
    clearedReadOnly = false;
    UniqueHandle entry = OpenChildWithoutFollowing(folder.Handle(), name, kMoveAccess);
    if (entry || !RunningUnderWine()) return entry;
    const DWORD attributes = NameAttributesUnderWine(folder, name);
    const DWORD notPlainFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & notPlainFile) || !(attributes & FILE_ATTRIBUTE_READONLY))
        return entry;
    SetFileAttributesW(folder.PathOf(name).c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    clearedReadOnly = true;
    return OpenChildWithoutFollowing(folder.Handle(), name, kMoveAccess);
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

// Renames the entry "name" of from (itself, never what a link leads to)
// through its handle into the folder to, relative to to's handle.
bool RenameEntry(const CheckedFolder& from, const CheckedFolder& to, const std::wstring& name, bool replace) {
    bool clearedReadOnly = false;
    UniqueHandle entry = OpenToMove(from, name, clearedReadOnly);
    if (!entry) return false;
    const bool renamed = RenameIntoFolderByHandle(entry.Get(), to.Handle(), name, replace);
    const DWORD error = GetLastError();
    if (clearedReadOnly) SetReadOnlyByHandle(entry.Get());
    SetLastError(error);
    return renamed;
}

// The copy of a file that cannot be renamed: read through the handle of the
// file (no link), written under a temporary name relative to the handle of
// the kept folder it goes into, flushed to the disk, and only then given its
// name and its attributes and times through its own handle, so that a copy
// under the final name is always complete.
bool CopyAside(const CheckedFolder& from, const CheckedFolder& to, const std::wstring& name) {
    UniqueHandle source = OpenChildWithoutFollowing(from.Handle(), name, GENERIC_READ);
    const DWORD attributes = source ? AttributesOfHandle(source.Get()) : INVALID_FILE_ATTRIBUTES;
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    FILE_BASIC_INFO times{};
    if (!GetFileInformationByHandleEx(source.Get(), FileBasicInfo, &times, sizeof(times))) return false;
    const std::wstring incomplete = name + kIncompleteCopySuffix;
    {
        // One left by a run cut short goes first (a link as a link).
        UniqueHandle left = OpenChildToDelete(to.Handle(), to.FinalPath(), incomplete, kMoveAccess);
        if (left && !IsRealFolderAttributes(AttributesOfHandle(left.Get()))) {
            ClearReadOnlyByHandle(left.Get());
            DeleteByHandle(left.Get());
        }
    }
    UniqueHandle copy = CopyIntoFolderByHandle(source.Get(), to.Handle(), incomplete, FILE_WRITE_ATTRIBUTES);
    if (!copy) return false;
    if (!RenameIntoFolderByHandle(copy.Get(), to.Handle(), name, false)) {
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

// Deletes the folder "name" of parent once it is empty, through a handle of
// its own that shows the very folder that was emptied; one that still holds
// anything stays.
void DeleteEmptiedFolder(const CheckedFolder& parent, const std::wstring& name, const CheckedFolder& emptied) {
    UniqueHandle folder = OpenChildWithoutFollowing(parent.Handle(), name, DELETE | FILE_READ_ATTRIBUTES);
    if (folder && IsSameEntry(folder.Get(), emptied.Handle())) DeleteByHandle(folder.Get());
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

void RemoveBelow(const CheckedFolder& folder, const std::wstring& relative, const std::vector<std::wstring>& stayed,
                 const std::vector<std::wstring>& leftPaths) {
    std::vector<FolderEntry> entries;
    if (!ListFolderByHandle(folder.Handle(), entries)) return;
    for (const FolderEntry& entry : entries) {
        if (relative.empty()) {
            bool isStayed = false;
            for (const std::wstring& s : stayed) isStayed = isStayed || SameName(s, entry.name);
            if (isStayed) continue;
        }
        const std::wstring path = relative.empty() ? entry.name : relative + L"\\" + entry.name;
        if (IsLeft(leftPaths, path)) continue;
        if (HoldsLeft(leftPaths, path)) {
            if (IsRealFolderAttributes(EntryAttributesOf(folder, entry.name))) {
                const CheckedFolder inside = folder.OpenChild(entry.name, kKeptFolderAccess);
                if (inside) RemoveBelow(inside, path, stayed, leftPaths);
            }
            continue;
        }
        WriteLog(3, L"removing %s of the installation that did not complete", folder.PathOf(entry.name).c_str());
        RemoveListedEntryOf(folder, entry, kRemoveFilesAndFolders);
    }
}

}  // namespace

DWORD EntryAttributesOf(const CheckedFolder& folder, const std::wstring& name) {
    if (!folder) return INVALID_FILE_ATTRIBUTES;
    const DWORD byName = NameAttributesUnderWine(folder, name);
    if (byName != INVALID_FILE_ATTRIBUTES && IsLinkAttributes(byName)) return byName;
    UniqueHandle entry = OpenChildWithoutFollowing(folder.Handle(), name, FILE_READ_ATTRIBUTES);
    return entry ? AttributesOfHandle(entry.Get()) : INVALID_FILE_ATTRIBUTES;
}

std::vector<std::wstring> FolderEntries(const CheckedFolder& folder) {
    std::vector<std::wstring> names;
    std::vector<FolderEntry> entries;
    if (folder && ListFolderByHandle(folder.Handle(), entries))
        for (const FolderEntry& entry : entries) names.push_back(entry.name);
    return names;
}

bool MoveEntryAside(const CheckedFolder& folder, const CheckedFolder& kept, const std::wstring& name,
                    const std::wstring& relative, std::vector<std::wstring>& left) {
    const std::wstring from = folder.PathOf(name);
    const DWORD attributes = EntryAttributesOf(folder, name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // No installation of ours makes links; renaming one can move what it
        // leads to (Wine opens the target), so it goes as a link instead.
        WriteLog(3, L"removed the link %s instead of keeping it aside", from.c_str());
        RemoveEntryOf(folder, name);
        return false;
    }
    if (IsRealFolderAttributes(attributes)) {
        const CheckedFolder source = folder.OpenChild(name, kKeptFolderAccess);
        const CheckedFolder made = source ? CreateAdminOnlyFolder(kept, name, kKeptFolderAccess) : CheckedFolder();
        if (!made) {
            DWORD error = GetLastError();
            if (error == ERROR_SUCCESS) error = ERROR_CANNOT_MAKE;
            WriteLog(3, L"could not keep aside %s, %s; left in place", from.c_str(), WindowsErrorText(error).c_str());
            left.push_back(relative);
            return false;
        }
        if (SettableAttributes(attributes)) SetAttributesByHandle(made.Handle(), SettableAttributes(attributes));
        for (const std::wstring& inside : FolderEntries(source))
            MoveEntryAside(source, made, inside, relative + L"\\" + inside, left);
        DeleteEmptiedFolder(folder, name, source);  // a file left in place keeps the folder
        return true;
    }
    // A running program can be renamed, not deleted: renaming is the first choice.
    if (RenameEntry(folder, kept, name, false)) return true;
    const DWORD renameError = GetLastError();
    if (CopyAside(folder, kept, name)) {
        WriteLog(3, L"copied aside %s (it cannot be moved, %s)", from.c_str(), WindowsErrorText(renameError).c_str());
        return true;
    }
    WriteLog(3, L"could not keep aside %s, %s; left in place", from.c_str(), WindowsErrorText(renameError).c_str());
    left.push_back(relative);
    return false;
}

bool MoveEntryBack(const CheckedFolder& kept, const CheckedFolder& folder, const std::wstring& name, bool replace) {
    const std::wstring from = kept.PathOf(name), to = folder.PathOf(name);
    const DWORD attributes = EntryAttributesOf(kept, name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Nothing moved aside is a link: one found there was placed by someone else.
        WriteLog(3, L"removed the link %s instead of putting it back", from.c_str());
        RemoveEntryOf(kept, name);
        return true;
    }
    if (EndsWith(name, kIncompleteCopySuffix)) return true;  // goes with the kept folder
    const DWORD present = EntryAttributesOf(folder, name);
    if (IsRealFolderAttributes(attributes) && IsRealFolderAttributes(present)) {
        // The new installation made this folder too, or a file of it stayed
        // in place: the earlier entries go back one by one.
        const CheckedFolder source = kept.OpenChild(name, kKeptFolderAccess);
        const CheckedFolder target = folder.OpenChild(name, kKeptFolderAccess);
        if (!source || !target) {
            WriteLog(3, L"could not restore %s; it stays in %s", to.c_str(), from.c_str());
            return false;
        }
        bool restored = true;
        for (const std::wstring& inside : FolderEntries(source))
            restored = MoveEntryBack(source, target, inside, replace) && restored;
        SetAttributesByHandle(target.Handle(), SettableAttributes(attributes));
        if (restored) DeleteEmptiedFolder(kept, name, source);
        return restored;
    }
    if (present != INVALID_FILE_ATTRIBUTES) {
        if (!replace) {
            // Nothing was unpacked yet: what is in place is the original, the
            // kept one a copy of it (or one cut short).
            WriteLog(3, L"%s is still in place; its copy kept aside is dropped", to.c_str());
            RemoveEntryOf(kept, name);
            return true;
        }
        // What the new installation put in its place (a file where a folder
        // was, a link) goes first; a read-only file is not replaced by a
        // rename: its attribute is cleared through its handle.
        if (IsRealFolderAttributes(present) || (present & FILE_ATTRIBUTE_REPARSE_POINT)) {
            RemoveEntryOf(folder, name);
        } else {
            bool clearedReadOnly = false;
            UniqueHandle inPlace = OpenToMove(folder, name, clearedReadOnly);
            if (inPlace) ClearReadOnlyByHandle(inPlace.Get());
        }
    }
    if (RenameEntry(kept, folder, name, true)) return true;
    const DWORD error = GetLastError();
    WriteLog(3, L"could not restore %s, %s; it stays in %s", to.c_str(), WindowsErrorText(error).c_str(), from.c_str());
    return false;
}

void RemoveUnpackedEntries(const CheckedFolder& folder, const std::vector<std::wstring>& stayedNames,
                           const std::vector<std::wstring>& leftPaths) {
    if (folder) RemoveBelow(folder, std::wstring(), stayedNames, leftPaths);
}

void RemoveEntryOf(const CheckedFolder& folder, const std::wstring& name) {
    const DWORD attributes = EntryAttributesOf(folder, name);
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    RemoveListedEntryOf(folder, FolderEntry{name, attributes}, kRemoveFilesAndFolders);
}
