#include "window_pipe.h"

#include <process.h>

namespace {

// The decoder waits for at least this much room (or the whole ring, when it is
// smaller), so that it decodes in pieces worth a step.
constexpr size_t kLeastRoom = 1 << 20;
// The writer hands bytes back to the decoder after at most this many, so that
// a decoder waiting for room goes on early.
constexpr size_t kLargestPiece = 1 << 20;
// The writer's calls go no deeper than file and log calls.
constexpr unsigned kWriterStackSize = 256 << 10;

}  // namespace

WindowPipe::WindowPipe(IBlockSink& sink, const Byte* window, size_t windowSize)
    : sink_(sink), window_(window), windowSize_(windowSize) {}

WindowPipe::~WindowPipe() {
    Finish();
}

bool WindowPipe::Start() {
    writer_.Reset(reinterpret_cast<HANDLE>(
        _beginthreadex(nullptr, kWriterStackSize, WriterProc, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)));
    return static_cast<bool>(writer_);
}

size_t WindowPipe::WaitForRoom(size_t position) {
    size_t least = windowSize_ < kLeastRoom ? windowSize_ : kLeastRoom;
    AcquireSRWLockExclusive(&lock_);
    size_t room = 0;
    for (;;) {
        if (writerResult_ != SZ_OK) break;
        room = windowSize_ - static_cast<size_t>(published_ - taken_);
        if (room >= least) break;
        SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
    }
    ReleaseSRWLockExclusive(&lock_);
    size_t toEnd = windowSize_ - position;
    return room < toEnd ? room : toEnd;
}

void WindowPipe::Publish(size_t size) {
    AcquireSRWLockExclusive(&lock_);
    published_ += size;
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&changed_);
}

SRes WindowPipe::Finish() {
    if (!writer_) return writerResult_;
    AcquireSRWLockExclusive(&lock_);
    finished_ = true;
    ReleaseSRWLockExclusive(&lock_);
    WakeAllConditionVariable(&changed_);
    WaitForSingleObject(writer_.Get(), INFINITE);
    writer_.Reset();
    return writerResult_;
}

unsigned __stdcall WindowPipe::WriterProc(void* self) {
    static_cast<WindowPipe*>(self)->RunWriter();
    return 0;
}

void WindowPipe::RunWriter() {
    for (;;) {
        AcquireSRWLockExclusive(&lock_);
        while (taken_ == published_ && !finished_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
        UInt64 from = taken_;
        UInt64 available = published_ - taken_;
        ReleaseSRWLockExclusive(&lock_);
        if (available == 0) return;  // finished, and every byte taken

        size_t piece = available < kLargestPiece ? static_cast<size_t>(available) : kLargestPiece;
        SRes result = WriteRingBytes(from, piece);
        AcquireSRWLockExclusive(&lock_);
        taken_ += piece;
        if (result != SZ_OK) writerResult_ = result;
        ReleaseSRWLockExclusive(&lock_);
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
