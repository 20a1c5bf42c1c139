// Folders that no recursive removal may take away: drive roots, the folders of
// Windows and of installed programs, the users' folders, and every folder that
// holds one of them. Both programs run their removals with administrator
// rights, so a wrong or planted path must never reach these.
#pragma once

#include <string>
#include <vector>

// True for a drive or share root ("C:", "C:\"), a protected folder, a folder
// that holds a protected folder, and every folder below the Windows folder.
// Paths are compared case-insensitively after normalising (see
// NormaliseFolderPath); an empty or unusable path, and every network or device
// path, count as protected, since nothing can be said about what they name.
bool IsProtectedFolder(const wchar_t* path);

// True for a path that starts with two separators and is not a drive path in
// its long form ("\\?\C:\..."): "\\server\share\...", "\\?\UNC\...",
// "\\?\GLOBALROOT\...", "\\.\...".
bool IsNetworkOrDevicePath(const wchar_t* path);
// True for a normalised path strictly below the Windows folder.
bool IsInsideWindowsFolder(const std::wstring& normalised);

// The protected folders of this machine and user, normalised: the Windows and
// system folders, the program-files roots of both views (and their common-files
// folders), the all-users application-data root, the users root, every user
// profile root, the public and default profiles, and the shell's user folders
// (desktop, documents, downloads, pictures, music, videos, application data,
// Start-menu programs) of the user and of all users.
std::vector<std::wstring> ProtectedFolders();

// The full path with "/" turned into "\", the "\\?\" prefix and short names
// resolved, and no trailing separator, so "c:/" becomes "c:" and
// "C:\Windows\..\Windows\" becomes "C:\Windows". Empty when it cannot be made.
std::wstring NormaliseFolderPath(const wchar_t* path);

// True when both paths name the same folder once normalised (case ignored);
// false when either cannot be normalised.
bool IsSameFolder(const std::wstring& a, const std::wstring& b);

// True when a normalised path is a drive or share root.
bool IsRootPath(const std::wstring& normalised);

// The comparison itself, on normalised paths: a root, one of the protected
// folders, or a folder that holds one of them.
bool IsProtectedAmong(const std::wstring& normalised, const std::vector<std::wstring>& protectedFolders);
