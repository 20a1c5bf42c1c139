// Writing the payload's entries to disk: the path and output file of an entry,
// the entries without bytes (folders and empty files), and the files of one
// solid block, cut from the block's bytes as they come out of the decoder.
// A file is either written whole or removed again.
#pragma once

#include <string>
#include <vector>

#include "block_sink.h"
#include "folder_tree.h"
#include "foundation/handles.h"
#include "payload_archive.h"
#include "unzip_log.h"

// The full path of an entry below the destination folder, for the log lines.
// Empty, with the failure logged, for a name that leaves the folder or does
// not fit a path.
std::wstring EntryPath(const wchar_t* destFolder, const std::wstring& name, const UnzipLog& log);

// Opens the output file of an entry (its name as the archive has it) relative
// to the handle of its folder (output_file.h), creating it or cutting an
// earlier plain file to no bytes, without restricting others' access; invalid
// when its folder was not made or nothing may be written at its name. Every
// output file of the payload is opened here.
UniqueHandle OpenEntryFile(const OutputFolders& folders, const std::wstring& name);

// A folder entry (made with the others before) or an entry without bytes (an
// empty file). SZ_OK, or kUnzipWriteFailed after logging the path that could
// not be written. destFolder: the destination as the log lines name it.
SRes UnpackEntryWithoutData(const PayloadArchive& archive, UInt32 entry, const OutputFolders& folders,
                            const wchar_t* destFolder, const UnzipLog& log);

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
    BlockFileWriter(const PayloadArchive& archive, UInt32 block, const OutputFolders& folders,
                    const wchar_t* destFolder, IUnpackProgress& progress, FileCloser& closer, const UnzipLog& log);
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
    const OutputFolders& folders_;
    const wchar_t* destFolder_;  // for the log lines
    IUnpackProgress& progress_;
    FileCloser& closer_;
    const UnzipLog& log_;
    std::vector<UInt32> entries_;
    size_t next_ = 0;  // index into entries_ of the entry after the open one
    UniqueHandle file_;
    UInt64 left_ = 0;  // bytes of the open entry still to come
    UInt32 crc_ = 0;
    bool open_ = false;
    bool failedWriting_ = false;
    bool stopped_ = false;
};
