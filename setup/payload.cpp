#include "payload.h"

#include <shlwapi.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "file_rewrite.h"
#include "foundation/handles.h"
#include "foundation/log.h"
#include "main_frame_access.h"

extern "C" {
#include <lzma-sdk/7z.h>
#include <lzma-sdk/7zCrc.h>
#include <lzma-sdk/7zFile.h>
}

namespace {

constexpr UINT32 kNoBlock = 0xFFFFFFFF;
constexpr size_t kLookAheadBufferSize = 1 << 18;
constexpr DWORD kUnixExtensionFlag = 0x8000;

volatile UINT32 g_entryCount = 0;

void* DecoderAlloc(ISzAllocPtr, size_t size) {
    return size ? malloc(size) : nullptr;
}
void DecoderFree(ISzAllocPtr, void* address) {
    free(address);
}
const ISzAlloc kDecoderAlloc = {DecoderAlloc, DecoderFree};

// The archive file and the decoder's view of it, closed and freed on every path.
class ArchiveReader {
public:
    ArchiveReader() : lookBuffer_(kLookAheadBufferSize) {
        FileInStream_CreateVTable(&file_);
        File_Construct(&file_.file);
        LookToRead2_CreateVTable(&look_, False);
        look_.buf = lookBuffer_.data();
        look_.bufSize = lookBuffer_.size();
        look_.realStream = &file_.vt;
        LookToRead2_INIT(&look_);
        SzArEx_Init(&db_);
    }
    ~ArchiveReader() {
        ISzAlloc_Free(&kDecoderAlloc, outBuffer_);
        SzArEx_Free(&db_, &kDecoderAlloc);
        if (opened_) File_Close(&file_.file);
    }
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    bool OpenFile(const wchar_t* path) {
        opened_ = InFile_OpenW(&file_.file, path) == 0;
        return opened_;
    }
    SRes OpenDatabase() { return SzArEx_Open(&db_, &look_.vt, &kDecoderAlloc, &kDecoderAlloc); }
    UINT32 EntryCount() const { return db_.NumFiles; }
    bool IsDir(UINT32 index) const { return SzArEx_IsDir(&db_, index); }
    bool HasAttributes(UINT32 index) const { return SzBitWithVals_Check(&db_.Attribs, index); }
    UINT32 Attributes(UINT32 index) const { return db_.Attribs.Vals[index]; }

    std::wstring Name(UINT32 index) const {
        size_t length = SzArEx_GetFileNameUtf16(&db_, index, nullptr);
        std::vector<UInt16> name(length + 1, 0);
        SzArEx_GetFileNameUtf16(&db_, index, name.data());
        std::wstring text(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(length ? length - 1 : 0));
        for (wchar_t& c : text) if (c == L'/') c = L'\\';
        return text;
    }

    // Decodes an entry; the bytes stay in the solid-block cache until the next block.
    SRes Extract(UINT32 index, const Byte** data, size_t* size) {
        size_t offset = 0, processed = 0;
        SRes result = SzArEx_Extract(&db_, &look_.vt, index, &blockIndex_, &outBuffer_, &outBufferSize_, &offset,
                                     &processed, &kDecoderAlloc, &kDecoderAlloc);
        *data = outBuffer_ ? outBuffer_ + offset : nullptr;
        *size = processed;
        return result;
    }

private:
    CFileInStream file_;
    CLookToRead2 look_;
    std::vector<Byte> lookBuffer_;
    CSzArEx db_;
    bool opened_ = false;
    UInt32 blockIndex_ = kNoBlock;
    Byte* outBuffer_ = nullptr;
    size_t outBufferSize_ = 0;
};

std::wstring JoinPath(const wchar_t* folder, const std::wstring& name) {
    wchar_t joined[MAX_PATH] = {};
    if (!PathCombineW(joined, folder, name.c_str())) return std::wstring();
    return joined;
}

// One file entry: its folder made, its bytes decoded and written, its attributes set.
SRes UnpackFile(ArchiveReader& archive, UINT32 index, const std::wstring& name, const wchar_t* destFolder) {
    std::wstring fullPath = IsSafeArchiveEntryName(name) ? JoinPath(destFolder, name) : std::wstring();
    if (fullPath.empty()) {
        // A name that leaves the destination folder, or one too long for it, is not written.
        WriteLog(3, L"fssNewFile.good() Error, szFileAbsFullName = %s", name.c_str());
        return kUnzipWriteFailed;
    }
    wchar_t folder[MAX_PATH] = {};
    lstrcpynW(folder, fullPath.c_str(), MAX_PATH);
    PathRemoveFileSpecW(folder);
    CreateFolderPath(folder);
    WriteLog(3, L"%s %s", fullPath.c_str(), folder);

    const Byte* data = nullptr;
    size_t size = 0;
    SRes result = archive.Extract(index, &data, &size);
    if (result != SZ_OK) {
        WriteLog(3, L"SzArEx_Extract Error, res = %d", result);
        return result;
    }

    {
        ClearAttributesForRewrite(fullPath.c_str());
        std::ofstream out(std::filesystem::path(fullPath), std::ios::binary | std::ios::out | std::ios::trunc);
        if (!out.good()) {
            WriteLog(3, L"fssNewFile.good() Error, szFileAbsFullName = %s", fullPath.c_str());
            return kUnzipWriteFailed;
        }
        if (size) out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        out.close();
        if (!out.good()) return kUnzipWriteFailed;
    }
    if (archive.HasAttributes(index)) SetFileAttributesW(fullPath.c_str(), WindowsAttributesOf(archive.Attributes(index)));
    return SZ_OK;
}

}  // namespace

