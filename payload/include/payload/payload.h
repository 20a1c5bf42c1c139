// The payload library's entry point: the 7z archive carried as a resource of
// the setup program is read where Windows has mapped it with the program
// (FindPayloadResource; nothing is written to a temporary file that another
// program could change between its writing and its reading) and unpacked with
// the LZMA SDK's 7z decoders into the install folder (Unzip7zFrom),
// block by block as the bytes are decoded, the blocks on several threads. The
// caller learns of the progress and of the log lines through callbacks. The
// library depends on the foundation only. It writes only through handles: the
// destination folder is opened once without following a link, every folder
// and file is made relative to the handle of the folder that holds it, and
// nothing is written through a link or a second name of another file planted
// at a name the archive uses (the updater's per-user folder is its user's to
// change while the elevated setup program writes into it).
//
// Threads
// - Unzip7z runs on the calling thread and returns once every thread it
//   started has ended. The solid blocks are decoded on worker threads; each
//   worker writes the files of the blocks it decodes, and a worker that finds
//   no block left may take over the writing of a block another worker still
//   decodes. The folders are made on the calling thread before the workers
//   start and held open until they have ended (the workers only read their
//   handles), empty files on it as their turn comes. The written files are
//   closed on a thread of their own, which has ended before Unzip7z returns.
// - The progress callback is called on the calling thread only, once per
//   entry and in archive order, once a worker has reached the entry.
// - The log callback is called on the calling thread and on the workers,
//   possibly on several at once, so it must be safe to call concurrently.
// - No lock of the library is held while a callback runs or while a file is
//   written.
// - One Unzip7z at a time per process: it builds the LZMA SDK's global CRC
//   table before its workers start.
// - The archive's database is only read once opened, by every worker at once;
//   each worker reads the archive file through its own handle and decodes into
//   its own window.
// - The objects a block's bytes pass through on their way out of the decoder's
//   window, BranchX86Sink (the x86 branch filter), the block's checksum and
//   BlockFileWriter (the block's files), are single-threaded objects handed
//   between threads under the lock of the block's WindowPipe: the decoding
//   worker calls them until another worker adopts the pipe, from then on only
//   the adopting worker does, and once the pipe has finished the decoding
//   worker again (it flushes the filter, checks the checksum, completes the
//   files). Each side learns that the other has let go from the pipe's state
//   (its counts of delivered and written bytes, whether a writer has adopted
//   it and is done), read and changed under the pipe's lock only, so no two
//   threads call them at once and each sees what the other did.
// - Lock order: the offers lock (the list of pipes that may be adopted, one
//   per unpacking) is always taken before a pipe's lock, never the other way
//   round. A worker looking for a pipe to adopt holds the offers lock while it
//   adopts one (which takes the pipe's lock); a decoding worker offers and
//   withdraws its pipe holding no pipe lock, and withdraws it before finishing
//   it, so a pipe is never adopted after its decoder has let it go, and
//   finishing waits until its writer has written every delivered byte.
#pragma once

#include <windows.h>

// Resource holding the payload archive.
inline constexpr UINT kPayloadResourceId = 132;
inline constexpr wchar_t kPayloadResourceType[] = L"Active7z";
// The decoder's general failure code, used for a file that cannot be written.
inline constexpr int kUnzipWriteFailed = 11;

// Called with the user pointer, the index of the entry about to be handled and
// the number of entries of the archive.
using UnzipProgressCallback = void (*)(void* user, UINT32 entryIndex, UINT32 entryCount);
struct UnzipProgressHandler {
    UnzipProgressCallback callback;
    void* user;
};

// Called with the user pointer and each finished log line: the message, which
// the process log would have written behind its time and thread prefix.
using UnzipLogCallback = void (*)(void* user, const wchar_t* line);
struct UnzipLogHandler {
    UnzipLogCallback callback;
    void* user;
};

// Where an archive's bytes are: a file, or bytes in memory that stay valid and
// unchanged while they are read (the program's own mapped resource).
struct ArchiveSource {
    const wchar_t* path = nullptr;
    const void* bytes = nullptr;
    size_t size = 0;

    static ArchiveSource File(const wchar_t* path) { return ArchiveSource{path, nullptr, 0}; }
    static ArchiveSource Memory(const void* bytes, size_t size) { return ArchiveSource{nullptr, bytes, size}; }
    bool InMemory() const { return bytes != nullptr; }
    // For log lines: the file's path, or "(the program's resource)".
    const wchar_t* Description() const { return path ? path : L"(the program's resource)"; }
};

class CheckedFolder;

// The bytes of a resource of the module, as Windows mapped them with it: valid
// as long as the module stays loaded. False when it is missing or empty.
bool FindPayloadResource(HMODULE module, UINT resourceId, const wchar_t* resourceType, ArchiveSource& source);

// Unzip7z on an archive wherever its bytes are. destFolder is opened once
// (false when it is missing, or is a link, with a log line for the link);
// everything below is reached through that handle, and destFolder names
// the files in the log lines.
bool Unzip7zFrom(const ArchiveSource& source, const wchar_t* destFolder, const UnzipProgressHandler* handler,
                 const UnzipLogHandler* log = nullptr);

// The same into a folder the caller holds (opened with at least
// CheckedFolder::kBaseAccess, FILE_ADD_FILE and FILE_ADD_SUBDIRECTORY).
bool Unzip7zInto(const ArchiveSource& source, const CheckedFolder& destination, const UnzipProgressHandler* handler,
                 const UnzipLogHandler* log = nullptr);

// True when every entry was unpacked into destFolder. handler may be null (no
// progress). Without log (null, or no callback) the lines go to the process
// log, foundation's WriteLog at level 3.
bool Unzip7z(const wchar_t* archivePath, const wchar_t* destFolder, const UnzipProgressHandler* handler,
             const UnzipLogHandler* log = nullptr);

