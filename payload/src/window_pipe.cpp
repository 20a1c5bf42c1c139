#include "window_pipe.h"

#include "slim_lock.h"

namespace {

// With a writer, the decoder waits for at least this much room (or the whole
// ring, when it is smaller), so that it decodes in pieces worth a step.
constexpr size_t kLeastRoom = 1 << 20;
// The writer hands room back to the decoder after at most this many bytes.
constexpr size_t kLargestPiece = 1 << 20;

}  // namespace

WindowPipe::WindowPipe(IBlockSink& sink, const Byte* window, size_t windowSize)
    : sink_(sink), window_(window), windowSize_(windowSize) {}

WindowPipe::~WindowPipe() {
    Finish();
}

size_t WindowPipe::WaitForRoom(size_t position) {
    size_t toEnd = windowSize_ - position;
    size_t least = windowSize_ < kLeastRoom ? windowSize_ : kLeastRoom;
    SlimLockHold hold(lock_);
    for (;;) {
        if (writerResult_ != SZ_OK) return 0;
        // Without a writer every delivered byte has been written: the ring is free.
        size_t room = windowSize_ - static_cast<size_t>(delivered_ - written_);
        if (room >= least || !writerPresent_) return room < toEnd ? room : toEnd;
        SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    }
}

SRes WindowPipe::Deliver(const Byte* data, size_t size) {
    {
        SlimLockHold hold(lock_);
        if (writerPresent_) {
            delivered_ += size;
            WakeAllConditionVariable(&changed_);
            return SZ_OK;
        }
    }
    // No writer: the sink is this thread's. A writer that arrives meanwhile
    // finds nothing delivered but not written, and waits for the next bytes.
    SRes result = sink_.Write(data, size);
    SlimLockHold hold(lock_);
    delivered_ += size;
    written_ += size;
    return result;
}

SRes WindowPipe::Finish() {
    SlimLockHold hold(lock_);
    finished_ = true;
    WakeAllConditionVariable(&changed_);
    while (writerPresent_ && !writerDone_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    return writerResult_;
}

bool WindowPipe::Adopt() {
    SlimLockHold hold(lock_);
    if (finished_ || writerPresent_) return false;
    writerPresent_ = true;
    return true;
}

void WindowPipe::RunWriter() {
    for (;;) {
        UInt64 from = 0;
        size_t piece = 0;
        {
            SlimLockHold hold(lock_);
            while (written_ == delivered_ && !finished_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
            if (written_ == delivered_) {
                // Finished, and every byte written.
                writerDone_ = true;
                WakeAllConditionVariable(&changed_);
                return;
            }
            from = written_;
            UInt64 waiting = delivered_ - written_;
            piece = waiting < kLargestPiece ? static_cast<size_t>(waiting) : kLargestPiece;
        }
        SRes result = WriteRingBytes(from, piece);
        SlimLockHold hold(lock_);
        written_ += piece;
        if (result != SZ_OK) {
            writerResult_ = result;
            writerDone_ = true;
        }
        WakeAllConditionVariable(&changed_);
        if (result != SZ_OK) return;
    }
}

SRes WindowPipe::WriteRingBytes(UInt64 from, size_t size) {
    size_t start = static_cast<size_t>(from % windowSize_);
    size_t first = windowSize_ - start < size ? windowSize_ - start : size;
    SRes result = sink_.Write(window_ + start, first);
    if (result == SZ_OK && first < size) result = sink_.Write(window_, size - first);
    return result;
}
