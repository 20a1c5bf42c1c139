// The payload's folders, made in one pass before any file is written: every
// folder entry and every folder above an entry, below the destination folder.
// The files can then be created without looking for their folders first.
#pragma once

#include <string>
#include <vector>

#include "payload_archive.h"

// The folders below destFolder the archive's entries need, each once (case
// ignored), every folder after the folders above it. Entries whose names leave
// the folder are left out: they fail on their own when their turn comes.
std::vector<std::wstring> FoldersOfArchive(const PayloadArchive& archive, const wchar_t* destFolder);

// Creates the folders in order; one that cannot be made is left to the files
// in it, which then try again and fail with their own log line.
void CreateFolderTree(const std::vector<std::wstring>& folders);
