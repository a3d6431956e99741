#pragma once
// minisign public keys and signatures, verified with libsodium's Ed25519;
// the prehashed form's BLAKE2b is blake2b.hpp's.
//
// Both are handled in the form the updater settings and the release manifest
// carry them: the Base64 text of the whole key or signature file.
//   key file:       "untrusted comment: ...\n" + Base64("Ed" | key id[8] | Ed25519 key[32])
//   signature file: "untrusted comment: ...\n" + Base64(alg[2] | key id[8] | sig[64]) + "\n"
//                   "trusted comment: <text>\n" + Base64(global sig[64])
// alg "ED" signs the BLAKE2b-512 hash of the file, the legacy "Ed" the file
// itself; the global signature covers sig followed by <text>.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/result.hpp"

namespace pb::shell::updater {

struct MinisignPublicKey {
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 32> key{};

    // From the key file's text.
    static Result<MinisignPublicKey> parse(std::string_view file_text);
    // From the Base64 of the key file (the updater settings' form).
    static Result<MinisignPublicKey> from_base64(std::string_view base64);
};

struct MinisignSignature {
    enum class Algorithm { Legacy, Prehashed };  // "Ed", "ED"

    Algorithm algorithm = Algorithm::Prehashed;
    std::array<std::uint8_t, 8> key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // without "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};

    static Result<MinisignSignature> parse(std::string_view file_text);
    static Result<MinisignSignature> from_base64(std::string_view base64);
};

// Checks the key id, the signature over `data` and the global signature.
// Errors: the key mismatch and "The signature verification failed".
Status verify(const MinisignPublicKey& key, const MinisignSignature& signature,
              std::span<const std::uint8_t> data);

// The same check over data that arrives in pieces. A prehashed signature
// hashes each piece as it comes; the legacy one signs the whole message, so
// its pieces are kept, up to kMaxLegacyMessageBytes.
class StreamingVerifier {
public:
    static constexpr std::size_t kMaxLegacyMessageBytes = std::size_t(256) << 20;

    StreamingVerifier(MinisignPublicKey key, MinisignSignature signature);
    ~StreamingVerifier();
    StreamingVerifier(const StreamingVerifier&) = delete;
    StreamingVerifier& operator=(const StreamingVerifier&) = delete;

    void update(std::span<const std::uint8_t> piece);
    // The verdict of verify() over all the pieces; call once.
    Status finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// verify() over the file at `path`, read in large chunks.
Status verify_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                   const std::filesystem::path& path);

// Decodes both Base64 forms and verifies; a malformed key or signature fails
// with the parser's message.
Status verify_base64(std::string_view public_key_base64, std::string_view signature_base64,
                     std::span<const std::uint8_t> data);

// Helpers shared with the tests' signer: Base64 without line breaks
// (standard alphabet, padded) and strict decoding of it.
std::string base64_encode(std::span<const std::uint8_t> bytes);
Result<std::string> base64_decode(std::string_view text);

}  // namespace pb::shell::updater
