// Handing the bytes a decoder puts into its window to a sink that runs on a
// thread of its own, so that the branch filter, the checksums and the writing
// of files go on while the next bytes are decoded. The window is a ring: the
// writer reads the bytes where the decoder put them, and the decoder writes
// new bytes only over bytes the writer has taken. Nothing is copied and no
// memory is added to the window.
#pragma once

#include <windows.h>

#include "block_decoder.h"
#include "foundation/handles.h"

class WindowPipe {
public:
    // window: the decoder's ring of windowSize bytes; the sink is called on
    // the writer thread with the bytes in the order they were published.
    WindowPipe(IBlockSink& sink, const Byte* window, size_t windowSize);
    // Finishes the pipe when the caller has not.
    ~WindowPipe();
    WindowPipe(const WindowPipe&) = delete;
    WindowPipe& operator=(const WindowPipe&) = delete;

    // Starts the writer thread; false when it cannot be started (the caller
    // then writes to the sink itself).
    bool Start();

    // Decoder side. Waits until the decoder may write some bytes at its
    // position in the ring and returns how many (at most up to the ring's
    // end is for the caller to respect); 0 when the writer has failed.
    size_t WaitForRoom(size_t position);
    // The decoder has put size more bytes into the ring after the earlier ones.
    void Publish(size_t size);
    // No more bytes come: waits until the writer has taken every published
    // byte and ended. The writer's result (SZ_OK, or the sink's first failure).
    SRes Finish();

private:
    static unsigned __stdcall WriterProc(void* self);
    void RunWriter();
    SRes WriteRingBytes(UInt64 from, size_t size);

    IBlockSink& sink_;
    const Byte* window_;
    size_t windowSize_;
    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    // Counted from the block's first byte; guarded by lock_.
    UInt64 published_ = 0;
    UInt64 taken_ = 0;
    bool finished_ = false;
    SRes writerResult_ = SZ_OK;
    UniqueHandle writer_;
};
