// The lines waiting for the log thread: writers append finished lines (wide or
// 8-bit) under a short lock, the log thread takes all of them at once. The two
// buffers are swapped rather than freed, so once they have grown a line costs
// no allocation, and only the first line after a drain needs to wake the log
// thread.
#pragma once

#include <cstddef>
#include <vector>

#include "foundation/lock.h"

class LogLineQueue {
public:
    // One queued line as the log thread sees it.
    struct Line {
        const void* text;
        size_t length;  // in characters
        bool wide;
    };

    // Appends a line; true when the queue was waiting for no drain before,
    // so the log thread has to be woken.
    bool Push(const wchar_t* text, size_t length);
    bool Push(const char* text, size_t length);
    // Drops the queued lines (no log thread will take them); the next line
    // wakes the thread again.
    void Discard();

    // Takes every queued line, in the order they were pushed, and calls
    // write(const Line&) for each without holding the lock.
    template <typename Write>
    void Drain(Write write) {
        TakeAll();
        for (const Span& span : drainedSpans_) {
            write(Line{drainedText_.data() + span.offset, span.length, span.wide});
        }
        drainedSpans_.clear();
        drainedText_.clear();
    }

private:
    struct Span {
        size_t offset;  // in bytes, aligned for wide characters
        size_t length;
        bool wide;
    };

    bool Append(const void* text, size_t bytes, size_t length, bool wide);
    void TakeAll();

    CLockCS lock_;
    // Guarded by lock_.
    std::vector<char> text_;
    std::vector<Span> spans_;
    bool wakePending_ = false;
    // The log thread's own.
    std::vector<char> drainedText_;
    std::vector<Span> drainedSpans_;
};
