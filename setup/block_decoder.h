// Decoding one solid block of the payload archive as a stream. The packed
// bytes are read in pieces, LZMA2 decodes them into a window of bounded size
// (the block's dictionary, or the block itself when that is smaller), the x86
// branch converter restores the executables' call addresses as the bytes flow
// out of the window, and a sink receives the block's bytes in order. Blocks
// packed with any other chain of methods are decoded whole by the SDK and
// handed on in one piece.
#pragma once

#include "payload_archive.h"

// Bytes read from the archive file at a time by a decoding thread.
inline constexpr size_t kBlockInputBufferSize = 1 << 18;

// Receives a block's bytes in order as they are decoded.
class IBlockSink {
public:
    virtual ~IBlockSink() = default;
    // The next bytes of the block; any result other than SZ_OK stops the decoding with it.
    virtual SRes Write(const Byte* data, size_t size) = 0;
};

// The memory a thread needs to decode the block: the window and the filter's
// buffer, or the whole block when it cannot be streamed.
UInt64 BlockDecodeMemory(const CSzArEx& db, UInt32 block);

// Decodes the block from the archive read through input, checking the block's
// checksum when it has one. SZ_OK once every byte was decoded and taken by the
// sink; otherwise the decoder's error or the sink's result.
SRes DecodeBlock(const CSzArEx& db, UInt32 block, ILookInStreamPtr input, IBlockSink& sink);
