#include "unpack_run.h"

#include <process.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "block_decoder.h"
#include "entry_files.h"
#include "file_closer.h"
#include "folder_tree.h"
#include "foundation/handles.h"
#include "foundation/lock.h"
#include "window_pipe.h"

namespace {

// How often the calling thread looks for entries the block threads have reached.
constexpr DWORD kProgressPollMs = 15;

// The state the threads of one unpacking share: the next block to take, which
// entries have been reached, the first failure, and the pipes of the blocks
// being decoded, whose writing a thread without blocks left takes over.
class UnpackRun : public IUnpackProgress, public IWriterOffers {
public:
    UnpackRun(const PayloadArchive& archive, const ArchiveSource& source, const OutputFolders& folders,
              const wchar_t* destFolder, const UnzipLog& log)
        : archive_(archive),
          source_(source),
          folders_(folders),
          destFolder_(destFolder),
          log_(log),
          order_(BlockDecodingOrder(BlockWork(archive))),
          begun_(std::make_unique<std::atomic<bool>[]>(archive.EntryCount())),
          changed_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

    ~UnpackRun() override { JoinWorkers(); }
    UnpackRun(const UnpackRun&) = delete;
    UnpackRun& operator=(const UnpackRun&) = delete;

    // Starts the block threads; false when not one could be started.
    bool StartWorkers(unsigned count) {
        if (!changed_) return false;
        closer_.Start();
        for (unsigned i = 0; i < count; ++i) {
            ++running_;
            HANDLE thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, WorkerProc, this, 0, nullptr));
            if (!thread) {
                --running_;
                break;
            }
            workers_.emplace_back(thread);
        }
        return !workers_.empty();
    }

    // Waits for the block threads, then for the files they handed over to be closed.
    void JoinWorkers() {
        for (UniqueHandle& worker : workers_) WaitForSingleObject(worker.Get(), INFINITE);
        workers_.clear();
        closer_.Finish();
    }

    bool StopRequested() override { return stop_.load(); }

    // Only marked: waking the calling thread for every entry would cost a round
    // trip to the kernel (under Wine, to its server) per file.
    void EntryBegun(UInt32 entry) override { begun_[entry].store(true); }

    // Records the first failure and stops every thread.
    void Fail(SRes result) {
        SRes none = SZ_OK;
        failure_.compare_exchange_strong(none, result);
        stop_.store(true);
        SetEvent(changed_.Get());
    }

    SRes Failure() const { return failure_.load(); }

    // Waits until a block thread has reached the entry; false when the unpacking stopped first.
    bool WaitUntilBegun(UInt32 entry) {
        while (!begun_[entry].load()) {
            if (stop_.load()) return false;
            if (running_.load() == 0 && !begun_[entry].load()) {
                // Every block was decoded, yet the entry was in none of them.
                log_.Write(L"SzArEx_Extract Error, res = %d", SZ_ERROR_FAIL);
                Fail(SZ_ERROR_FAIL);
                return false;
            }
            WaitForSingleObject(changed_.Get(), kProgressPollMs);
        }
        return !stop_.load();
    }

private:
    static unsigned __stdcall WorkerProc(void* self) {
        UnpackRun* run = static_cast<UnpackRun*>(self);
        // The decoding memory goes before the thread turns to writing.
        if (run->DecodeBlocks()) run->WriteForOtherBlocks();
        --run->running_;
        SetEvent(run->changed_.Get());
        return 0;
    }

    static std::vector<UInt64> BlockWork(const PayloadArchive& archive) {
        std::vector<UInt64> work;
        for (UInt32 block = 0; block < archive.BlockCount(); ++block) {
            work.push_back(EstimatedBlockWork(archive.PackedSizeOfBlock(block), archive.UnpackedSizeOfBlock(block),
                                              archive.EntriesOfBlock(block).size()));
        }
        return work;
    }

    // Takes blocks in the decoding order until none is left or the unpacking
    // stops; false when the unpacking failed or stopped.
    bool DecodeBlocks() {
        ArchiveInput input(kBlockInputBufferSize);
        if (!input.Open(source_)) {
            log_.Write(L"InFile_OpenW fail szZipFile=%s", source_.Description());
            Fail(SZ_ERROR_READ);
            return false;
        }
        DecoderWorkspace workspace;
        for (size_t taken = nextBlock_++; taken < order_.size() && !stop_.load(); taken = nextBlock_++) {
            UInt32 block = order_[taken];
            BlockFileWriter writer(archive_, block, folders_, destFolder_, *this, closer_, log_);
            SRes result = DecodeBlock(archive_.Database(), block, input.Stream(), workspace, writer, this);
            if (result == SZ_OK) result = writer.Finish();
            if (result == SZ_OK) continue;
            if (writer.Stopped()) return false;
            if (!writer.FailedWriting()) log_.Write(L"SzArEx_Extract Error, res = %d", result);
            Fail(result);
            return false;
        }
        return !stop_.load();
    }

    void Offer(WindowPipe* pipe) override {
        CAutoLock hold(&offersLock_);
        offered_.push_back(pipe);
    }

    void Withdraw(WindowPipe* pipe) override {
        CAutoLock hold(&offersLock_);
        offered_.erase(std::remove(offered_.begin(), offered_.end(), pipe), offered_.end());
    }

    // A thread without blocks left writes the files of blocks the others
    // still decode, one after the other, while there is one to take over.
    void WriteForOtherBlocks() {
        while (WindowPipe* adopted = AdoptOfferedPipe()) {
            // The pipe stays until its decoder has seen this writer finish.
            adopted->RunWriter();
        }
    }

    // A pipe no other thread writes for yet, now written for by this thread; null when there is none.
    WindowPipe* AdoptOfferedPipe() {
        CAutoLock hold(&offersLock_);
        for (WindowPipe* pipe : offered_) {
            if (pipe->Adopt()) return pipe;
        }
        return nullptr;
    }

    const PayloadArchive& archive_;
    const ArchiveSource source_;
    const OutputFolders& folders_;  // made before the threads start, only read by them
    const wchar_t* destFolder_;     // for the log lines
    const UnzipLog& log_;
    const std::vector<UInt32> order_;
    std::unique_ptr<std::atomic<bool>[]> begun_;
    UniqueHandle changed_;  // set when the unpacking stopped or a thread ended
    FileCloser closer_;  // closes the block threads' files
    std::vector<UniqueHandle> workers_;
    std::atomic<size_t> nextBlock_{0};  // index into order_
    std::atomic<unsigned> running_{0};
    std::atomic<bool> stop_{false};
    std::atomic<SRes> failure_{SZ_OK};
    CLockCS offersLock_;                 // guards offered_; taken before a pipe's lock, never after
    std::vector<WindowPipe*> offered_;   // pipes of the blocks being decoded
};

