// Handing the bytes a decoder puts into its window to its sink (the branch
// filter, the checksums, the files). At first the decoder calls the sink
// itself. A thread with nothing else to do may take the sink over: from then
// on the decoder only publishes where its new bytes lie, the other thread
// writes them, and decoding and writing go on at once on two cores. The window
// is a ring: the writer reads the bytes where the decoder put them, and the
// decoder writes new bytes only over bytes the writer has taken. Nothing is
// copied and no memory is added to the window.
#pragma once

#include <windows.h>

#include "block_sink.h"

class WindowPipe {
public:
    // window: the decoder's ring of windowSize bytes.
    WindowPipe(IBlockSink& sink, const Byte* window, size_t windowSize);
    // Finishes the pipe when the decoder has not.
    ~WindowPipe();
    WindowPipe(const WindowPipe&) = delete;
    WindowPipe& operator=(const WindowPipe&) = delete;

    // Decoder side. How many bytes the decoder may write at its position in
    // the ring now (never past the ring's end), waiting while a writer still
    // holds too many; 0 when the writer has failed.
    size_t WaitForRoom(size_t position);
    // The decoder has put size more bytes into the ring at data, after the
    // earlier ones: they go to the writer, or, while there is none, to the
    // sink at once (whose result this is).
    SRes Deliver(const Byte* data, size_t size);
    // No more bytes come: waits until a writer has taken every delivered byte
    // and let go of the sink. The writer's result (SZ_OK, or the sink's first
    // failure while the writer called it).
    SRes Finish();

    // Writer side. Takes the sink over; false when the pipe is finishing or
    // already has a writer.
    bool Adopt();
    // After Adopt: writes the delivered bytes as they come, until the pipe is
    // finished and every byte written or the sink fails.
    void RunWriter();

private:
    SRes WriteRingBytes(UInt64 from, size_t size);

    IBlockSink& sink_;
    const Byte* window_;
    size_t windowSize_;
    // Never held while the sink is called. A thread that holds the offers
    // lock of the unpacking may take it, never the other way round.
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    // Guarded by lock_. Bytes are counted from the block's first byte.
    UInt64 delivered_ = 0;
    UInt64 written_ = 0;
    bool finished_ = false;
    bool writerPresent_ = false;
    bool writerDone_ = false;
    SRes writerResult_ = SZ_OK;
};
