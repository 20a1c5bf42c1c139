// SHA-1 against the FIPS 180 example messages, messages whose lengths sit at
// the padding boundaries (digests from an independent implementation), and
// messages fed in pieces.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "reporting/report_transport.h"
#include "reporting/sha1.h"

namespace {

std::string HexDigest(const Sha1Digest& digest) {
    return ToLowerHex(digest.data(), digest.size());
}

std::string HexDigestOf(const std::string& message) {
    return HexDigest(ComputeSha1(message.data(), message.size()));
}

struct Vector {
    const char* name;
    std::string message;
    const char* digest;
};

}  // namespace

TEST(Sha1Test, KnownDigests) {
    const Vector vectors[] = {
        {"empty", "", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {"448 bits", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
        {"896 bits",
         "abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopq"
         "rstu",
         "a49b2446a02c645bf419f995b67091253a04a259"},
        {"one million a", std::string(1000000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
        // The length field fits behind the last byte up to 55 bytes; from 56
        // on it needs one more block.
        {"55 a", std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {"56 a", std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {"57 a", std::string(57, 'a'), "f08f24908d682555111be7ff6f004e78283d989a"},
        {"63 a", std::string(63, 'a'), "03f09f5b158a7a8cdad920bddc29b81c18a551f5"},
        {"64 a", std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {"65 a", std::string(65, 'a'), "11655326c708d70319be2610e8a57d9a5b959d3b"},
        {"119 a", std::string(119, 'a'), "ee971065aaa017e0632a8ca6c77bb3bf8b1dfc56"},
        {"120 a", std::string(120, 'a'), "f34c1488385346a55709ba056ddd08280dd4c6d6"},
    };
    for (const Vector& vector : vectors) EXPECT_EQ(HexDigestOf(vector.message), vector.digest) << vector.name;
}

TEST(Sha1Test, PiecesGiveTheDigestOfTheWholeMessage) {
    // All 256 byte values, four times; pieces that end inside, at and across
    // block boundaries.
    std::string message;
    for (int round = 0; round < 4; ++round)
        for (int value = 0; value < 256; ++value) message += static_cast<char>(value);
    const size_t pieceSizes[] = {1, 63, 64, 65, 0, 7, 200, 1};

    CSha1 sha1;
    size_t offset = 0;
    for (size_t i = 0; offset < message.size(); ++i) {
        size_t take = std::min(pieceSizes[i % std::size(pieceSizes)], message.size() - offset);
        sha1.Update(message.data() + offset, take);
        offset += take;
    }
    EXPECT_EQ(HexDigest(sha1.Finish()), "5b00669c480d5cffbdfa8bdba99561160f2d1b77");
}

TEST(Sha1Test, FinishStartsANewMessage) {
    CSha1 sha1;
    sha1.Update("some earlier message", 20);
    sha1.Finish();
    sha1.Update("abc", 3);
    EXPECT_EQ(HexDigest(sha1.Finish()), "a9993e364706816aba3e25717850c26c9cd0d89d");
}
