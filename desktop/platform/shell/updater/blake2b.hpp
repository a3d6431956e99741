#pragma once
// BLAKE2b-512 without a key (RFC 7693), the hash a prehashed minisign
// signature signs. Hashing the package is nearly all of verifying it, and
// libsodium's vectorised BLAKE2b, bound by the latency of its vector steps,
// took 1.5-1.9 times as long as this plain 64-bit one on the benchmark
// machine (bench/updater); it also copies every block into its buffer.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pb::shell::updater {

class Blake2b512 {
public:
    static constexpr std::size_t kDigestBytes = 64;
    static constexpr std::size_t kBlockBytes = 128;
    using Digest = std::array<std::uint8_t, kDigestBytes>;

    Blake2b512();

    void update(std::span<const std::uint8_t> bytes);
    // The digest of everything given to update(); call once.
    Digest finish();

    static Digest hash(std::span<const std::uint8_t> bytes);

private:
    void compress(const std::uint8_t* block, std::uint64_t last_block_flag);

    std::array<std::uint64_t, 8> m_h{};
    std::uint64_t m_count_low = 0;  // bytes compressed, a 128-bit counter
    std::uint64_t m_count_high = 0;
    // The last block is compressed with the final flag, so a full block
    // waits here until more bytes show it was not the last.
    std::array<std::uint8_t, kBlockBytes> m_buffer{};
    std::size_t m_buffered = 0;
};

}  // namespace pb::shell::updater
