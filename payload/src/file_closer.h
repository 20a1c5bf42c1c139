// Closing the written files off the decoding threads: a file is flushed to the
// disk, its attributes set and its handle closed on a thread of its own, since closing a new file
// can take long (on Windows, a new program's handle is closed only once the
// virus scanner has looked at it) and the decoders should not wait for it.
// Every file handed over is closed before Finish returns.
#pragma once

#include <windows.h>

#include <vector>

#include "foundation/handles.h"

class FileCloser {
public:
    FileCloser() = default;
    // Closes what is still queued.
    ~FileCloser();
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

    // Starts the closing thread; without it, Close closes at once.
    void Start();
    // Sets the attributes (0: left as they are) and closes the file, now or
    // soon. May be called on several threads at once.
    void Close(UniqueHandle file, DWORD attributes);
    // Waits until every file handed over has been closed and ends the thread.
    void Finish();

    // Flushes the file to the disk, sets the attributes through the handle (opened for writing, which
    // includes the right to set attributes; the times, given as zero, stay as
    // they are) and closes it.
    static void CloseNow(HANDLE file, DWORD attributes);

private:
    struct Item {
        HANDLE file;
        DWORD attributes;
    };

    static unsigned __stdcall ThreadProc(void* self);
    void Run();

    SRWLOCK lock_ = SRWLOCK_INIT;
    CONDITION_VARIABLE changed_ = CONDITION_VARIABLE_INIT;
    // Guarded by lock_.
    std::vector<Item> queued_;
    bool finishing_ = false;
    UniqueHandle thread_;
};
