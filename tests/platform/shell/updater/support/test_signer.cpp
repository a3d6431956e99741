/*
 * Makes minisign key and signature files with libsodium's Ed25519 keys. A signer holds a key id, a
 * public key and a secret key; the id goes into both kinds of file, so a reader can match a
 * signature to its key before checking it. The file methods build the text form, and their Base64
 * variants encode that whole text once more.
 */
#include "platform/shell/updater/support/test_signer.hpp"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/shell/updater/minisign.hpp"

namespace pb::test {
namespace {

std::string b64(std::span<const std::uint8_t> bytes) {
    return pb::shell::updater::base64_encode(bytes);
}

}  // namespace

// A view into the string, not a copy, so the string must outlive it.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::string to_base64(const std::string& text) {
    return b64(as_bytes(text));
}

TestSigner::TestSigner() {
    // sodium_init returns 1 when the library is already set up, so only a negative result is a
    // failure and many signers can be made.
    if (sodium_init() < 0) throw std::runtime_error("libsodium did not initialise");
    randombytes_buf(m_key_id.data(), m_key_id.size());
    crypto_sign_keypair(m_public.data(), m_secret.data());
}

TestSigner TestSigner::from_phrase(const std::string& phrase, const std::string& key_id) {
    // Checked before the copy below, which would otherwise run past the 8-byte array or leave part
    // of the random id in place.
    if (key_id.size() != 8) throw std::invalid_argument("a key id has 8 bytes");
    // The constructor initialises libsodium and draws a random key pair and id; the lines below
    // replace all three.
    TestSigner signer;
    std::array<std::uint8_t, 32> seed{};
    crypto_generichash(seed.data(), seed.size(), as_bytes(phrase).data(), phrase.size(), nullptr, 0);
    crypto_sign_seed_keypair(signer.m_public.data(), signer.m_secret.data(), seed.data());
    std::copy(key_id.begin(), key_id.end(), signer.m_key_id.begin());
    return signer;
}

TestSigner TestSigner::with_same_key_id() const {
    TestSigner other;
    // Only the id is copied. The key pair stays the new random one, so signatures of the two
    // signers name the same key but do not verify with each other's.
    other.m_key_id = m_key_id;
    return other;
}

std::string TestSigner::public_key_file() const {
    // The decoded line has 42 bytes: 2 for the algorithm, 8 for the key id, 32 for the key.
    std::vector<std::uint8_t> raw = {'E', 'd'};
    raw.insert(raw.end(), m_key_id.begin(), m_key_id.end());
    raw.insert(raw.end(), m_public.begin(), m_public.end());
    return "untrusted comment: minisign public key\n" + b64(raw) + "\n";
}

std::string TestSigner::public_key_base64() const {
    return to_base64(public_key_file());
}

std::string TestSigner::signature_file(std::span<const std::uint8_t> data, SigAlgorithm algorithm,
                                       const std::string& trusted_comment) const {
    std::array<std::uint8_t, 64> sig{};
    // The prehashed form signs the 64-byte BLAKE2b hash of the data, the legacy form the data
    // itself. The 'D' or 'd' written below must agree with this choice, as it tells the reader
    // which to check.
    if (algorithm == SigAlgorithm::Prehashed) {
        std::array<std::uint8_t, 64> hash{};
        crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
        crypto_sign_detached(sig.data(), nullptr, hash.data(), hash.size(), m_secret.data());
    } else {
        crypto_sign_detached(sig.data(), nullptr, data.data(), data.size(), m_secret.data());
    }
    std::vector<std::uint8_t> line = {
        'E', static_cast<std::uint8_t>(algorithm == SigAlgorithm::Prehashed ? 'D' : 'd')};
    line.insert(line.end(), m_key_id.begin(), m_key_id.end());
    line.insert(line.end(), sig.begin(), sig.end());

    // The second signature covers the 64 raw signature bytes and then the comment's text, without
    // the "trusted comment: " label. It ties the comment to this signature, so changing either one
    // breaks it.
    std::vector<std::uint8_t> global_message(sig.begin(), sig.end());
    global_message.insert(global_message.end(), trusted_comment.begin(), trusted_comment.end());
    std::array<std::uint8_t, 64> global{};
    crypto_sign_detached(global.data(), nullptr, global_message.data(), global_message.size(),
                         m_secret.data());

    return "untrusted comment: signature from the test signer\n" + b64(line) +
           "\ntrusted comment: " + trusted_comment + "\n" + b64(global) + "\n";
}

std::string TestSigner::signature_base64(std::span<const std::uint8_t> data, SigAlgorithm algorithm) const {
    return to_base64(signature_file(data, algorithm));
}

}  // namespace pb::test
