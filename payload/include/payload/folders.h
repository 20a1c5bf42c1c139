// Creating folders: a folder path with every missing folder above it, and an
// output file whose folders are created when they are missing. Folders made
// here get default security (they inherit from the folder above).
#pragma once

#include <windows.h>

// Creates every missing folder of a path, from the drive down, with default
// security: how the program folder and the payload's folders are created.
void CreateFolderPath(const wchar_t* path);
// CreateFileW that creates the missing folders of the path once when needed.
HANDLE CreateFileForWrite(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition, DWORD attributes);