bool IsSafeArchiveEntryName(const std::wstring& name) {
    if (name.empty() || name[0] == L'\\' || name.find(L':') != std::wstring::npos) return false;
    size_t start = 0;
    for (;;) {
        size_t end = name.find(L'\\', start);
        std::wstring part = name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        // Windows ignores trailing dots and blanks, so ".. " and "..." also climb.
        size_t last = part.find_last_not_of(L". ");
        if (!part.empty() && last == std::wstring::npos && part.size() >= 2) return false;
        if (end == std::wstring::npos) return true;
        start = end + 1;
    }
}

DWORD WindowsAttributesOf(UINT32 storedAttributes) {
    if (storedAttributes & kUnixExtensionFlag) return storedAttributes & (kUnixExtensionFlag - 1);
    return storedAttributes;
}

UINT32 GetUnzipEntryCount() {
    return g_entryCount;
}

int UnzipProgressPercent(UINT32 entryIndex, UINT32 entryCount) {
    if (entryCount == 0) return 0;
    UINT32 share = (entryIndex * 100) / entryCount;
    return static_cast<int>(share * 0.9);
}

void WindowedUnzipProgress(void*, const UINT32* entryIndex) {
    if (!entryIndex) return;
    int percent = UnzipProgressPercent(*entryIndex, g_entryCount);
    if (percent > 10) PostInstallProgress(percent);
}

bool Unzip7z(const wchar_t* archivePath, const wchar_t* destFolder, const UnzipProgressHandler* handler) {
    if (!archivePath || !destFolder || !PathFileExistsW(archivePath) || !PathFileExistsW(destFolder)) return false;

    ArchiveReader archive;
    if (!archive.OpenFile(archivePath)) {
        WriteLog(3, L"InFile_OpenW fail szZipFile=%s", archivePath);
        return false;
    }
    CrcGenerateTable();
    if (archive.OpenDatabase() != SZ_OK) return false;

    g_entryCount = archive.EntryCount();
    SRes result = SZ_OK;
    for (UINT32 index = 0; index < archive.EntryCount(); ++index) {
        if (handler && handler->callback) handler->callback(handler->user, &index);
        std::wstring name = archive.Name(index);
        if (archive.IsDir(index)) {
            std::wstring folder = IsSafeArchiveEntryName(name) ? JoinPath(destFolder, name) : std::wstring();
            if (folder.empty()) {
                WriteLog(3, L"fssNewFile.good() Error, szFileAbsFullName = %s", name.c_str());
                result = kUnzipWriteFailed;
                break;
            }
            CreateFolderPath(folder.c_str());
            continue;
        }
        result = UnpackFile(archive, index, name, destFolder);
        if (result != SZ_OK) break;
    }
    return result == SZ_OK;
}

bool ExtractResourceToFile(const wchar_t* path, HMODULE module, UINT resourceId, const wchar_t* resourceType) {
    HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(resourceId), resourceType);
    if (!resource) return false;
    DWORD size = SizeofResource(module, resource);
    HGLOBAL loaded = size ? LoadResource(module, resource) : nullptr;
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    if (!bytes) return false;

    UniqueHandle file(CreateFileForWrite(path, GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL));
    if (!file) return false;
    DWORD written = 0;
    WriteFile(file.Get(), bytes, size, &written, nullptr);  // a short write shows up as a decoder error
    return true;
}

HANDLE CreateFileForWrite(const wchar_t* path, DWORD access, DWORD sharing, DWORD disposition, DWORD attributes) {
    HANDLE file = CreateFileW(path, access, sharing, nullptr, disposition, attributes, nullptr);
    bool opensExistingReadOnly = disposition == OPEN_EXISTING && !(access & (FILE_WRITE_DATA | GENERIC_WRITE));
    if (file == INVALID_HANDLE_VALUE && GetLastError() == ERROR_PATH_NOT_FOUND && !opensExistingReadOnly) {
        std::wstring parent(path);
        size_t slash = parent.find_last_of(L'\\');
        if (slash != std::wstring::npos) {
            parent.resize(slash);
            CreateFolderPath(parent.c_str());
            file = CreateFileW(path, access, sharing, nullptr, disposition, attributes, nullptr);
        }
    }
    return file;
}

void CreateFolderPath(const wchar_t* path) {
    if (!path || PathIsDirectoryW(path)) return;
    wchar_t copy[MAX_PATH] = {};
    lstrcpynW(copy, path, MAX_PATH);
    wchar_t* slash = wcschr(copy, L'\\');
    if (!slash) return;
    for (slash = wcschr(slash + 1, L'\\'); slash; slash = wcschr(slash + 1, L'\\')) {
        *slash = L'\0';
        if (!PathIsDirectoryW(copy)) CreateDirectoryW(copy, nullptr);
        *slash = L'\\';
    }
    if (!PathIsDirectoryW(copy)) CreateDirectoryW(copy, nullptr);
}
