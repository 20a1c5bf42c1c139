// The floor under any unpacking of an archive, for the benchmark: every solid
// block decoded whole into memory by the LZMA SDK, its files cut out of it,
// each file's checksum checked and its bytes copied into a buffer of its own
// (the write, without a file system), on as many threads as the setup program
// uses (one per core, no more than there are blocks), the blocks taken largest
// first. No files, logs or Wine calls. Prints the threads and the seconds of
// the faster of two runs.
//   unpack_floor.exe ARCHIVE.7z CORES
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

extern "C" {
#include <lzma-sdk/7z.h>
#include <lzma-sdk/7zCrc.h>
#include <lzma-sdk/7zFile.h>
}

namespace {

void* Allocate(ISzAllocPtr, size_t size) {
    return malloc(size);
}

void Release(ISzAllocPtr, void* address) {
    free(address);
}

const ISzAlloc kAlloc = {Allocate, Release};

// An open archive: a reading position of its own and the shared database.
struct Input {
    CFileInStream file;
    CLookToRead2 look;
    std::vector<Byte> buffer = std::vector<Byte>(1 << 18);

    bool Open(const wchar_t* path) {
        FileInStream_CreateVTable(&file);
        File_Construct(&file.file);
        if (InFile_OpenW(&file.file, path) != 0) return false;
        LookToRead2_CreateVTable(&look, False);
        look.buf = buffer.data();
        look.bufSize = buffer.size();
        look.realStream = &file.vt;
        LookToRead2_INIT(&look);
        return true;
    }
    ~Input() { File_Close(&file.file); }
};

double Now() {
    LARGE_INTEGER counter, frequency;
    QueryPerformanceCounter(&counter);
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Decodes the block, then checks and copies each of its files; false on any mismatch.
bool UnpackBlock(const CSzArEx& db, UInt32 block, Input& input) {
    size_t size = static_cast<size_t>(SzAr_GetFolderUnpackSize(&db.db, block));
    std::vector<Byte> decoded(size ? size : 1);
    if (SzAr_DecodeFolder(&db.db, block, &input.look.vt, db.dataPos, decoded.data(), size, &kAlloc) != SZ_OK) {
        return false;
    }
    size_t offset = 0;
    for (UInt32 entry = db.FolderToFile[block]; entry < db.FolderToFile[block + 1]; ++entry) {
        if (SzArEx_IsDir(&db, entry) || db.FileToFolder[entry] != block) continue;
        size_t length = static_cast<size_t>(SzArEx_GetFileSize(&db, entry));
        if (offset + length > size) return false;
        const Byte* bytes = decoded.data() + offset;
        if (SzBitWithVals_Check(&db.CRCs, entry) && CrcCalc(bytes, length) != db.CRCs.Vals[entry]) return false;
        Byte* copy = static_cast<Byte*>(malloc(length ? length : 1));
        if (!copy) return false;
        memcpy(copy, bytes, length);
        free(copy);
        offset += length;
    }
    return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        fwprintf(stderr, L"usage: unpack_floor ARCHIVE.7z CORES\n");
        return 2;
    }
    const wchar_t* path = argv[1];
    unsigned cores = static_cast<unsigned>(_wtoi(argv[2]));
    CrcGenerateTable();
    Input databaseInput;
    CSzArEx db;
    SzArEx_Init(&db);
    if (!databaseInput.Open(path) || SzArEx_Open(&db, &databaseInput.look.vt, &kAlloc, &kAlloc) != SZ_OK) {
        fwprintf(stderr, L"cannot read the archive %ls\n", path);
        return 1;
    }
    UInt32 blocks = db.db.NumFolders;
    unsigned threads = std::max(1u, std::min(cores, blocks));
    std::vector<UInt32> order;
    for (UInt32 block = 0; block < blocks; ++block) order.push_back(block);
    std::stable_sort(order.begin(), order.end(), [&](UInt32 a, UInt32 b) {
        return SzAr_GetFolderUnpackSize(&db.db, a) > SzAr_GetFolderUnpackSize(&db.db, b);
    });

    double best = 1e9;
    for (int run = 0; run < 2; ++run) {
        std::atomic<size_t> next{0};
        std::atomic<bool> failed{false};
        double from = Now();
        std::vector<std::thread> workers;
        for (unsigned t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                Input input;
                if (!input.Open(path)) {
                    failed = true;
                    return;
                }
                for (size_t taken = next++; taken < order.size(); taken = next++) {
                    if (!UnpackBlock(db, order[taken], input)) failed = true;
                }
            });
        }
        for (std::thread& worker : workers) worker.join();
        double seconds = Now() - from;
        if (failed) {
            fwprintf(stderr, L"the archive did not unpack\n");
            return 1;
        }
        best = std::min(best, seconds);
    }
    wprintf(L"%u %.3f\n", threads, best);
    SzArEx_Free(&db, &kAlloc);
    return 0;
}
