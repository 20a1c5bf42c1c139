#include "foundation/log_queue.h"

bool LogLineQueue::Push(const wchar_t* text, size_t length) {
    return Append(text, length * sizeof(wchar_t), length, true);
}

bool LogLineQueue::Push(const char* text, size_t length) {
    return Append(text, length, length, false);
}

bool LogLineQueue::Append(const void* text, size_t bytes, size_t length, bool wide) {
    CAutoLock hold(&lock_);
    size_t offset = (text_.size() + alignof(wchar_t) - 1) & ~(alignof(wchar_t) - 1);
    text_.resize(offset);
    const char* bytesOf = static_cast<const char*>(text);
    text_.insert(text_.end(), bytesOf, bytesOf + bytes);
    spans_.push_back(Span{offset, length, wide});
    bool wake = !wakePending_;
    wakePending_ = true;
    return wake;
}

void LogLineQueue::Discard() {
    CAutoLock hold(&lock_);
    text_.clear();
    spans_.clear();
    wakePending_ = false;
}

void LogLineQueue::TakeAll() {
    CAutoLock hold(&lock_);
    text_.swap(drainedText_);
    spans_.swap(drainedSpans_);
    wakePending_ = false;
}
