#include "block_decoder.h"

#include <cstring>

#include "window_pipe.h"

extern "C" {
#include <lzma-sdk/7zCrc.h>
#include <lzma-sdk/Bra.h>
#include <lzma-sdk/Lzma2Dec.h>
}

namespace {

constexpr UInt32 kMethodLzma2 = 0x21;
constexpr UInt32 kMethodBranchX86 = 0x3030103;
// The x86 converter looks up to 4 bytes ahead of the instruction it converts.
constexpr size_t kFilterLookAhead = 4;
constexpr UInt64 kSmallestWindow = 1 << 12;

// A buffer from the decoder's allocator, freed on every path.
class DecoderBuffer {
public:
    explicit DecoderBuffer(size_t size)
        : data_(size ? static_cast<Byte*>(ISzAlloc_Alloc(&kDecoderAlloc, size)) : nullptr) {}
    ~DecoderBuffer() { ISzAlloc_Free(&kDecoderAlloc, data_); }
    DecoderBuffer(const DecoderBuffer&) = delete;
    DecoderBuffer& operator=(const DecoderBuffer&) = delete;
    Byte* Get() const { return data_; }

private:
    Byte* data_;
};

// Where a block's packed bytes lie and how they were packed.
struct BlockLayout {
    UInt64 packPosition = 0;
    UInt64 packSize = 0;
    UInt64 unpackSize = 0;
    bool streamable = false;  // LZMA2, alone or followed by the x86 converter
    bool branchX86 = false;
    Byte lzma2Property = 0;
};

bool IsPlainLzma2(const CSzFolder& folder) {
    const CSzCoderInfo& coder = folder.Coders[0];
    return coder.MethodID == kMethodLzma2 && coder.NumStreams == 1 && coder.PropsSize == 1 &&
           folder.NumPackStreams == 1 && folder.PackStreams[0] == 0;
}

bool IsBranchX86AfterFirstCoder(const CSzFolder& folder) {
    const CSzCoderInfo& coder = folder.Coders[1];
    return coder.MethodID == kMethodBranchX86 && coder.NumStreams == 1 && coder.PropsSize == 0 &&
           folder.NumBonds == 1 && folder.Bonds[0].InIndex == 1 && folder.Bonds[0].OutIndex == 0;
}

SRes ReadLayout(const CSzArEx& db, UInt32 block, BlockLayout* layout) {
    const CSzAr& ar = db.db;
    const Byte* coders = ar.CodersData + ar.FoCodersOffsets[block];
    CSzData data{coders, ar.FoCodersOffsets[block + 1] - ar.FoCodersOffsets[block]};
    CSzFolder folder;
    SRes result = SzGetNextFolderItem(&folder, &data);
    if (result != SZ_OK) return result;
    if (data.Size != 0 || folder.UnpackStream != ar.FoToMainUnpackSizeIndex[block]) return SZ_ERROR_FAIL;

    UInt32 packStream = ar.FoStartPackStreamIndex[block];
    layout->packPosition = db.dataPos + ar.PackPositions[packStream];
    layout->packSize = ar.PackPositions[packStream + 1] - ar.PackPositions[packStream];
    layout->unpackSize = SzAr_GetFolderUnpackSize(&ar, block);
    if (folder.NumCoders == 1) {
        layout->streamable = IsPlainLzma2(folder) && folder.NumBonds == 0;
    } else if (folder.NumCoders == 2) {
        layout->streamable = IsPlainLzma2(folder) && IsBranchX86AfterFirstCoder(folder);
        layout->branchX86 = layout->streamable;
    }
    if (layout->streamable) layout->lzma2Property = coders[folder.Coders[0].PropsOffset];
    return SZ_OK;
}

// The window: the dictionary, or the block when it is smaller, since no match
// reaches back before the start of the block.
UInt64 WindowSize(const BlockLayout& layout) {
    Byte property = layout.lzma2Property;
    UInt64 dictionary = property >= 40 ? 0xFFFFFFFF : static_cast<UInt64>(2 | (property & 1)) << (property / 2 + 11);
    UInt64 needed = layout.unpackSize > kSmallestWindow ? layout.unpackSize : kSmallestWindow;
    return dictionary < needed ? dictionary : needed;
}

// The block's checksum, counted over the bytes on their way to the sink.
class ChecksumSink : public IBlockSink {
public:
    ChecksumSink(IBlockSink& next, bool enabled) : next_(next), enabled_(enabled) {}
    SRes Write(const Byte* data, size_t size) override {
        if (enabled_) crc_ = CrcUpdate(crc_, data, size);
        return next_.Write(data, size);
    }
    UInt32 Digest() const { return CRC_GET_DIGEST(crc_); }

private:
    IBlockSink& next_;
    bool enabled_;
    UInt32 crc_ = CRC_INIT_VAL;
};

// The x86 branch converter on a stream: converts what it can of the bytes it
// holds, passes them on and keeps the last few, which may start an
// instruction, for the next piece. The bytes left at the end pass unconverted,
// as they do when the converter runs over a whole block.
class BranchX86Sink : public IBlockSink {
public:
    // buffer: kFilterBufferSize bytes.
    BranchX86Sink(IBlockSink& next, Byte* buffer) : next_(next), buffer_(buffer) {}

