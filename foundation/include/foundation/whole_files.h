// Small text files the programs keep beside an installation (the journal of an
// installation, the list of installed files), written and read whole. The
// folders they lie in may be writable by a standard user, so a file is
// written as a fresh temporary file that then replaces it in one rename, and
// read only when it is a plain file of a bounded size, never through a link.
#pragma once

#include <string>
#include <vector>

// Writes bytes to "<path>.new" (whatever stands at that name, a link or a
// planted file, is deleted first, never opened), flushes it and renames it
// over path. False, with the temporary file gone, when any step fails.
bool ReplaceWholeFile(const std::wstring& path, const std::string& bytes);
// The same through another temporary name beside path.
bool ReplaceWholeFileThrough(const std::wstring& path, const std::wstring& temporary, const std::string& bytes);

// Reads a file whole. False when it is missing, a link or a folder, or larger
// than largest bytes.
bool ReadWholePlainFile(const std::wstring& path, size_t largest, std::string& bytes);

// The lines of a text, without their "\n" or "\r\n" ends.
std::vector<std::string> SplitLines(const std::string& text);
