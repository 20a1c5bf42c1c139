#include "skin_zip.h"

#include <minizip/unzip.h>

#include <cstring>
#include <memory>

#include "foundation/text.h"

namespace {

// Largest file taken out of a skin; anything bigger is not a skin file.
constexpr unsigned long long kMaxSkinFileBytes = 64ull * 1024 * 1024;

struct MemorySource {
    const unsigned char* data;
    unsigned long long size;
};

struct MemoryStream {
    const MemorySource* source;
    unsigned long long pos;
};

voidpf ZCALLBACK MemoryOpen(voidpf opaque, const void*, int) {
    return new MemoryStream{static_cast<const MemorySource*>(opaque), 0};
}

uLong ZCALLBACK MemoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* s = static_cast<MemoryStream*>(stream);
    unsigned long long left = s->pos < s->source->size ? s->source->size - s->pos : 0;
    uLong count = static_cast<uLong>(size < left ? size : left);
    std::memcpy(buffer, s->source->data + s->pos, count);
    s->pos += count;
    return count;
}

uLong ZCALLBACK MemoryWrite(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZCALLBACK MemoryTell(voidpf, voidpf stream) { return static_cast<MemoryStream*>(stream)->pos; }

long ZCALLBACK MemorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* s = static_cast<MemoryStream*>(stream);
    unsigned long long base = 0;
    switch (origin) {
        case ZLIB_FILEFUNC_SEEK_SET: base = 0; break;
        case ZLIB_FILEFUNC_SEEK_CUR: base = s->pos; break;
        case ZLIB_FILEFUNC_SEEK_END: base = s->source->size; break;
        default: return -1;
    }
    unsigned long long target = base + offset;
    if (target > s->source->size) return -1;
    s->pos = target;
    return 0;
}

int ZCALLBACK MemoryClose(voidpf, voidpf stream) {
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int ZCALLBACK MemoryError(voidpf, voidpf) { return 0; }

struct ZipCloser {
    void operator()(void* zip) const { unzClose(zip); }
};
using UniqueZip = std::unique_ptr<void, ZipCloser>;

}  // namespace

void SkinZip::Set(const void* data, unsigned int size) {
    data_ = static_cast<const unsigned char*>(data);
    size_ = size;
}

bool SkinZip::Read(const std::wstring& name, std::string& bytes) const {
    bytes.clear();
    if (!IsSet()) return false;
    MemorySource source{data_, size_};
    zlib_filefunc64_def functions = {MemoryOpen, MemoryRead, MemoryWrite, MemoryTell,
                                     MemorySeek, MemoryClose, MemoryError, &source};
    UniqueZip zip(unzOpen2_64("skin.zip", &functions));
    if (!zip) return false;
    // 2: names compared without regard to case, as Windows compares file names.
    if (unzLocateFile(zip.get(), WideToUtf8(name).c_str(), 2) != UNZ_OK) return false;
    unz_file_info64 info = {};
    if (unzGetCurrentFileInfo64(zip.get(), &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
    if (info.uncompressed_size > kMaxSkinFileBytes) return false;
    if (unzOpenCurrentFile(zip.get()) != UNZ_OK) return false;
    bytes.resize(static_cast<size_t>(info.uncompressed_size));
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        int got = unzReadCurrentFile(zip.get(), &bytes[done], static_cast<unsigned>(bytes.size() - done));
        if (got <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(got);
    }
    // Closing checks the CRC of a file read to its end.
    if (unzCloseCurrentFile(zip.get()) != UNZ_OK) ok = false;
    if (!ok) bytes.clear();
    return ok;
}
