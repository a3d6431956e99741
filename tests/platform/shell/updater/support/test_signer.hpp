#pragma once
// A minisign signer on libsodium for tests: key pairs and signature files in
// both algorithms, in the Base64 forms the updater reads.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace pb::test {

enum class SigAlgorithm { Prehashed, Legacy };  // "ED", "Ed"

class TestSigner {
public:
    TestSigner();  // a fresh key pair with a random key id
    // The key pair made from the BLAKE2b-256 hash of `phrase`, with the key
    // id `key_id` (8 bytes): the same on every run, for a key a build takes.
    static TestSigner from_phrase(const std::string& phrase, const std::string& key_id);
    // The same key id with another key: a mismatch only the check can find.
    TestSigner with_same_key_id() const;

    std::string public_key_file() const;
    std::string public_key_base64() const;

    std::string signature_file(
        std::span<const std::uint8_t> data, SigAlgorithm algorithm = SigAlgorithm::Prehashed,
        const std::string& trusted_comment = "timestamp:1765000000\tfile:package.tar.gz") const;
    std::string signature_base64(std::span<const std::uint8_t> data,
                                 SigAlgorithm algorithm = SigAlgorithm::Prehashed) const;

private:
    std::array<std::uint8_t, 8> m_key_id{};
    std::array<std::uint8_t, 32> m_public{};
    std::array<std::uint8_t, 64> m_secret{};
};

std::span<const std::uint8_t> as_bytes(const std::string& s);
std::string to_base64(const std::string& text);

}  // namespace pb::test
