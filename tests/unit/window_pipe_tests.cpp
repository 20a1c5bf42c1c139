// The pipe between a decoder's window and the sink of its bytes: every byte
// reaches the sink once and in order, on the decoder's thread until another
// thread adopts the pipe and on that thread afterwards, although the decoder
// writes into a ring smaller than the data; a slow writer holds the decoder
// back instead of losing bytes; a failing sink stops the decoder with the
// sink's result.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "window_pipe.h"

namespace {

// The byte at a position of the stream the fake decoder produces.
Byte PatternByte(UInt64 position) {
    return static_cast<Byte>((position * 2654435761u) >> 13);
}

// Checks each byte against the pattern and notes the threads it was called
// on; optionally slow, optionally failing once it has taken a number of bytes.
class CheckingSink : public IBlockSink {
public:
    CheckingSink(DWORD sleepEveryMiB, UInt64 failAfter) : sleepEveryMiB_(sleepEveryMiB), failAfter_(failAfter) {}

    SRes Write(const Byte* data, size_t size) override {
        DWORD thread = GetCurrentThreadId();
        if (threads_.empty() || threads_.back() != thread) threads_.push_back(thread);
        if (taken_ >= failAfter_) {
            ++callsAfterFailure_;
            return SZ_ERROR_WRITE;
        }
        for (size_t i = 0; i < size; ++i) {
            if (data[i] != PatternByte(taken_ + i)) ++wrongBytes_;
        }
        UInt64 before = taken_;
        taken_ += size;
        if (sleepEveryMiB_ && (before >> 20) != (taken_ >> 20)) Sleep(sleepEveryMiB_);
        return SZ_OK;
    }

    UInt64 taken_ = 0;
    size_t wrongBytes_ = 0;
    int callsAfterFailure_ = 0;
    std::vector<DWORD> threads_;  // in the order they called, repeats left out

private:
    DWORD sleepEveryMiB_;
    UInt64 failAfter_;
};

// A decoder stand-in: fills the ring with the pattern as far as the pipe
// allows, in steps of at most stepSize, and calls beforeStep with the bytes
// delivered so far before every step. The bytes it delivered.
template <typename BeforeStep>
UInt64 ProduceThroughPipe(WindowPipe& pipe, std::vector<Byte>& ring, UInt64 total, size_t stepSize,
                          BeforeStep beforeStep) {
    UInt64 produced = 0;
    size_t position = 0;
    while (produced < total) {
        beforeStep(produced);
        if (position == ring.size()) position = 0;
        size_t room = pipe.WaitForRoom(position);
        if (room == 0) break;
        size_t step = room < stepSize ? room : stepSize;
        if (step > total - produced) step = static_cast<size_t>(total - produced);
        for (size_t i = 0; i < step; ++i) ring[position + i] = PatternByte(produced + i);
        if (pipe.Deliver(ring.data() + position, step) != SZ_OK) break;
        produced += step;
        position += step;
    }
    return produced;
}

UInt64 ProduceThroughPipe(WindowPipe& pipe, std::vector<Byte>& ring, UInt64 total, size_t stepSize) {
    return ProduceThroughPipe(pipe, ring, total, stepSize, [](UInt64) {});
}

// A thread that adopts the pipe and writes until the pipe is finished.
class AdoptingWriter {
public:
    explicit AdoptingWriter(WindowPipe& pipe) {
        EXPECT_TRUE(pipe.Adopt());
        thread_ = std::thread([&pipe] { pipe.RunWriter(); });
    }
    ~AdoptingWriter() { thread_.join(); }

private:
    std::thread thread_;
};

}  // namespace

