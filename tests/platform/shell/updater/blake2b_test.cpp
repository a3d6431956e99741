/*
 * Holds Blake2b512 to two fixed digests and to libsodium's output, both for a whole message in one
 * call and for messages fed in pieces. pattern() makes repeatable bytes, which go through the
 * class and through sodium_hash(), and the two digests must agree. Sizes and cuts crowd around
 * kBlockBytes, because BLAKE2b compresses the last block differently from the ones before it.
 */
#include "platform/shell/updater/blake2b.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>
#include <vector>

namespace pb::shell::updater {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::string hex(const Blake2b512::Digest& d) {
    std::string out;
    for (const std::uint8_t b : d) {
        // High nibble first, so 0xba is written "ba", as in the expected strings.
        out += "0123456789abcdef"[b >> 4];
        out += "0123456789abcdef"[b & 15];
    }
    return out;
}

// libsodium's BLAKE2b is the reference the signers use.
Blake2b512::Digest sodium_hash(std::span<const std::uint8_t> bytes) {
    // The output length is one of BLAKE2b's parameters, so d.size() must be the full digest: a
    // shorter output is no prefix of a longer one. A null key of length 0 selects the unkeyed
    // hash.
    Blake2b512::Digest d{};
    crypto_generichash(d.data(), d.size(), bytes.data(), bytes.size(), nullptr, 0);
    return d;
}

Bytes pattern(std::size_t size) {
    Bytes out(size);
    // Xorshift needs a nonzero state, as zero would only yield zeros. The fixed seed makes a
    // shorter pattern a prefix of a longer one.
    std::uint32_t x = 2463534242u;
    for (auto& b : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        b = static_cast<std::uint8_t>(x);
    }
    return out;
}

TEST(Blake2b512, KnownDigests) {
    // RFC 7693, appendix A, and the empty message.
    const std::string abc = "abc";
    EXPECT_EQ(hex(Blake2b512::hash({reinterpret_cast<const std::uint8_t*>(abc.data()), abc.size()})),
              "ba80a53f981c4d0d6a2797b69f12f6e94c212f14685ac4b74b12bb6fdbffa2d1"
              "7d87c5392aab792dc252d5de4533cc9518d38aa8dbf1925ab92386edd4009923");
    EXPECT_EQ(hex(Blake2b512::hash({})),
              "786a02f742015903c6c6fd852552d272912f4740e15847618a86e217f71f5419"
              "d25e1031afee585313896444934eb04b903a685b1448b755d56f701afe9be2ce");
}

// Sizes around the block boundaries, where the last block (full or not) must
// wait for the final flag.
TEST(Blake2b512, MatchesLibsodiumAtEverySizeAroundTheBlocks) {
    const Bytes data = pattern(4 * Blake2b512::kBlockBytes + 1);
    for (std::size_t size = 0; size <= data.size(); ++size) {
        SCOPED_TRACE(size);
        const std::span<const std::uint8_t> bytes(data.data(), size);
        EXPECT_EQ(Blake2b512::hash(bytes), sodium_hash(bytes));
    }
    // 1048576 bytes are 8192 whole blocks of 128, so 77 bytes are left for a partial last block.
    const Bytes large = pattern((std::size_t(1) << 20) + 77);
    EXPECT_EQ(Blake2b512::hash(large), sodium_hash(large));
}

// However the bytes are cut into pieces, the digest is that of the whole.
TEST(Blake2b512, PiecesGiveTheDigestOfTheWhole) {
    const Bytes data = pattern(1000);
    const Blake2b512::Digest whole = sodium_hash(data);
    const struct {
        const char* name;
        std::vector<std::size_t> cuts;  // piece sizes; the rest is the last piece
    } cases[] = {
        {"one block, then the rest", {128}},
        {"two blocks exactly, then the rest", {256}},
        {"a partial block filled to a whole one", {100, 28, 128}},
        {"a partial block filled past a whole one", {100, 300}},
        {"empty pieces between", {0, 128, 0, 0, 5, 0}},
        {"single bytes", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {"blocks minus one", {127, 127, 127, 127}},
        {"blocks plus one", {129, 129, 129}},
        {"all but the last byte", {999}},
        {"everything, then an empty piece", {1000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Blake2b512 h;
        std::size_t at = 0;
        for (const std::size_t n : c.cuts) {
            h.update({data.data() + at, n});
            at += n;
        }
        // The cuts must add up to at most 1000, or this subtraction wraps. Four pieces of 127
        // leave 492 bytes here; {1000} leaves none.
        h.update({data.data() + at, data.size() - at});
        EXPECT_EQ(h.finish(), whole);
    }
    // Every single cut of a message a few blocks long.
    const Bytes small = pattern(3 * Blake2b512::kBlockBytes);
    const Blake2b512::Digest small_whole = sodium_hash(small);
    // Cuts 0 and 384 make the first or the second piece empty.
    for (std::size_t cut = 0; cut <= small.size(); ++cut) {
        SCOPED_TRACE(cut);
        Blake2b512 h;
        h.update({small.data(), cut});
        h.update({small.data() + cut, small.size() - cut});
        EXPECT_EQ(h.finish(), small_whole);
    }
}

}  // namespace
}  // namespace pb::shell::updater