unsigned CoreCount() {
    SYSTEM_INFO info = {};
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors ? info.dwNumberOfProcessors : 1;
}

std::vector<UInt64> BlockMemory(const PayloadArchive& archive) {
    std::vector<UInt64> memory;
    for (UInt32 block = 0; block < archive.BlockCount(); ++block) {
        memory.push_back(BlockDecodeMemory(archive.Database(), block));
    }
    return memory;
}

// Half of the memory the machine has free and the process can still address.
UInt64 AvailableUnpackMemory() {
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!GlobalMemoryStatusEx(&status)) return kUnpackMemoryWhenUnknown;
    UInt64 free = status.ullAvailPhys < status.ullAvailVirtual ? status.ullAvailPhys : status.ullAvailVirtual;
    return free / 2;
}

}  // namespace

UInt64 EstimatedBlockWork(UInt64 packedSize, UInt64 unpackedSize, size_t files) {
    constexpr UInt64 kPackedByteNs = 60;
    constexpr UInt64 kFileNs = 150000;
    return packedSize * kPackedByteNs + unpackedSize + files * kFileNs;
}

std::vector<UInt32> BlockDecodingOrder(const std::vector<UInt64>& work) {
    std::vector<UInt32> order;
    for (UInt32 block = 0; block < work.size(); ++block) order.push_back(block);
    if (order.size() > 2) {
        std::stable_sort(order.begin() + 1, order.end(), [&](UInt32 a, UInt32 b) { return work[a] > work[b]; });
    }
    return order;
}

unsigned UnpackThreadCount(unsigned cores, std::vector<UInt64> blockMemory, UInt64 available) {
    size_t count = cores < blockMemory.size() ? cores : blockMemory.size();
    // However the blocks fall to the threads, together they hold no more than
    // the windows of the largest blocks, one each.
    std::sort(blockMemory.begin(), blockMemory.end(), [](UInt64 a, UInt64 b) { return a > b; });
    UInt64 needed = 0;
    for (size_t threads = 0; threads < count; ++threads) {
        needed += blockMemory[threads];
        if (needed > available) {
            count = threads;
            break;
        }
    }
    return count > 0 ? static_cast<unsigned>(count) : 1;
}

SRes UnpackAllEntries(const PayloadArchive& archive, const ArchiveSource& source, const CheckedFolder& destination,
                      const wchar_t* destFolder, const UnzipProgressHandler* handler, const UnzipLog& log) {
    // Every folder first, held open, so that every file is created relative
    // to its folder's handle and none has to look for its folder.
    OutputFolders folders(destination, destFolder);
    if (!folders.Create(FoldersOfArchive(archive), log)) return kUnzipWriteFailed;
    UnpackRun run(archive, source, folders, destFolder, log);
    if (archive.BlockCount() > 0) {
        unsigned threads = UnpackThreadCount(CoreCount(), BlockMemory(archive), AvailableUnpackMemory());
        if (!run.StartWorkers(threads)) {
            log.Write(L"SzArEx_Extract Error, res = %d", SZ_ERROR_THREAD);
            return SZ_ERROR_THREAD;
        }
    }
    for (UInt32 entry = 0; entry < archive.EntryCount(); ++entry) {
        bool inBlock = archive.BlockOf(entry) != kNoBlock;
        if (inBlock ? !run.WaitUntilBegun(entry) : run.StopRequested()) break;
        if (handler && handler->callback) handler->callback(handler->user, entry, archive.EntryCount());
        if (inBlock) continue;
        SRes result = UnpackEntryWithoutData(archive, entry, folders, destFolder, log);
        if (result != SZ_OK) {
            run.Fail(result);
            break;
        }
    }
    run.JoinWorkers();
    return run.Failure();
}
