// The payload archive as the unpacking code sees it: its database, opened once
// and then only read (by every unpacking thread at once), and independent
// reading positions in the archive file, one per thread.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "payload/payload.h"

extern "C" {
#include <lzma-sdk/7z.h>
#include <lzma-sdk/7zFile.h>
}

// Block index of entries without packed data (folders and empty files).
inline constexpr UInt32 kNoBlock = 0xFFFFFFFF;

// Both of the decoder's allocators: malloc and free.
extern const ISzAlloc kDecoderAlloc;

// The archive's bytes in memory as the decoder's seekable input.
struct MemoryInStream {
    ISeekInStream vt;  // first: the decoder hands back a pointer to it
    const Byte* data;
    size_t size;
    size_t position;
};

// A reading position in the archive: its own handle of the archive file (or
// its own position in the bytes in memory) and look-ahead buffer.
class ArchiveInput {
public:
    explicit ArchiveInput(size_t bufferSize);
    ~ArchiveInput();
    ArchiveInput(const ArchiveInput&) = delete;
    ArchiveInput& operator=(const ArchiveInput&) = delete;

    // Opens the file for reading, sharing reads, or reads the bytes in memory.
    bool Open(const ArchiveSource& source);
    ILookInStreamPtr Stream() const { return &look_.vt; }

private:
    CFileInStream file_;
    MemoryInStream memory_;
    CLookToRead2 look_;
    std::vector<Byte> buffer_;
    bool opened_ = false;
};

class PayloadArchive {
public:
    PayloadArchive();
    ~PayloadArchive();
    PayloadArchive(const PayloadArchive&) = delete;
    PayloadArchive& operator=(const PayloadArchive&) = delete;

    bool Open(const ArchiveSource& source);
    // Reads the database; the decoder's result code, or SZ_ERROR_ARCHIVE when
    // two entries name the same path (case ignored), unless both are folders.
    SRes OpenDatabase();

    const CSzArEx& Database() const { return db_; }
    UInt32 EntryCount() const { return db_.NumFiles; }
    UInt32 BlockCount() const { return db_.db.NumFolders; }
    bool IsDir(UInt32 entry) const { return SzArEx_IsDir(&db_, entry); }
    // The solid block holding the entry's bytes, or kNoBlock (folders, most empty files).
    UInt32 BlockOf(UInt32 entry) const { return IsDir(entry) ? kNoBlock : db_.FileToFolder[entry]; }
    UInt64 EntrySize(UInt32 entry) const { return SzArEx_GetFileSize(&db_, entry); }
    bool HasCrc(UInt32 entry) const { return SzBitWithVals_Check(&db_.CRCs, entry); }
    UInt32 Crc(UInt32 entry) const { return db_.CRCs.Vals[entry]; }
    bool HasAttributes(UInt32 entry) const { return SzBitWithVals_Check(&db_.Attribs, entry); }
    UInt32 Attributes(UInt32 entry) const { return db_.Attribs.Vals[entry]; }
    // The entry's name with backslashes for separators.
    std::wstring Name(UInt32 entry) const;
    // The entries whose bytes a block holds, in archive order.
    std::vector<UInt32> EntriesOfBlock(UInt32 block) const;
    // A block's bytes as stored in the archive and once decoded.
    UInt64 PackedSizeOfBlock(UInt32 block) const;
    UInt64 UnpackedSizeOfBlock(UInt32 block) const { return SzAr_GetFolderUnpackSize(&db_.db, block); }

private:
    bool HasEntriesOfOnePath() const;

    ArchiveInput input_;
    CSzArEx db_;
};
