#include "entry_files.h"

#include <shlwapi.h>

#include <utility>

#include "entry_names.h"
#include "file_closer.h"
#include "foundation/file_handles.h"
#include "output_file.h"
#include "payload/payload.h"

extern "C" {
#include <lzma-sdk/7zCrc.h>
}

namespace {

// WriteFile takes at most a DWORD's worth of bytes at a time.
constexpr size_t kLargestWrite = 1u << 30;

void LogUnwritable(const std::wstring& path, const UnzipLog& log) {
    log.Write(L"fssNewFile.good() Error, szFileAbsFullName = %s", path.c_str());
}

// Logs the file with its folder (made before the files, see folder_tree.h).
void LogFileWithFolder(const std::wstring& path, const UnzipLog& log) {
    wchar_t folder[MAX_PATH];
    lstrcpynW(folder, path.c_str(), MAX_PATH);
    PathRemoveFileSpecW(folder);
    log.Write(L"%s %s", path.c_str(), folder);
}

// The attributes a file can be given; the others it keeps.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                      FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// The attributes the archive stores for the entry, as the file is given them
// when it is closed; 0 for none stored (the file keeps its own).
DWORD StoredAttributes(const PayloadArchive& archive, UInt32 entry) {
    if (!archive.HasAttributes(entry)) return 0;
    DWORD attributes = WindowsAttributesOf(archive.Attributes(entry)) & kSettableAttributes;
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

bool WriteAll(HANDLE file, const Byte* data, size_t size) {
    while (size > 0) {
        DWORD chunk = static_cast<DWORD>(size < kLargestWrite ? size : kLargestWrite);
        DWORD written = 0;
        if (!WriteFile(file, data, chunk, &written, nullptr) || written != chunk) return false;
        data += chunk;
        size -= chunk;
    }
    return true;
}

}  // namespace

std::wstring EntryPath(const wchar_t* destFolder, const std::wstring& name, const UnzipLog& log) {
    wchar_t joined[MAX_PATH] = {};
    if (!IsSafeArchiveEntryName(name) || !PathCombineW(joined, destFolder, name.c_str())) {
        // A name that leaves the destination folder, or one too long for it, is not written.
        LogUnwritable(name, log);
        return std::wstring();
    }
    return joined;
}

const OutputFolder* FolderOfEntry(const OutputFolders& folders, const std::wstring& name, std::wstring& leaf) {
    std::wstring folder;
    if (!SplitEntryName(name, folder, leaf)) return nullptr;
    return folders.Find(folder);
}

UniqueHandle OpenEntryFile(const OutputFolders& folders, const std::wstring& name) {
    std::wstring leaf;
    const OutputFolder* folder = FolderOfEntry(folders, name, leaf);
    // A folder that could not be made leaves its files unwritable.
    return folder ? OpenOutputFile(*folder, leaf) : UniqueHandle();
}

SRes UnpackEntryWithoutData(const PayloadArchive& archive, UInt32 entry, const OutputFolders& folders,
                            const wchar_t* destFolder, const UnzipLog& log) {
    const std::wstring name = archive.Name(entry);
    std::wstring path = EntryPath(destFolder, name, log);
    if (path.empty()) return kUnzipWriteFailed;
    if (archive.IsDir(entry)) {
        // Made with the others before the files (folder_tree.h); one that
        // could not be made fails here.
        std::wstring above, leaf;
        if (!SplitEntryName(name, above, leaf) || folders.Find(above.empty() ? leaf : above + L"\\" + leaf))
            return SZ_OK;
        LogUnwritable(path, log);
        return kUnzipWriteFailed;
    }
    LogFileWithFolder(path, log);
    UniqueHandle file = OpenEntryFile(folders, name);
    if (!file) {
        LogUnwritable(path, log);
        return kUnzipWriteFailed;
    }
    FileCloser::CloseNow(file.Release(), StoredAttributes(archive, entry));
    return SZ_OK;
}

BlockFileWriter::BlockFileWriter(const PayloadArchive& archive, UInt32 block, const OutputFolders& folders,
                                 const wchar_t* destFolder, IUnpackProgress& progress, FileCloser& closer,
                                 const UnzipLog& log)
    : archive_(archive),
      folders_(folders),
      destFolder_(destFolder),
      progress_(progress),
      closer_(closer),
      log_(log),
      entries_(archive.EntriesOfBlock(block)) {}

BlockFileWriter::~BlockFileWriter() {
    RemoveOpenFile();
}

SRes BlockFileWriter::Write(const Byte* data, size_t size) {
    if (progress_.StopRequested()) {
        stopped_ = true;
        return SZ_ERROR_PROGRESS;
    }
    while (size > 0) {
        if (!open_) {
            // Bytes after the last entry belong to no file.
            if (next_ == entries_.size()) return SZ_OK;
            SRes result = BeginEntry();
            if (result != SZ_OK) return result;
            if (left_ == 0) {
                result = CompleteEntry();
                if (result != SZ_OK) return result;
                continue;
            }
        }
        size_t take = left_ < size ? static_cast<size_t>(left_) : size;
        // A failed write (a full disk) ends the unpacking without a log line of its own.
        if (!WriteAll(file_.Get(), data, take)) return Fail(kUnzipWriteFailed, true);
        crc_ = CrcUpdate(crc_, data, take);
        left_ -= take;
        data += take;
        size -= take;
        if (left_ == 0) {
            SRes result = CompleteEntry();
            if (result != SZ_OK) return result;
        }
    }
    return SZ_OK;
}

SRes BlockFileWriter::Finish() {
    // Entries without bytes at the end of the block.
    while (!open_ && next_ < entries_.size() && archive_.EntrySize(entries_[next_]) == 0) {
        SRes result = BeginEntry();
        if (result == SZ_OK) result = CompleteEntry();
        if (result != SZ_OK) return result;
    }
    if (open_ || next_ < entries_.size()) return Fail(SZ_ERROR_DATA, false);
    return SZ_OK;
}

SRes BlockFileWriter::BeginEntry() {
    if (progress_.StopRequested()) {
        stopped_ = true;
        return SZ_ERROR_PROGRESS;
    }
    UInt32 entry = entries_[next_++];
    progress_.EntryBegun(entry);
    const std::wstring name = archive_.Name(entry);
    const std::wstring path = EntryPath(destFolder_, name, log_);
    if (path.empty()) return Fail(kUnzipWriteFailed, true);
    LogFileWithFolder(path, log_);
    file_ = OpenEntryFile(folders_, name);
    if (!file_) {
        LogUnwritable(path, log_);
        return Fail(kUnzipWriteFailed, true);
    }
    open_ = true;
    left_ = archive_.EntrySize(entry);
    crc_ = CRC_INIT_VAL;
    return SZ_OK;
}

SRes BlockFileWriter::CompleteEntry() {
    UInt32 entry = entries_[next_ - 1];
    if (archive_.HasCrc(entry) && CRC_GET_DIGEST(crc_) != archive_.Crc(entry)) {
        log_.Write(L"SzArEx_Extract Error, res = %d", SZ_ERROR_CRC);
        return Fail(SZ_ERROR_CRC, true);
    }
    open_ = false;
    closer_.Close(std::move(file_), StoredAttributes(archive_, entry));
    return SZ_OK;
}

SRes BlockFileWriter::Fail(SRes result, bool writing) {
    RemoveOpenFile();
    failedWriting_ = writing;
    return result;
}

void BlockFileWriter::RemoveOpenFile() {
    if (!open_) return;
    // Through its own handle: the name may lead elsewhere by now.
    DeleteByHandle(file_.Get());
    file_.Reset();
    open_ = false;
}
