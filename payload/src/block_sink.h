// Where a block's bytes go as they are decoded: the sink that receives them
// in order, and where a block being decoded offers the writing of its bytes
// to threads that have nothing else to do.
#pragma once

#include <cstddef>

extern "C" {
#include <lzma-sdk/7zTypes.h>
}

// Receives a block's bytes in order as they are decoded.
class IBlockSink {
public:
    virtual ~IBlockSink() = default;
    // The next bytes of the block; any result other than SZ_OK stops the decoding with it.
    virtual SRes Write(const Byte* data, size_t size) = 0;
};

class WindowPipe;

// Where a block being decoded offers the writing of its bytes to threads that
// have nothing else to do (see WindowPipe).
class IWriterOffers {
public:
    virtual ~IWriterOffers() = default;
    // The pipe may be adopted from now on.
    virtual void Offer(WindowPipe* pipe) = 0;
    // No longer: called before the pipe finishes and goes.
    virtual void Withdraw(WindowPipe* pipe) = 0;
};
