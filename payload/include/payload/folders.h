// Creating folders by path: a folder path with every missing folder above it,
// and an output file whose missing folders are created first. Folders made
// here get default security: they inherit the permissions of the folder
// above. The unpacking does not use them (it works through handles); the
// setup program makes its install folder this way only under Wine, when Wine
// refuses the creation by handle.
#pragma once

#include <windows.h>

// Creates every missing folder of a path, from the drive down, with default
// security.
void CreateFolderPath(const wchar_t* path);
// CreateFileW that creates the missing folders of the path once when needed.
HANDLE CreateFileForWrite(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition, DWORD attributes);
