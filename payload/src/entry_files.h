// Writing the payload's entries to disk: the path and output file of an entry,
// the entries without bytes (folders and empty files), and the files of one
// solid block, cut from the block's bytes as they come out of the decoder.
// A file is either written whole or removed again.
#pragma once

#include <string>
#include <vector>

#include "block_sink.h"
#include "foundation/handles.h"
#include "payload_archive.h"
#include "unzip_log.h"

// The full path of an entry below the destination folder. Empty, with the
// failure logged, for a name that leaves the folder or does not fit a path.
std::wstring EntryPath(const wchar_t* destFolder, const std::wstring& name, const UnzipLog& log);

// Opens an entry's output file for writing, creating it or truncating an
// existing one (one that is read-only, hidden or system too), without
// restricting others' access. Every output file of the payload is opened here.
UniqueHandle OpenOutputFile(const std::wstring& path);

// A folder entry (created) or an entry without bytes (an empty file). SZ_OK, or
// kUnzipWriteFailed after logging the path that could not be written.
SRes UnpackEntryWithoutData(const PayloadArchive& archive, UInt32 entry, const wchar_t* destFolder,
                            const UnzipLog& log);

// What the files of a block report back while they are written.
class FileCloser;

class IUnpackProgress {
public:
    virtual ~IUnpackProgress() = default;
    // True once the unpacking has failed elsewhere: the writer stops.
    virtual bool StopRequested() = 0;
    // The writer has reached the entry (its bytes come next).
    virtual void EntryBegun(UInt32 entry) = 0;
};

// The files of one block: receives the block's bytes in order and writes each
// entry's share to its file, checking its checksum; hands each complete file
// to the closer, which sets its stored attributes and closes it.
class BlockFileWriter : public IBlockSink {
public:
    BlockFileWriter(const PayloadArchive& archive, UInt32 block, const wchar_t* destFolder, IUnpackProgress& progress,
                    FileCloser& closer, const UnzipLog& log);
    // Removes a file that was begun but not completed.
    ~BlockFileWriter() override;
    BlockFileWriter(const BlockFileWriter&) = delete;
    BlockFileWriter& operator=(const BlockFileWriter&) = delete;

    SRes Write(const Byte* data, size_t size) override;
    // After the block's last byte: SZ_OK when every entry of the block was written.
    SRes Finish();

    // The failure was the writer's own (a file that could not be written or
    // whose bytes did not match), and the log line that belongs to it, if any,
    // has been written.
    bool FailedWriting() const { return failedWriting_; }
    // The writer stopped because the unpacking failed elsewhere.
    bool Stopped() const { return stopped_; }

private:
    SRes BeginEntry();
    SRes CompleteEntry();
    SRes Fail(SRes result, bool writing);
    void RemoveOpenFile();

    const PayloadArchive& archive_;
    const wchar_t* destFolder_;
    IUnpackProgress& progress_;
    FileCloser& closer_;
    const UnzipLog& log_;
    std::vector<UInt32> entries_;
    size_t next_ = 0;  // index into entries_ of the entry after the open one
    UniqueHandle file_;
    std::wstring path_;
    UInt64 left_ = 0;  // bytes of the open entry still to come
    UInt32 crc_ = 0;
    bool open_ = false;
    bool failedWriting_ = false;
    bool stopped_ = false;
};
