#include "platform/shell/updater/blake2b.hpp"

#include <bit>
#include <cstring>

namespace pb::shell::updater {
namespace {

using u64 = std::uint64_t;

constexpr std::array<u64, 8> kIv = {0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b,
                                    0xa54ff53a5f1d36f1, 0x510e527fade682d1, 0x9b05688c2b3e6c1f,
                                    0x1f83d9abfb41bd6b, 0x5be0cd19137e2179};

// The message word order of each round; rounds 10 and 11 repeat 0 and 1.
constexpr std::uint8_t kSigma[12][16] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
    {11, 8, 12, 0, 5, 2, 15, 13, 10, 14, 3, 6, 7, 1, 9, 4},
    {7, 9, 3, 1, 13, 12, 11, 14, 2, 6, 5, 10, 4, 0, 15, 8},
    {9, 0, 5, 7, 2, 4, 10, 15, 14, 1, 11, 12, 6, 8, 3, 13},
    {2, 12, 6, 10, 0, 11, 8, 3, 4, 13, 7, 5, 15, 14, 1, 9},
    {12, 5, 1, 15, 14, 13, 4, 10, 0, 7, 6, 3, 9, 2, 8, 11},
    {13, 11, 7, 14, 12, 1, 3, 9, 5, 0, 15, 4, 8, 6, 2, 10},
    {6, 15, 14, 9, 11, 3, 0, 8, 12, 2, 13, 7, 1, 4, 10, 5},
    {10, 2, 8, 4, 7, 6, 1, 5, 15, 11, 9, 14, 3, 12, 13, 0},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {14, 10, 4, 8, 9, 15, 13, 6, 1, 12, 0, 2, 11, 7, 5, 3},
};

// The words are little-endian. A plain load where the host is: GCC turns the
// portable byte loop into a long vector shuffle instead.
inline u64 load64(const std::uint8_t* p) {
    u64 w = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&w, p, sizeof w);
    } else {
        for (int i = 7; i >= 0; --i) w = (w << 8) | p[i];
    }
    return w;
}

inline void g(u64& a, u64& b, u64& c, u64& d, u64 x, u64 y) {
    a = a + b + x;
    d = std::rotr(d ^ a, 32);
    c = c + d;
    b = std::rotr(b ^ c, 24);
    a = a + b + y;
    d = std::rotr(d ^ a, 16);
    c = c + d;
    b = std::rotr(b ^ c, 63);
}

// One round with its word order known at compile time, so that the rounds
// unroll into straight code over registers.
template <int R>
inline void round(u64 (&v)[16], const u64 (&m)[16]) {
    constexpr const std::uint8_t* s = kSigma[R];
    g(v[0], v[4], v[8], v[12], m[s[0]], m[s[1]]);
    g(v[1], v[5], v[9], v[13], m[s[2]], m[s[3]]);
    g(v[2], v[6], v[10], v[14], m[s[4]], m[s[5]]);
    g(v[3], v[7], v[11], v[15], m[s[6]], m[s[7]]);
    g(v[0], v[5], v[10], v[15], m[s[8]], m[s[9]]);
    g(v[1], v[6], v[11], v[12], m[s[10]], m[s[11]]);
    g(v[2], v[7], v[8], v[13], m[s[12]], m[s[13]]);
    g(v[3], v[4], v[9], v[14], m[s[14]], m[s[15]]);
}

}  // namespace

Blake2b512::Blake2b512() : m_h(kIv) {
    // Parameter block: digest length 64, no key, fanout 1, depth 1.
    m_h[0] ^= 0x01010000 ^ kDigestBytes;
}

void Blake2b512::compress(const std::uint8_t* block, u64 last_block_flag) {
    u64 m[16];
    for (int i = 0; i < 16; ++i) m[i] = load64(block + 8 * i);
    u64 v[16];
    for (int i = 0; i < 8; ++i) {
        v[i] = m_h[static_cast<std::size_t>(i)];
        v[i + 8] = kIv[static_cast<std::size_t>(i)];
    }
    v[12] ^= m_count_low;
    v[13] ^= m_count_high;
    v[14] ^= last_block_flag;
    round<0>(v, m);
    round<1>(v, m);
    round<2>(v, m);
    round<3>(v, m);
    round<4>(v, m);
    round<5>(v, m);
    round<6>(v, m);
    round<7>(v, m);
    round<8>(v, m);
    round<9>(v, m);
    round<10>(v, m);
    round<11>(v, m);
    for (int i = 0; i < 8; ++i) m_h[static_cast<std::size_t>(i)] ^= v[i] ^ v[i + 8];
}

void Blake2b512::update(std::span<const std::uint8_t> bytes) {
    const auto count = [this](std::size_t n) {
        m_count_low += n;
        if (m_count_low < n) ++m_count_high;
    };
    if (bytes.size() <= kBlockBytes - m_buffered) {
        if (!bytes.empty()) std::memcpy(m_buffer.data() + m_buffered, bytes.data(), bytes.size());
        m_buffered += bytes.size();
        return;
    }
    // More bytes follow whatever is buffered, so a buffered block is not the last.
    if (m_buffered > 0) {
        const std::size_t fill = kBlockBytes - m_buffered;
        std::memcpy(m_buffer.data() + m_buffered, bytes.data(), fill);
        bytes = bytes.subspan(fill);
        count(kBlockBytes);
        compress(m_buffer.data(), 0);
        m_buffered = 0;
    }
    // Straight from the caller's bytes, keeping back the last block (full or not).
    while (bytes.size() > kBlockBytes) {
        count(kBlockBytes);
        compress(bytes.data(), 0);
        bytes = bytes.subspan(kBlockBytes);
    }
    std::memcpy(m_buffer.data(), bytes.data(), bytes.size());
    m_buffered = bytes.size();
}

Blake2b512::Digest Blake2b512::finish() {
    m_count_low += m_buffered;
    if (m_count_low < m_buffered) ++m_count_high;
    std::memset(m_buffer.data() + m_buffered, 0, kBlockBytes - m_buffered);
    compress(m_buffer.data(), ~u64{0});
    Digest out;
    for (std::size_t i = 0; i < m_h.size(); ++i) {
        for (std::size_t b = 0; b < 8; ++b) out[8 * i + b] = static_cast<std::uint8_t>(m_h[i] >> (8 * b));
    }
    return out;
}

Blake2b512::Digest Blake2b512::hash(std::span<const std::uint8_t> bytes) {
    Blake2b512 h;
    h.update(bytes);
    return h.finish();
}

}  // namespace pb::shell::updater
