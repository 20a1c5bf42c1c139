#include "reporting/sha1.h"

#include <cstring>

namespace {

uint32_t RotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

uint32_t ReadBigEndian32(const uint8_t* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}

}  // namespace

CSha1::CSha1() {
    Reset();
}

void CSha1::Reset() {
    state_[0] = 0x67452301;
    state_[1] = 0xEFCDAB89;
    state_[2] = 0x98BADCFE;
    state_[3] = 0x10325476;
    state_[4] = 0xC3D2E1F0;
    blockUsed_ = 0;
    messageBytes_ = 0;
}

void CSha1::Update(const void* data, size_t length) {
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    messageBytes_ += length;
    while (length > 0) {
        size_t take = sizeof(block_) - blockUsed_;
        if (take > length) take = length;
        memcpy(block_ + blockUsed_, bytes, take);
        blockUsed_ += take;
        bytes += take;
        length -= take;
        if (blockUsed_ == sizeof(block_)) {
            Compress(block_);
            blockUsed_ = 0;
        }
    }
}

Sha1Digest CSha1::Finish() {
    // A single 1 bit, zeros up to 56 bytes into the last block, then the
    // message length in bits as a 64-bit big-endian number.
    const uint64_t messageBits = messageBytes_ * 8;
    block_[blockUsed_++] = 0x80;
    if (blockUsed_ > 56) {
        memset(block_ + blockUsed_, 0, sizeof(block_) - blockUsed_);
        Compress(block_);
        blockUsed_ = 0;
    }
    memset(block_ + blockUsed_, 0, 56 - blockUsed_);
    for (int i = 0; i < 8; ++i) block_[56 + i] = static_cast<uint8_t>(messageBits >> (56 - 8 * i));
    Compress(block_);

    Sha1Digest digest;
    for (int word = 0; word < 5; ++word)
        for (int i = 0; i < 4; ++i) digest[word * 4 + i] = static_cast<uint8_t>(state_[word] >> (24 - 8 * i));
    Reset();
    return digest;
}

void CSha1::Compress(const uint8_t* block) {
    uint32_t schedule[80];
    for (int t = 0; t < 16; ++t) schedule[t] = ReadBigEndian32(block + 4 * t);
    for (int t = 16; t < 80; ++t)
        schedule[t] = RotateLeft(schedule[t - 3] ^ schedule[t - 8] ^ schedule[t - 14] ^ schedule[t - 16], 1);

    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        uint32_t next = RotateLeft(a, 5) + f + e + k + schedule[t];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

Sha1Digest ComputeSha1(const void* data, size_t length) {
    CSha1 sha1;
    sha1.Update(data, length);
    return sha1.Finish();
}
