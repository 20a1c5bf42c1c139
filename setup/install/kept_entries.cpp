#include "kept_entries.h"

#include <windows.h>

#include "foundation/file_handles.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "foundation/removal.h"

std::vector<std::wstring> FolderEntries(const std::wstring& folder) {
    std::vector<std::wstring> names;
    std::wstring pattern = folder;
    if (pattern.empty() || pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    FindHandle search(FindFirstFileW(pattern.c_str(), &entry));
    if (!search.Valid()) return names;
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) names.push_back(entry.cFileName);
    } while (FindNextFileW(search.Get(), &entry));
    return names;
}

bool IsPlainFolder(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    return IsRealFolderAttributes(attributes);
}

void MoveEntryAside(const std::wstring& from, const std::wstring& to) {
    DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // No installation of ours makes links; renaming one can move what it
        // leads to (Wine opens the target), so it goes as a link instead.
        WriteLog(3, L"removed the link %s instead of keeping it aside", from.c_str());
        RemoveEntry(from);
        return;
    }
    if (IsRealFolderAttributes(attributes)) {
        if (!CreateDirectoryW(to.c_str(), nullptr)) {
            WriteLog(3, L"could not keep aside %s, error %lu; left in place", from.c_str(), GetLastError());
            return;
        }
        SetFileAttributesW(to.c_str(), attributes);
        for (const std::wstring& name : FolderEntries(from)) MoveEntryAside(from + L"\\" + name, to + L"\\" + name);
        RemoveDirectoryW(from.c_str());  // a file left in place keeps the folder
        return;
    }
    // A running program can be renamed, not deleted: renaming is the first choice.
    if (MoveFileExW(from.c_str(), to.c_str(), 0)) return;
    DWORD renameError = GetLastError();
    if (CopyFileW(from.c_str(), to.c_str(), TRUE)) {
        WriteLog(3, L"copied aside %s (it cannot be moved, error %lu)", from.c_str(), renameError);
        return;
    }
    WriteLog(3, L"could not keep aside %s, error %lu; left in place", from.c_str(), renameError);
}

bool MoveEntryBack(const std::wstring& from, const std::wstring& to) {
    DWORD attributes = GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return true;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        // Nothing moved aside is a link: one found there was placed by someone else.
        WriteLog(3, L"removed the link %s instead of putting it back", from.c_str());
        RemoveEntry(from);
        return true;
    }
    DWORD present = GetFileAttributesW(to.c_str());
    if (IsRealFolderAttributes(attributes) && IsRealFolderAttributes(present)) {
        // The new installation made this folder too: the earlier files go back one by one.
        bool restored = true;
        for (const std::wstring& name : FolderEntries(from))
            restored = MoveEntryBack(from + L"\\" + name, to + L"\\" + name) && restored;
        SetFileAttributesW(to.c_str(), attributes);
        if (restored) RemoveDirectoryW(from.c_str());
        return restored;
    }
    // What the new installation put in its place (a file where a folder was,
    // a read-only file) goes first.
    if (present != INVALID_FILE_ATTRIBUTES) {
        if (IsRealFolderAttributes(present) || (present & FILE_ATTRIBUTE_REPARSE_POINT)) {
            RemoveEntry(to);
        } else {
            SetFileAttributesW(to.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
    }
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
    WriteLog(3, L"could not restore %s, error %lu; it stays in %s", to.c_str(), GetLastError(), from.c_str());
    return false;
}

void RemoveEntry(const std::wstring& path) {
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        CrtRecurseRemoveDirectory(path.c_str(), kRemoveFilesAndFolders);
    } else {
        DeleteFileForce(path.c_str());
    }
}
