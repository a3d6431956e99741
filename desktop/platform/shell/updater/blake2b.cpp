#include "platform/shell/updater/blake2b.hpp"

#include <sodium.h>

#include <cstdlib>

namespace pb::shell::updater {
namespace {

crypto_generichash_state* state_of(unsigned char* storage) {
    return reinterpret_cast<crypto_generichash_state*>(storage);
}

}  // namespace

Blake2b512::Blake2b512() {
    static_assert(sizeof(crypto_generichash_state) <= sizeof m_state);
    static_assert(alignof(crypto_generichash_state) <= 64);
    // Thread-safe and cheap once done; it only fails without an entropy
    // source, which hashing does not need.
    if (sodium_init() < 0) {
    }
    // Only an out-of-range length fails.
    if (crypto_generichash_init(state_of(m_state), nullptr, 0, kDigestBytes) != 0) std::abort();
}

void Blake2b512::update(std::span<const std::uint8_t> bytes) {
    crypto_generichash_update(state_of(m_state), bytes.data(), bytes.size());
}

Blake2b512::Digest Blake2b512::finish() {
    Digest out;
    crypto_generichash_final(state_of(m_state), out.data(), out.size());
    return out;
}

Blake2b512::Digest Blake2b512::hash(std::span<const std::uint8_t> bytes) {
    Blake2b512 h;
    h.update(bytes);
    return h.finish();
}

}  // namespace pb::shell::updater
