#pragma once
// BLAKE2b-512 without a key (RFC 7693), the hash a prehashed minisign
// signature signs: libsodium's, as the minisign tool hashes. Hashing the
// package is nearly all of verifying it, and libsodium picks its vectorised
// code for the CPU at sodium_init, which the constructor makes sure of.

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
    // libsodium's crypto_generichash_state, kept here without its header.
    alignas(64) unsigned char m_state[384];
};

}  // namespace pb::shell::updater
