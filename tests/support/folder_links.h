// Folder and file links for the removal and unpacking tests. Wine cannot make junctions or Windows
// symbolic links, but it shows a Unix symbolic link as a folder with the
// reparse-point attribute, the way Windows shows a junction; so under Wine
// the link is made with the host's "ln -s", on Windows with CreateSymbolicLinkW.
#pragma once

#include <string>

// Makes link point at the folder target; true once the link is visible as a
// folder with the reparse-point attribute.
bool MakeFolderLink(const std::wstring& link, const std::wstring& target);
// Removes such a link (never what it leads to); true once it is gone. Wine
// cannot remove a link by its name: there the host's "rm" does.
bool RemoveFolderLink(const std::wstring& link);
// Makes link a symbolic link to the file target (under Wine a Unix symbolic
// link made with "ln -s"); true once the name is there.
bool MakeFileLink(const std::wstring& link, const std::wstring& target);
// Removes such a link, never what it leads to (under Wine with the host's "rm").
bool RemoveFileLink(const std::wstring& link);

// Lets everyone change the folder and what is in it: under Wine the host's
// "chmod 0777" (Wine shows that as an entry for Everyone with every right),
// on Windows an entry for Everyone with full control. True once done.
bool LetEveryoneChange(const std::wstring& folder);
// Makes the drive letter (say L'D') a drive of its own whose root is the
// folder: under Wine a link in the prefix's "dosdevices", on Windows a
// substitute drive. True once the drive's root shows the folder's content.
bool MapDriveLetter(wchar_t letter, const std::wstring& folder);
// Takes such a drive letter away again.
bool UnmapDriveLetter(wchar_t letter);
