// Decoding one solid block of the payload archive as a stream. The packed
// bytes are read in pieces, LZMA2 decodes them into a window of bounded size
// (the block's dictionary, or the block itself when that is smaller), the x86
// branch converter restores the executables' call addresses as the bytes flow
// out of the window, and a sink receives the block's bytes in order. Blocks
// packed with any other chain of methods are decoded whole by the SDK and
// handed on in one piece.
#pragma once

#include "block_sink.h"
#include "payload_archive.h"

// Bytes read from the archive file at a time by a decoding thread.
inline constexpr size_t kBlockInputBufferSize = 1 << 18;
// Bytes the branch filter converts at a time.
inline constexpr size_t kFilterBufferSize = 1 << 18;

// The memory a decoding thread keeps from block to block: the window and the
// branch filter's buffer, allocated on first use, grown when a block needs a
// larger window and otherwise reused.
class DecoderWorkspace {
public:
    DecoderWorkspace() = default;
    ~DecoderWorkspace();
    DecoderWorkspace(const DecoderWorkspace&) = delete;
    DecoderWorkspace& operator=(const DecoderWorkspace&) = delete;

    // A window of at least size bytes; null when the memory cannot be had.
    Byte* Window(size_t size);
    // The filter's buffer of kFilterBufferSize bytes; null when the memory cannot be had.
    Byte* FilterBuffer();

private:
    Byte* window_ = nullptr;
    size_t windowSize_ = 0;
    Byte* filterBuffer_ = nullptr;
};

// The memory a thread needs to decode the block: the window, the filter's and
// the reading buffer, or the whole block when it cannot be streamed.
UInt64 BlockDecodeMemory(const CSzArEx& db, UInt32 block);

// Decodes the block from the archive read through input, checking the block's
// checksum when it has one. SZ_OK once every byte was decoded and taken by the
// sink; otherwise the decoder's error or the sink's result. With offers, the
// sink may be called on another thread that adopts the block's pipe.
SRes DecodeBlock(const CSzArEx& db, UInt32 block, ILookInStreamPtr input, DecoderWorkspace& workspace,
                 IBlockSink& sink, IWriterOffers* offers = nullptr);
