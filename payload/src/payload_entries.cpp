#include "payload/payload_entries.h"

#include "entry_names.h"
#include "payload_archive.h"

extern "C" {
#include <lzma-sdk/7zCrc.h>
}

bool ReadPayloadEntryNames(const ArchiveSource& source, std::vector<std::wstring>& files,
                           std::vector<std::wstring>& folders) {
    files.clear();
    folders.clear();
    PayloadArchive archive;
    if (!archive.Open(source)) return false;
    // The database's checksums need the table, which an unpacking builds too:
    // the names may be read before any unpacking of this process.
    CrcGenerateTable();
    if (archive.OpenDatabase() != SZ_OK) return false;
    for (UInt32 entry = 0; entry < archive.EntryCount(); ++entry) {
        std::wstring name = archive.Name(entry);
        if (!IsSafeArchiveEntryName(name)) return false;
        (archive.IsDir(entry) ? folders : files).push_back(name);
    }
    return true;
}

bool ReadPayloadUnpackedSize(const ArchiveSource& source, ULONGLONG& bytes, ULONGLONG& fileCount) {
    bytes = 0;
    fileCount = 0;
    PayloadArchive archive;
    if (!archive.Open(source)) return false;
    CrcGenerateTable();
    if (archive.OpenDatabase() != SZ_OK) return false;
    for (UInt32 entry = 0; entry < archive.EntryCount(); ++entry) {
        if (archive.IsDir(entry)) continue;
        bytes += archive.EntrySize(entry);
        ++fileCount;
    }
    return true;
}
