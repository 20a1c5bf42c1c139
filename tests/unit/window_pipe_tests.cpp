// The pipe between a decoder's window and a writer thread: every byte reaches
// the sink once and in order although the decoder writes into a ring smaller
// than the data, a slow sink holds the decoder back instead of losing bytes,
// and a failing sink stops the decoder with the sink's result.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "window_pipe.h"

namespace {

// The byte at a position of the stream the fake decoder produces.
Byte PatternByte(UInt64 position) {
    return static_cast<Byte>((position * 2654435761u) >> 13);
}

// Checks each byte against the pattern; optionally slow, optionally failing
// once it has taken a number of bytes.
class CheckingSink : public IBlockSink {
public:
    CheckingSink(DWORD sleepEveryMiB, UInt64 failAfter) : sleepEveryMiB_(sleepEveryMiB), failAfter_(failAfter) {}

    SRes Write(const Byte* data, size_t size) override {
        calledOn_ = GetCurrentThreadId();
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
    DWORD calledOn_ = 0;

private:
    DWORD sleepEveryMiB_;
    UInt64 failAfter_;
};

// A decoder stand-in: fills the ring with the pattern as far as the pipe
// allows, in steps of at most stepSize. The bytes it published.
UInt64 ProduceThroughPipe(WindowPipe& pipe, std::vector<Byte>& ring, UInt64 total, size_t stepSize) {
    UInt64 produced = 0;
    size_t position = 0;
    while (produced < total) {
        if (position == ring.size()) position = 0;
        size_t room = pipe.WaitForRoom(position);
        if (room == 0) break;
        size_t step = room < stepSize ? room : stepSize;
        if (step > total - produced) step = static_cast<size_t>(total - produced);
        for (size_t i = 0; i < step; ++i) ring[position + i] = PatternByte(produced + i);
        pipe.Publish(step);
        produced += step;
        position += step;
    }
    return produced;
}

}  // namespace

// Ten times the ring's size through rings of 3 MiB and 4 KiB, in uneven
// steps, and byte by byte, to a sink that pauses every MiB: the sink sees the pattern unbroken, on a thread
// other than the decoder's.
TEST(WindowPipe, EveryByteOnceAndInOrderThroughASmallRing) {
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
        ASSERT_TRUE(pipe.Start());
        EXPECT_EQ(ProduceThroughPipe(pipe, ring, total, c.step), total);
        EXPECT_EQ(pipe.Finish(), SZ_OK);
        EXPECT_EQ(sink.taken_, total) << "ring " << c.ring << ", step " << c.step;
        EXPECT_EQ(sink.wrongBytes_, 0u) << "ring " << c.ring << ", step " << c.step;
        EXPECT_NE(sink.calledOn_, GetCurrentThreadId());
    }
}

// The sink fails after 5 MiB: the decoder is told there is no more room, no
// byte reaches the sink after the failure, and the pipe's result is the sink's.
TEST(WindowPipe, FailingSinkStopsTheDecoder) {
    std::vector<Byte> ring(2u << 20);
    CheckingSink sink(0, 5u << 20);
    WindowPipe pipe(sink, ring.data(), ring.size());
    ASSERT_TRUE(pipe.Start());
    UInt64 produced = ProduceThroughPipe(pipe, ring, 100u << 20, 300000);
    EXPECT_LT(produced, 100u << 20) << "the decoder went on after the sink failed";
    EXPECT_EQ(pipe.Finish(), SZ_ERROR_WRITE);
    EXPECT_EQ(sink.callsAfterFailure_, 1);
    EXPECT_EQ(sink.wrongBytes_, 0u);
}

// Finishing while the slow sink is behind: it still gets every published byte.
TEST(WindowPipe, FinishWaitsForEveryPublishedByte) {
    std::vector<Byte> ring(8u << 20);
    CheckingSink sink(20, ~0ull);
    WindowPipe pipe(sink, ring.data(), ring.size());
    ASSERT_TRUE(pipe.Start());
    ASSERT_EQ(ProduceThroughPipe(pipe, ring, 6u << 20, 1u << 20), 6u << 20);
    EXPECT_EQ(pipe.Finish(), SZ_OK);
    EXPECT_EQ(sink.taken_, 6u << 20);
    EXPECT_EQ(sink.wrongBytes_, 0u);
}
