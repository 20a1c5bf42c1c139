// An entry's output file, created relative to the handle of its folder and
// never written through a link. Most files are new: they are created at once
// (the creation fails on anything already at the name, a dangling link too).
// An update writes over the files of the installation it replaces: such a file
// is opened itself, never what a link leads to, and rewritten only when it is
// a plain file with a single name; its read-only, hidden and system
// attributes are cleared through its handle (whoever writes it sets its
// attributes again). A link, a file with a second name (a hard link, which
// would carry the bytes into another file) or a folder at the name is left as
// it is and the file is not written.
#pragma once

#include <string>

#include "folder_tree.h"
#include "foundation/handles.h"

// The rights an output file is held with: writing (which includes setting its
// attributes), reading its attributes, and deleting it again when it cannot
// be completed.
inline constexpr DWORD kOutputFileAccess = GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES;

// Opens the file "name" of the folder for writing from its start: a new file,
// or an earlier one cut to no bytes; others may read and write it meanwhile.
// Invalid when nothing may be written there (see above), or it cannot be
// opened (in use without sharing, no rights).
UniqueHandle OpenOutputFile(const OutputFolder& folder, const std::wstring& name);