// Ten times the ring's size through rings of 3 MiB and 4 KiB, in uneven steps,
// and byte by byte, to a writer that pauses every MiB: the sink sees the
// pattern unbroken, on the writer's thread only.
TEST(WindowPipe, AdoptedEveryByteOnceAndInOrderThroughASmallRing) {
    struct Case {
        size_t ring;
        size_t step;
        DWORD sleepMs;
    } cases[] = {{3u << 20, 700001, 2}, {3u << 20, 3u << 20, 0}, {4096, 1000, 0}, {1024, 1, 0}};
    for (const Case& c : cases) {
        std::vector<Byte> ring(c.ring);
        UInt64 total = c.ring * 10ull + (c.step == 1 ? 17 : 12345);
        CheckingSink sink(c.sleepMs, ~0ull);
        WindowPipe pipe(sink, ring.data(), ring.size());
        {
            AdoptingWriter writer(pipe);
            EXPECT_EQ(ProduceThroughPipe(pipe, ring, total, c.step), total);
            EXPECT_EQ(pipe.Finish(), SZ_OK);
        }
        EXPECT_EQ(sink.taken_, total) << "ring " << c.ring << ", step " << c.step;
        EXPECT_EQ(sink.wrongBytes_, 0u) << "ring " << c.ring << ", step " << c.step;
        ASSERT_EQ(sink.threads_.size(), 1u);
        EXPECT_NE(sink.threads_[0], GetCurrentThreadId());
    }
}

// Without a writer the decoder's own thread calls the sink with every byte;
// a writer that comes in the middle takes over from the next byte on.
TEST(WindowPipe, DecoderWritesUntilAWriterTakesOver) {
    std::vector<Byte> ring(2u << 20);
    const UInt64 total = 9u << 20;
    CheckingSink sink(1, ~0ull);
    WindowPipe pipe(sink, ring.data(), ring.size());
    std::unique_ptr<AdoptingWriter> writer;
    EXPECT_EQ(ProduceThroughPipe(pipe, ring, total, 300000,
                                 [&](UInt64 produced) {
                                     if (produced >= (4u << 20) && !writer) writer.reset(new AdoptingWriter(pipe));
                                 }),
              total);
    EXPECT_EQ(pipe.Finish(), SZ_OK);
    writer.reset();
    EXPECT_EQ(sink.taken_, total);
    EXPECT_EQ(sink.wrongBytes_, 0u);
    ASSERT_EQ(sink.threads_.size(), 2u) << "the decoder's thread, then the writer's";
    EXPECT_EQ(sink.threads_[0], GetCurrentThreadId());
    EXPECT_NE(sink.threads_[1], GetCurrentThreadId());
}

// The sink fails after 5 MiB, with and without a writer: the decoder stops,
// no byte reaches the sink after the failure, and the failure is the result.
TEST(WindowPipe, FailingSinkStopsTheDecoder) {
    for (bool adopted : {true, false}) {
        std::vector<Byte> ring(2u << 20);
        CheckingSink sink(0, 5u << 20);
        WindowPipe pipe(sink, ring.data(), ring.size());
        std::unique_ptr<AdoptingWriter> writer(adopted ? new AdoptingWriter(pipe) : nullptr);
        UInt64 produced = ProduceThroughPipe(pipe, ring, 100u << 20, 300000);
        EXPECT_LT(produced, 100u << 20) << "the decoder went on after the sink failed";
        EXPECT_EQ(pipe.Finish(), adopted ? SZ_ERROR_WRITE : SZ_OK) << "without a writer Deliver returns it";
        writer.reset();
        EXPECT_EQ(sink.callsAfterFailure_, 1);
        EXPECT_EQ(sink.wrongBytes_, 0u);
    }
}

// Finishing while the slow writer is behind: it still writes every delivered
// byte before Finish returns.
TEST(WindowPipe, FinishWaitsForEveryDeliveredByte) {
    std::vector<Byte> ring(8u << 20);
    CheckingSink sink(20, ~0ull);
    WindowPipe pipe(sink, ring.data(), ring.size());
    AdoptingWriter writer(pipe);
    ASSERT_EQ(ProduceThroughPipe(pipe, ring, 6u << 20, 1u << 20), 6u << 20);
    EXPECT_EQ(pipe.Finish(), SZ_OK);
    EXPECT_EQ(sink.taken_, 6u << 20);
    EXPECT_EQ(sink.wrongBytes_, 0u);
}

// One writer at a time, and none once the pipe is finishing.
TEST(WindowPipe, AdoptedOnceAndNotWhenFinished) {
    std::vector<Byte> ring(4096);
    CheckingSink sink(0, ~0ull);
    {
        WindowPipe pipe(sink, ring.data(), ring.size());
        AdoptingWriter writer(pipe);
        EXPECT_FALSE(pipe.Adopt());
        pipe.Finish();
    }
    WindowPipe finished(sink, ring.data(), ring.size());
    EXPECT_EQ(finished.Finish(), SZ_OK);
    EXPECT_FALSE(finished.Adopt());
}
