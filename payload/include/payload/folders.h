// Creating folders: a folder path with every missing folder above it, and an
// output file whose missing folders are created first. Folders made here get
// default security: they inherit the permissions of the folder above.
#pragma once

#include <windows.h>

// The program folder's creation: default security. Creates every missing
// folder of a path, from the drive down; the payload's folders are made the
// same way.
void CreateFolderPath(const wchar_t* path);
// CreateFileW that creates the missing folders of the path once when needed.
HANDLE CreateFileForWrite(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition, DWORD attributes);
