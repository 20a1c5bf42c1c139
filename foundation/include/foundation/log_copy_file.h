// The file of the plain text copy of the log an administrator asks for
// ("/log="), made for an elevated run in a folder that others may have
// prepared: its folder is reached from the drive root one folder at a time,
// each opened relative to the one above and never through a link (a missing
// one is made, administrators-only); the copy is a new file under a name of
// its own, made relative to that folder's handle, that then replaces
// whatever stands at the name asked for in one rename through the same
// handle. So each run's copy replaces the last one, and a file planted at
// the name is replaced, never written into or followed.
#pragma once

#include <windows.h>

#include <string>

#include "foundation/handles.h"

struct PlainCopyFile {
    UniqueHandle file;     // open for writing; invalid when no copy could be made
    std::wstring place;    // where this run's copy is
    // For the run's own log: why no copy is written, or why it is not at
    // the name asked for; empty when it is there.
    std::wstring problem;
    DWORD error = ERROR_SUCCESS;  // of the call that failed
};

// Makes the copy's file for path (a relative path is taken in the current
// folder). The file is created with the administrators-only file descriptor
// (see BuildAdminOnlyFileDescriptor). A link at the folder or at any folder
// above it, or a folder on the way that cannot be made, gives no file. When
// what stands at the name cannot be replaced (a folder, or a file others
// hold), the copy stays under its own name beside it.
PlainCopyFile CreatePlainCopyFile(const std::wstring& path);
