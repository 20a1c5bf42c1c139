// The payload's folders, made in one pass before any file is written: every
// folder entry and every folder above an entry, below the destination folder.
// Each is made or opened relative to the handle of the folder above, never
// through a link, and stays open while the files are written, so that every
// file is created relative to its folder's handle and nothing swapped in at
// a folder's name after its check is written through.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/checked_folder.h"
#include "foundation/handles.h"
#include "payload_archive.h"
#include "unzip_log.h"

// The rights the destination folder and the payload's folders are held with:
// a checked folder's, and making files and folders in it.
inline constexpr DWORD kOutputFolderAccess = CheckedFolder::kBaseAccess | FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY;

// The folders the archive's entries need, relative to the destination folder
// (as SplitEntryName gives them), each once (case ignored), every folder after
// the folders above it. Entries whose names leave the folder are left out:
// they fail on their own when their turn comes.
std::vector<std::wstring> FoldersOfArchive(const PayloadArchive& archive);

// A folder the files are written into: its handle and where it really is
// ("\\?\C:\...", without a trailing separator).
struct OutputFolder {
    HANDLE handle;
    std::wstring path;
    std::wstring PathOf(const std::wstring& name) const { return path + L"\\" + name; }
};

// The destination folder and the payload's folders below it, held open.
// Made on one thread; afterwards only read, by any number of threads at once.
class OutputFolders {
public:
    // destination: the checked destination folder, which outlives this;
    // logPath: the destination as the log lines name it.
    OutputFolders(const CheckedFolder& destination, std::wstring logPath);
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;

    // Makes or opens the folders in order (parents first), each relative to
    // the handle of the folder above, never what a link at its name leads
    // to. A folder that cannot be made is left out: the files in it then fail
    // with their own log line. False, with a log line, when a folder's name is
    // a link (or not a folder): nothing is written through it, and the
    // unpacking fails. Its place is its parent's followed by its name: opened
    // relative to the parent's handle, it cannot be elsewhere.
    bool Create(const std::vector<std::wstring>& folders, const UnzipLog& log);

    // The folder of that relative name ("" for the destination); null when
    // it was not made.
    const OutputFolder* Find(const std::wstring& folder) const;

private:
    const OutputFolder destination_;
    std::wstring logPath_;  // without a trailing separator
    std::unordered_map<std::wstring, OutputFolder> folders_;  // by upper-case relative name
    std::vector<UniqueHandle> held_;                          // the handles of folders_
};
