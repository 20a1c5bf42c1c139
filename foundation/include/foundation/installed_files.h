// The list of what an installation unpacked, kept beside the uninstaller in
// the install folder, so that the uninstaller removes the client's files and
// leaves everything else a user put into that folder.
//
// The file is UTF-8 text, one path per line, relative to the install folder
// and with backslashes: "Launch.exe", "1.27.0.786\res\" (a folder: removed
// when it is left empty) or "1.26.0.700\*" (a whole earlier version folder).
// Lines starting with "#" are comments.
#pragma once

#include <string>
#include <vector>

inline constexpr wchar_t kInstalledFilesListName[] = L"installed-files.txt";

enum class ListedKind { File, Folder, FolderTree };

struct ListedPath {
    std::wstring path;  // relative, without a trailing backslash or "\*"
    ListedKind kind;
};

// Orders paths as Windows compares names: ordinal, case ignored.
struct PathNameLess {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
};

// True for a relative path that stays inside the folder it is relative to:
// no drive, colon, leading backslash, empty part, "." or ".." part, no part
// that Windows would store under another name or take for a device.
bool IsSafeRelativePath(const std::wstring& path);

// True for a name such as "1.26.0.700": four numbers with dots between
// them, as the client's version folders are named.
bool IsVersionFolderName(const std::wstring& name);

// The version-named folders directly inside a folder (given with its
// trailing backslash); links named like one are left out.
std::vector<std::wstring> VersionFoldersIn(const std::wstring& folder);

// The list line of a path, and back; false for a line that is no safe path.
std::wstring ListLineOf(const ListedPath& entry);
bool ParseListLine(const std::wstring& line, ListedPath& entry);

// Reads a list file; false when it cannot be read. Unsafe lines are left out
// and counted in *refused.
bool ReadInstalledFilesList(const std::wstring& path, std::vector<ListedPath>& entries, size_t* refused = nullptr);
// Writes the list through a temporary file beside it that then replaces it,
// so that a half-written list never stands under the list's name.
bool WriteInstalledFilesList(const std::wstring& path, const std::vector<ListedPath>& entries);
