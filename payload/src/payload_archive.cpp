#include "payload_archive.h"

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace {

constexpr size_t kDatabaseLookAheadSize = 1 << 18;

void* DecoderAlloc(ISzAllocPtr, size_t size) {
    return size ? malloc(size) : nullptr;
}
void DecoderFree(ISzAllocPtr, void* address) {
    free(address);
}

SRes MemoryRead(ISeekInStreamPtr stream, void* buffer, size_t* size) {
    auto* memory = reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(stream));
    const size_t left = memory->size - memory->position;
    if (*size > left) *size = left;
    if (*size) memcpy(buffer, memory->data + memory->position, *size);
    memory->position += *size;
    return SZ_OK;
}

SRes MemorySeek(ISeekInStreamPtr stream, Int64* position, ESzSeek origin) {
    auto* memory = reinterpret_cast<MemoryInStream*>(const_cast<ISeekInStream*>(stream));
    Int64 base = 0;
    switch (origin) {
        case SZ_SEEK_SET: base = 0; break;
        case SZ_SEEK_CUR: base = static_cast<Int64>(memory->position); break;
        case SZ_SEEK_END: base = static_cast<Int64>(memory->size); break;
        default: return SZ_ERROR_PARAM;
    }
    const Int64 target = base + *position;
    if (target < 0 || static_cast<UInt64>(target) > memory->size) return SZ_ERROR_READ;
    memory->position = static_cast<size_t>(target);
    *position = target;
    return SZ_OK;
}

}  // namespace

const ISzAlloc kDecoderAlloc = {DecoderAlloc, DecoderFree};

ArchiveInput::ArchiveInput(size_t bufferSize) : buffer_(bufferSize) {
    FileInStream_CreateVTable(&file_);
    File_Construct(&file_.file);
    LookToRead2_CreateVTable(&look_, False);
    look_.buf = buffer_.data();
    look_.bufSize = buffer_.size();
    look_.realStream = &file_.vt;
    LookToRead2_INIT(&look_);
    memory_.vt.Read = MemoryRead;
    memory_.vt.Seek = MemorySeek;
    memory_.data = nullptr;
    memory_.size = 0;
    memory_.position = 0;
}

ArchiveInput::~ArchiveInput() {
    if (opened_) File_Close(&file_.file);
}

bool ArchiveInput::Open(const ArchiveSource& source) {
    if (source.InMemory()) {
        memory_.data = static_cast<const Byte*>(source.bytes);
        memory_.size = source.size;
        memory_.position = 0;
        look_.realStream = &memory_.vt;
        LookToRead2_INIT(&look_);
        return true;
    }
    opened_ = source.path && InFile_OpenW(&file_.file, source.path) == 0;
    return opened_;
}

PayloadArchive::PayloadArchive() : input_(kDatabaseLookAheadSize) {
    SzArEx_Init(&db_);
}

PayloadArchive::~PayloadArchive() {
    SzArEx_Free(&db_, &kDecoderAlloc);
}

bool PayloadArchive::Open(const ArchiveSource& source) {
    return input_.Open(source);
}

SRes PayloadArchive::OpenDatabase() {
    SRes result = SzArEx_Open(&db_, input_.Stream(), &kDecoderAlloc, &kDecoderAlloc);
    if (result != SZ_OK) return result;
    // Two entries that land on one path (in two blocks, two threads would
    // write the same file at once) make the archive unusable.
    return HasEntriesOfOnePath() ? SZ_ERROR_ARCHIVE : SZ_OK;
}

bool PayloadArchive::HasEntriesOfOnePath() const {
    // Windows compares names without regard to case. Folder entries may
    // repeat: they only make sure a folder exists.
    std::unordered_map<std::wstring, bool> seen;  // path -> is a folder
    for (UInt32 entry = 0; entry < EntryCount(); ++entry) {
        std::wstring path = Name(entry);
        if (!path.empty()) CharUpperBuffW(&path[0], static_cast<DWORD>(path.size()));
        auto [at, added] = seen.emplace(path, IsDir(entry));
        if (!added && !(at->second && IsDir(entry))) return true;
    }
    return false;
}

std::wstring PayloadArchive::Name(UInt32 entry) const {
    size_t length = SzArEx_GetFileNameUtf16(&db_, entry, nullptr);
    std::vector<UInt16> name(length + 1, 0);
    SzArEx_GetFileNameUtf16(&db_, entry, name.data());
    std::wstring text(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length ? length - 1 : 0));
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
    }
    return text;
}

std::vector<UInt32> PayloadArchive::EntriesOfBlock(UInt32 block) const {
    std::vector<UInt32> entries;
    if (block >= BlockCount()) return entries;
    // A block's entries start at its first file; folders and empty files may lie between them.
    UInt32 end = db_.FolderToFile[block + 1];
    for (UInt32 entry = db_.FolderToFile[block]; entry < end && entry < EntryCount(); ++entry) {
        if (BlockOf(entry) == block) entries.push_back(entry);
    }
    return entries;
}

UInt64 PayloadArchive::PackedSizeOfBlock(UInt32 block) const {
    const CSzAr& ar = db_.db;
    return ar.PackPositions[ar.FoStartPackStreamIndex[block + 1]] - ar.PackPositions[ar.FoStartPackStreamIndex[block]];
}
