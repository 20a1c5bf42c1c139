#include "file_closer.h"

#include <process.h>

#include "slim_lock.h"

FileCloser::~FileCloser() {
    Finish();
}

void FileCloser::Start() {
    if (thread_) return;
    finishing_ = false;
    thread_.Reset(reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, ThreadProc, this, 0, nullptr)));
}

void FileCloser::Close(UniqueHandle file, DWORD attributes) {
    if (!file) return;
    if (thread_) {
        SlimLockHold hold(lock_);
        bool wake = queued_.empty();
        queued_.push_back(Item{file.Release(), attributes});
        if (wake) WakeConditionVariable(&changed_);
        return;
    }
    CloseNow(file.Release(), attributes);
}

void FileCloser::Finish() {
    if (!thread_) return;
    {
        SlimLockHold hold(lock_);
        finishing_ = true;
        WakeConditionVariable(&changed_);
    }
    WaitForSingleObject(thread_.Get(), INFINITE);
    thread_.Reset();
}

void FileCloser::CloseNow(HANDLE file, DWORD attributes) {
    // The installation's journal says "unpacked" (and the earlier installation
    // may then go) only after every file is closed: each is on the disk by then,
    // not only in the cache, so a power cut cannot leave neither version whole.
    FlushFileBuffers(file);
    if (attributes != 0) {
        FILE_BASIC_INFO info = {};
        info.FileAttributes = attributes;
        SetFileInformationByHandle(file, FileBasicInfo, &info, sizeof(info));
    }
    CloseHandle(file);
}

unsigned __stdcall FileCloser::ThreadProc(void* self) {
    static_cast<FileCloser*>(self)->Run();
    return 0;
}

void FileCloser::Run() {
    std::vector<Item> taken;
    for (;;) {
        {
            SlimLockHold hold(lock_);
            while (queued_.empty() && !finishing_) SleepConditionVariableSRW(&changed_, &lock_, INFINITE, 0);
            if (queued_.empty()) return;
            taken.swap(queued_);
        }
        for (const Item& item : taken) CloseNow(item.file, item.attributes);
        taken.clear();
    }
}