    SRes Write(const Byte* data, size_t size) override {
        while (size > 0) {
            size_t take = kFilterBufferSize - held_;
            if (take > size) take = size;
            memcpy(buffer_ + held_, data, take);
            held_ += take;
            data += take;
            size -= take;
            if (held_ <= kFilterLookAhead) continue;
            Byte* end = z7_BranchConvSt_X86_Dec(buffer_, held_, position_, &state_);
            size_t converted = static_cast<size_t>(end - buffer_);
            position_ += static_cast<UInt32>(converted);
            SRes result = converted ? next_.Write(buffer_, converted) : SZ_OK;
            if (result != SZ_OK) return result;
            held_ -= converted;
            memmove(buffer_, buffer_ + converted, held_);
        }
        return SZ_OK;
    }

    SRes Flush() {
        SRes result = held_ ? next_.Write(buffer_, held_) : SZ_OK;
        held_ = 0;
        return result;
    }

private:
    IBlockSink& next_;
    Byte* buffer_;
    size_t held_ = 0;
    UInt32 position_ = 0;
    UInt32 state_ = Z7_BRANCH_CONV_ST_X86_STATE_INIT_VAL;
};

class Lzma2Probabilities {
public:
    explicit Lzma2Probabilities(CLzma2Dec* decoder) : decoder_(decoder) {}
    ~Lzma2Probabilities() { Lzma2Dec_FreeProbs(decoder_, &kDecoderAlloc); }
    Lzma2Probabilities(const Lzma2Probabilities&) = delete;
    Lzma2Probabilities& operator=(const Lzma2Probabilities&) = delete;

private:
    CLzma2Dec* decoder_;
};

// LZMA2 through the window: each decoding step fills the window up to its end
// (or the block's), or as far as the pipe has room, the new bytes go to the
// pipe, and the window starts over from its beginning when full.
SRes DecodeLzma2(const BlockLayout& layout, ILookInStreamPtr input, Byte* dictionary, size_t window,
                 WindowPipe& pipe) {
    CLzma2Dec decoder;
    Lzma2Dec_CONSTRUCT(&decoder)
    SRes result = Lzma2Dec_AllocateProbs(&decoder, layout.lzma2Property, &kDecoderAlloc);
    if (result != SZ_OK) return result;
    Lzma2Probabilities probabilities(&decoder);
    decoder.decoder.dic = dictionary;
    decoder.decoder.dicBufSize = window;
    Lzma2Dec_Init(&decoder);

    result = LookInStream_SeekTo(input, layout.packPosition);
    if (result != SZ_OK) return result;
    UInt64 packedLeft = layout.packSize;
    UInt64 unpackedLeft = layout.unpackSize;
    for (;;) {
        if (decoder.decoder.dicPos == window) decoder.decoder.dicPos = 0;
        SizeT start = decoder.decoder.dicPos;
        SizeT room = pipe.WaitForRoom(start);
        if (room == 0) return SZ_ERROR_PROGRESS;  // the writer has failed; its result counts
        bool lastStep = unpackedLeft <= room;
        SizeT limit = start + (lastStep ? static_cast<SizeT>(unpackedLeft) : room);

        const void* packed = nullptr;
        size_t available = packedLeft < kBlockInputBufferSize ? static_cast<size_t>(packedLeft) : kBlockInputBufferSize;
        result = ILookInStream_Look(input, &packed, &available);
        if (result != SZ_OK) return result;
        SizeT used = available;
        ELzmaStatus status;
        result = Lzma2Dec_DecodeToDic(&decoder, limit, static_cast<const Byte*>(packed), &used,
                                      lastStep ? LZMA_FINISH_END : LZMA_FINISH_ANY, &status);
        if (result != SZ_OK) return result;
        packedLeft -= used;
        SizeT produced = decoder.decoder.dicPos - start;
        unpackedLeft -= produced;
        if (produced) {
            result = pipe.Deliver(dictionary + start, produced);
            if (result != SZ_OK) return result;
        }
        result = ILookInStream_Skip(input, used);
        if (result != SZ_OK) return result;
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            return unpackedLeft == 0 && packedLeft == 0 ? SZ_OK : SZ_ERROR_DATA;
        }
        if (used == 0 && produced == 0) return SZ_ERROR_DATA;
    }
}

