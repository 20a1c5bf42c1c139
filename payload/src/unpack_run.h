// Unpacking every entry of an opened payload archive. The folders are made
// first, in one pass, each relative to the handle of the folder above, and
// held open: every file is created relative to its folder's handle. The solid
// blocks are decoded on worker threads, as many as there are cores and the
// free memory holds windows for, each thread writing the files of the blocks
// it takes (a thread of its own closes them); a thread that finds no block
// left writes the files of a block another thread still decodes, so that
// decoding and writing share the cores to the end. The calling thread calls
// the progress handler for every entry in archive order, once the entry has
// been reached (it looks every few milliseconds), and writes the empty files
// itself (a folder entry only finds its folder made). The first failure stops
// every thread.
#pragma once

#include <vector>

#include "foundation/checked_folder.h"
#include "payload/payload.h"
#include "payload_archive.h"
#include "unzip_log.h"

// The decoder memory taken as free when the system cannot say: one thread's
// worth of the payload's blocks.
inline constexpr UInt64 kUnpackMemoryWhenUnknown = 40ull << 20;

// SZ_OK when every entry was unpacked into the checked destination folder;
// otherwise the first failure's result, which has been logged. destFolder:
// the destination as the log lines name it.
SRes UnpackAllEntries(const PayloadArchive& archive, const ArchiveSource& source, const CheckedFolder& destination,
                      const wchar_t* destFolder, const UnzipProgressHandler* handler, const UnzipLog& log);

// A rough measure of the time a block takes to unpack, for sharing the blocks
// out evenly, in nanoseconds of a current core: LZMA decoding costs about 60 ns
// per packed byte and 1 ns per decoded byte, creating, writing and closing a
// file about 0.15 ms (under Wine, in a folder of a few hundred files).
UInt64 EstimatedBlockWork(UInt64 packedSize, UInt64 unpackedSize, size_t files);

// The order in which the threads take the blocks: the first block first, since
// the progress follows the archive's order and it holds the first entries;
// then the most work first, so that no thread is left with a long block at
// the end while the others have finished.
std::vector<UInt32> BlockDecodingOrder(const std::vector<UInt64>& work);

// The number of block threads: one per core, no more than there are blocks,
// and no more than the decoding memory of the largest blocks, one per thread,
// fits into the available memory (at least one). blockMemory: each block's
// own (BlockDecodeMemory), from its dictionary.
unsigned UnpackThreadCount(unsigned cores, std::vector<UInt64> blockMemory, UInt64 available);
