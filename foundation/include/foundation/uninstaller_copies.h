// The folders the uninstaller's private copies run from ("Kestrano-uninstall-"
// and 16 hexadecimal digits, beside the install folder or in the temporary
// folder; see uninstall/private_copy.h): where they are made, and the removal
// of those earlier runs left behind, which both programs make when they start
// to work on an install folder. A folder is removed only when it is one of
// ours: of that name, a real folder (no link), owned by the administrators
// and changeable by no one else, and holding nothing but the uninstaller's
// copy and its moved original; everything is done through handles.
#pragma once

#include <string>
#include <vector>

#include "foundation/file_handles.h"

inline constexpr wchar_t kUninstallerCopyFolderPrefix[] = L"Kestrano-uninstall-";
// The name the copy gives the waiting original it moves into its folder, before the program's name.
inline constexpr wchar_t kMovedOriginalPrefix[] = L"original-";

// Where copies' folders are made, in this order: the folder that holds the
// install folder (on its volume), then the temporary folder.
std::vector<std::wstring> UninstallerCopyPlaces(const std::wstring& installFolder);
// True for "Kestrano-uninstall-" followed by 1 to 16 hexadecimal digits (case ignored).
bool IsUninstallerCopyFolderName(const std::wstring& name);
// True when a copy's folder holds nothing else than plain files (no folder,
// no link) named "uninst.exe" and "original-uninst.exe"; an empty one too.
bool HoldsOnlyAnUninstallerCopy(const std::vector<FolderEntry>& entries);
// Removes the copies' folders earlier runs left in the places of this
// install folder, each one logged; a folder that fails a check stays (logged
// with the reason), and so does one whose files cannot be deleted (its
// program still runs).
void RemoveLeftUninstallerCopies(const std::wstring& installFolder);
