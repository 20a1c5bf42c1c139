/* The LZMA SDK's decoding alone, for the benchmark: every solid block of an
 * archive decoded whole into memory on one thread (best of two runs each),
 * without files, logs or Wine calls. Prints the seconds of the whole archive,
 * the floor under any unpacking of it on one core.
 *   decode_only.exe ARCHIVE.7z */
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <lzma-sdk/7z.h>
#include <lzma-sdk/7zCrc.h>
#include <lzma-sdk/7zFile.h>

static void *Allocate(ISzAllocPtr unused, size_t size) {
    (void)unused;
    return malloc(size);
}

static void Release(ISzAllocPtr unused, void *address) {
    (void)unused;
    free(address);
}

static const ISzAlloc kAlloc = {Allocate, Release};

static double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

int wmain(int argc, wchar_t **argv) {
    CFileInStream file;
    CLookToRead2 look;
    CSzArEx db;
    double total = 0;
    UInt32 block;
    if (argc != 2) {
        fwprintf(stderr, L"usage: decode_only ARCHIVE.7z\n");
        return 2;
    }
    if (InFile_OpenW(&file.file, argv[1]) != 0) {
        fwprintf(stderr, L"cannot open %ls\n", argv[1]);
        return 1;
    }
    FileInStream_CreateVTable(&file);
    LookToRead2_CreateVTable(&look, False);
    look.bufSize = 1 << 18;
    look.buf = (Byte *)malloc(look.bufSize);
    look.realStream = &file.vt;
    LookToRead2_INIT(&look);
    CrcGenerateTable();
    SzArEx_Init(&db);
    if (!look.buf || SzArEx_Open(&db, &look.vt, &kAlloc, &kAlloc) != SZ_OK) {
        fwprintf(stderr, L"cannot read the archive's database\n");
        return 1;
    }
    for (block = 0; block < db.db.NumFolders; ++block) {
        UInt64 size = SzAr_GetFolderUnpackSize(&db.db, block);
        Byte *buffer = (Byte *)malloc((size_t)size ? (size_t)size : 1);
        double best = 1e9;
        int run;
        if (!buffer) return 1;
        for (run = 0; run < 2; ++run) {
            LARGE_INTEGER from, to;
            SRes result;
            QueryPerformanceCounter(&from);
            result = SzAr_DecodeFolder(&db.db, block, &look.vt, db.dataPos, buffer, (size_t)size, &kAlloc);
            QueryPerformanceCounter(&to);
            if (result != SZ_OK) {
                fwprintf(stderr, L"block %u: decoder result %d\n", block, result);
                return 1;
            }
            if (Seconds(from, to) < best) best = Seconds(from, to);
        }
        free(buffer);
        total += best;
    }
    wprintf(L"%.3f\n", total);
    SzArEx_Free(&db, &kAlloc);
    File_Close(&file.file);
    free(look.buf);
    return 0;
}