// The block's bytes go to the sink through a pipe that is offered, while the
// block is decoded, to threads that have no block left to decode. A writer
// takes every byte decoded before the decoder stopped, so a damaged block
// leaves the same files whichever thread wrote them.
SRes StreamLzma2(const BlockLayout& layout, ILookInStreamPtr input, Byte* dictionary, size_t window,
                 IBlockSink& sink, IWriterOffers* offers) {
    WindowPipe pipe(sink, dictionary, window);
    if (offers) offers->Offer(&pipe);
    SRes decoded = DecodeLzma2(layout, input, dictionary, window, pipe);
    if (offers) offers->Withdraw(&pipe);
    SRes written = pipe.Finish();
    return written != SZ_OK ? written : decoded;
}

// Any other chain of methods: the SDK decodes the whole block (checking its
// checksum) into one buffer.
SRes DecodeWholeBlock(const CSzArEx& db, UInt32 block, const BlockLayout& layout, ILookInStreamPtr input,
                      IBlockSink& sink) {
    size_t size = static_cast<size_t>(layout.unpackSize);
    if (size != layout.unpackSize) return SZ_ERROR_MEM;
    DecoderBuffer buffer(size);
    if (size && !buffer.Get()) return SZ_ERROR_MEM;
    SRes result = SzAr_DecodeFolder(&db.db, block, input, db.dataPos, buffer.Get(), size, &kDecoderAlloc);
    if (result != SZ_OK) return result;
    return size ? sink.Write(buffer.Get(), size) : SZ_OK;
}

}  // namespace

DecoderWorkspace::~DecoderWorkspace() {
    ISzAlloc_Free(&kDecoderAlloc, window_);
    ISzAlloc_Free(&kDecoderAlloc, filterBuffer_);
}

Byte* DecoderWorkspace::Window(size_t size) {
    if (windowSize_ < size) {
        ISzAlloc_Free(&kDecoderAlloc, window_);
        window_ = static_cast<Byte*>(ISzAlloc_Alloc(&kDecoderAlloc, size));
        windowSize_ = window_ ? size : 0;
    }
    return window_;
}

Byte* DecoderWorkspace::FilterBuffer() {
    if (!filterBuffer_) filterBuffer_ = static_cast<Byte*>(ISzAlloc_Alloc(&kDecoderAlloc, kFilterBufferSize));
    return filterBuffer_;
}

UInt64 BlockDecodeMemory(const CSzArEx& db, UInt32 block) {
    BlockLayout layout;
    if (ReadLayout(db, block, &layout) != SZ_OK) return 0;
    if (!layout.streamable) return layout.unpackSize;
    return WindowSize(layout) + (layout.branchX86 ? kFilterBufferSize : 0) + kBlockInputBufferSize;
}

SRes DecodeBlock(const CSzArEx& db, UInt32 block, ILookInStreamPtr input, DecoderWorkspace& workspace,
                 IBlockSink& sink, IWriterOffers* offers) {
    BlockLayout layout;
    SRes result = ReadLayout(db, block, &layout);
    if (result != SZ_OK) return result;
    if (!layout.streamable) return DecodeWholeBlock(db, block, layout, input, sink);

    UInt64 windowSize = WindowSize(layout);
    size_t window = static_cast<size_t>(windowSize);
    Byte* dictionary = window == windowSize ? workspace.Window(window) : nullptr;
    if (!dictionary) return SZ_ERROR_MEM;
    bool hasChecksum = SzBitWithVals_Check(&db.db.FolderCRCs, block);
    ChecksumSink checksum(sink, hasChecksum);
    if (layout.branchX86) {
        Byte* filterBuffer = workspace.FilterBuffer();
        if (!filterBuffer) return SZ_ERROR_MEM;
        BranchX86Sink filter(checksum, filterBuffer);
        result = StreamLzma2(layout, input, dictionary, window, filter, offers);
        if (result == SZ_OK) result = filter.Flush();
    } else {
        result = StreamLzma2(layout, input, dictionary, window, checksum, offers);
    }
    if (result == SZ_OK && hasChecksum && checksum.Digest() != db.db.FolderCRCs.Vals[block]) result = SZ_ERROR_CRC;
    return result;
}
