// Small text files the programs keep beside an installation (the journal of an
// installation, the list of installed files), written and read whole. The
// folders they lie in may be writable by a standard user, so a file is
// written as a fresh temporary file, created relative to the handle of its
// folder (opened once and checked), that then replaces it in one rename by
// handle; it is read only when it is a plain file of a bounded size, never
// through a link.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

class CheckedFolder;

// Writes bytes to a new file "<name>.new" inside the folder (which needs
// FILE_ADD_FILE), flushes it and renames it over name, all relative to the
// folder's handle. Whatever stands at the temporary name (a planted file, a
// folder, a link) is removed first, a link as a link, never opened through;
// when it cannot be removed a further free name ("<name>.new1", ...) is
// taken. The new file is created with descriptor (null: what the folder
// passes on). False, with the temporary file gone, when any step fails.
bool ReplaceWholeFileIn(const CheckedFolder& folder, const std::wstring& name, const std::string& bytes,
                        PSECURITY_DESCRIPTOR descriptor = nullptr);
// ReplaceWholeFileIn on the folder that holds path, opened and checked once.
bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes, PSECURITY_DESCRIPTOR descriptor = nullptr);

// Reads a file whole. False when it is missing, a link or a folder, or larger
// than largest bytes.
bool ReadWholePlainFile(const std::wstring& path, size_t largest, std::string& bytes);

// The lines of a text, without their "\n" or "\r\n" ends.
std::vector<std::string> SplitLines(const std::string& text);
