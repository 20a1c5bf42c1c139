#include "entry_files.h"

#include <shlwapi.h>

#include <utility>

#include "entry_names.h"
#include "file_closer.h"
#include "file_rewrite.h"
#include "payload/folders.h"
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

HANDLE CreateOutputFile(const std::wstring& path) {
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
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

UniqueHandle OpenOutputFile(const std::wstring& path) {
    // The folders exist and most files do not yet: the file is created
    // without asking about it first. The exceptions are dealt with when the
    // creation fails.
    HANDLE file = CreateOutputFile(path);
    DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    if (error == ERROR_PATH_NOT_FOUND) {
        // A folder that could not be made with the others, tried once more.
        wchar_t folder[MAX_PATH];
        lstrcpynW(folder, path.c_str(), MAX_PATH);
        PathRemoveFileSpecW(folder);
        CreateFolderPath(folder);
        file = CreateOutputFile(path);
        error = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    }
    if (error == ERROR_ACCESS_DENIED) {
        // A file left read-only, hidden or system by an earlier installation
        // cannot be opened for writing as it is; the archive's attributes are
        // applied again once it has been written.
        ClearAttributesForRewrite(path.c_str());
        file = CreateOutputFile(path);
    }
    return UniqueHandle(file);
}

SRes UnpackEntryWithoutData(const PayloadArchive& archive, UInt32 entry, const wchar_t* destFolder,
                            const UnzipLog& log) {
    std::wstring path = EntryPath(destFolder, archive.Name(entry), log);
    if (path.empty()) return kUnzipWriteFailed;
    if (archive.IsDir(entry)) {
        CreateFolderPath(path.c_str());
        return SZ_OK;
    }
    LogFileWithFolder(path, log);
    UniqueHandle file = OpenOutputFile(path);
    if (!file) {
        LogUnwritable(path, log);
        return kUnzipWriteFailed;
    }
    FileCloser::CloseNow(file.Release(), StoredAttributes(archive, entry));
    return SZ_OK;
}

BlockFileWriter::BlockFileWriter(const PayloadArchive& archive, UInt32 block, const wchar_t* destFolder,
                                 IUnpackProgress& progress, FileCloser& closer, const UnzipLog& log)
    : archive_(archive),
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
    path_ = EntryPath(destFolder_, archive_.Name(entry), log_);
    if (path_.empty()) return Fail(kUnzipWriteFailed, true);
    LogFileWithFolder(path_, log_);
    file_ = OpenOutputFile(path_);
    if (!file_) {
        LogUnwritable(path_, log_);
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
    file_.Reset();
    open_ = false;
    DeleteFileW(path_.c_str());
}
