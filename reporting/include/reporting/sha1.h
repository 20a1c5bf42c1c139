// SHA-1 message digest (FIPS 180-4), computed here for the signature of report
// requests. Feed the message in any number of pieces, then take the digest.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

using Sha1Digest = std::array<uint8_t, 20>;

class CSha1 {
public:
    CSha1();
    // Appends length bytes to the message.
    void Update(const void* data, size_t length);
    // Pads the message and returns its digest; the object then starts a new message.
    Sha1Digest Finish();

private:
    void Reset();
    void Compress(const uint8_t* block);

    uint32_t state_[5];
    uint8_t block_[64];
    size_t blockUsed_;
    uint64_t messageBytes_;
};

// The digest of one message given in one piece.
Sha1Digest ComputeSha1(const void* data, size_t length);
