/*
 * Reads minisign keys and signatures and checks data against them, either in one piece, in pieces
 * or from a file. The from_base64 functions undo the outer Base64 and pass the text to parse,
 * which checks line count, prefixes, algorithm and lengths before copying any bytes. Both verify
 * and StreamingVerifier compare key ids and end in check_signatures, so they give the same verdict
 * and error texts. verify_file feeds a StreamingVerifier, and the algorithm in the signature
 * decides whether the hash or the message itself is checked.
 */
#include "platform/shell/updater/minisign.hpp"

#include <fcntl.h>
#include <sodium.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/shell/updater/blake2b.hpp"

namespace pb::shell::updater {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

void ensure_sodium() {
    static std::once_flag once;
    std::call_once(once, [] {
        // sodium_init only fails when no entropy source exists, which
        // verification does not need.
        if (sodium_init() < 0) return;
    });
}

// Splits at "\n", dropping a "\r" before it; a final line break is optional.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into `text`, which must outlive them. Empty lines count too: "a\nb\n" gives
    // two lines but "a\nb\n\n" gives three, which the parsers' exact line counts then refuse.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // After a last line without a break this is one past the size, which ends the loop.
        start = end + 1;
    }
    return lines;
}

// Copies N bytes without a bounds check; the caller must have made sure that src holds at least
// offset + N bytes.
template <std::size_t N>
void copy_out(std::array<std::uint8_t, N>& dst, std::string_view src, std::size_t offset) {
    std::memcpy(dst.data(), src.data() + offset, N);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    // This length includes the terminating NUL: 3 bytes give 5, four characters and the NUL.
    const std::size_t len = sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    std::string out(len, '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(len - 1);  // drop the terminating NUL
    return out;
}

Result<std::string> base64_decode(std::string_view text) {
    ensure_sodium();
    // Room for every possible result: the division rounds down and the extra 3 covers the
    // remainder. The 56 characters of a key line get 45 bytes for the 42 they decode to.
    std::string out(text.size() / 4 * 3 + 3, '\0');
    std::size_t written = 0;
    const char* end = nullptr;
    // No characters are given to be ignored, so a space or line break inside the text is refused.
    // When given an end pointer, libsodium stops at the first foreign character and reports
    // success, so only comparing `end` with the text's end catches trailing characters.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &written, &end, sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size())
        return Err{"not valid Base64"};
    out.resize(written);
    return out;
}

Result<MinisignPublicKey> MinisignPublicKey::parse(std::string_view file_text) {
    const auto lines = split_lines(file_text);
    if (lines.size() != 2 || !lines[0].starts_with(kUntrustedPrefix))
        return Err{"Invalid public key: expected an untrusted comment line and a key line"};
    auto raw = base64_decode(lines[1]);
    if (!raw.ok()) return Err{"Invalid public key: the key line is " + raw.error()};
    // 2 bytes of algorithm, 8 of key id and 32 of key make 42; this exact length is what keeps the
    // copies from offsets 2 and 10 within the data.
    if (raw->size() != 42) return Err{"Invalid public key: the key line has the wrong length"};
    if (raw->compare(0, 2, "Ed") != 0) return Err{"Invalid public key: unsupported algorithm"};
    MinisignPublicKey key;
    copy_out(key.key_id, *raw, 2);
    copy_out(key.key, *raw, 10);
    return key;
}

// Two layers of Base64 are involved: this removes the one around the whole file, and parse decodes
// the key line inside it.
Result<MinisignPublicKey> MinisignPublicKey::from_base64(std::string_view base64) {
    auto text = base64_decode(base64);
    if (!text.ok()) return Err{"Invalid public key: " + text.error()};
    return parse(*text);
}

Result<MinisignSignature> MinisignSignature::parse(std::string_view file_text) {
    const auto lines = split_lines(file_text);
    if (lines.size() != 4) return Err{"Invalid signature: expected four lines"};
    if (!lines[0].starts_with(kUntrustedPrefix))
        return Err{"Invalid signature: missing the untrusted comment"};
    if (!lines[2].starts_with(kTrustedPrefix)) return Err{"Invalid signature: missing the trusted comment"};

    auto raw = base64_decode(lines[1]);
    if (!raw.ok()) return Err{"Invalid signature: the signature line is " + raw.error()};
    // 2 bytes of algorithm, 8 of key id and 64 of signature make 74, which the copies below rely
    // on.
    if (raw->size() != 74) return Err{"Invalid signature: the signature line has the wrong length"};
    MinisignSignature sig;
    // The two algorithms differ only in the case of the second letter, so the comparison must stay
    // case-sensitive.
    if (raw->compare(0, 2, "ED") == 0)
        sig.algorithm = Algorithm::Prehashed;
    else if (raw->compare(0, 2, "Ed") == 0)
        sig.algorithm = Algorithm::Legacy;
    else
        return Err{"Invalid signature: unsupported algorithm"};
    copy_out(sig.key_id, *raw, 2);
    copy_out(sig.signature, *raw, 10);

    // Copied because the line is a view into file_text, which from_base64 holds only in a local.
    // The text must stay byte for byte as it is, since the global signature covers it.
    sig.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    auto global = base64_decode(lines[3]);
    if (!global.ok()) return Err{"Invalid signature: the global signature is " + global.error()};
    // The global signature stands alone, with no algorithm or key id before it, so it is 64 bytes
    // copied from offset 0.
    if (global->size() != 64) return Err{"Invalid signature: the global signature has the wrong length"};
    copy_out(sig.global_signature, *global, 0);
    return sig;
}

Result<MinisignSignature> MinisignSignature::from_base64(std::string_view base64) {
    auto text = base64_decode(base64);
    if (!text.ok()) return Err{"Invalid signature: " + text.error()};
    return parse(*text);
}

namespace {

// Shared by verify and StreamingVerifier::finish, so both ways of checking report the same text.
constexpr std::string_view kKeyMismatch =
    "The signature was made with a different key than the configured public key";
constexpr std::string_view kVerificationFailed = "The signature verification failed";

// The signature over `message` (the hash or the whole file), then the global
// signature over the signature and the trusted comment.
Status check_signatures(const MinisignPublicKey& key, const MinisignSignature& signature,
                        std::span<const std::uint8_t> message) {
    if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                    key.key.data()) != 0)
        return Err{std::string(kVerificationFailed)};
    // Rebuilds the bytes that the global signature covers: the 64 signature bytes directly
    // followed by the comment, so 67 bytes for the comment "abc". Without this second check a
    // changed trusted comment would go unnoticed.
    std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                    global_message.size(), key.key.data()) != 0)
        return Err{std::string(kVerificationFailed)};
    return {};
}

}  // namespace

Status verify(const MinisignPublicKey& key, const MinisignSignature& signature,
              std::span<const std::uint8_t> data) {
    ensure_sodium();
    // Compared first so that a signature from another key gets its own message and not the general
    // verification failure.
    if (key.key_id != signature.key_id) return Err{std::string(kKeyMismatch)};
    if (signature.algorithm == MinisignSignature::Algorithm::Prehashed)
        return check_signatures(key, signature, Blake2b512::hash(data));
    return check_signatures(key, signature, data);
}

struct StreamingVerifier::State {
    MinisignPublicKey key;
    MinisignSignature signature;
    Blake2b512 hash;
    std::vector<std::uint8_t> message;  // legacy only
    // Once set it stays set: later pieces are ignored and finish reports the size.
    bool too_large = false;
};

StreamingVerifier::StreamingVerifier(MinisignPublicKey key, MinisignSignature signature)
    : m_state(std::make_unique<State>()) {
    ensure_sodium();
    m_state->key = key;
    m_state->signature = std::move(signature);
}

// Defined here because destroying the unique_ptr needs the complete State, which the header only
// declares.
StreamingVerifier::~StreamingVerifier() = default;

void StreamingVerifier::update(std::span<const std::uint8_t> piece) {
    State& s = *m_state;
    if (s.signature.algorithm == MinisignSignature::Algorithm::Prehashed) {
        s.hash.update(piece);
        return;
    }
    // The message is empty again after an overflow, so without this test the size check below
    // would start collecting the later pieces.
    if (s.too_large) return;
    // Subtracting cannot wrap, since the kept bytes never exceed the limit, whereas adding the two
    // sizes might. With 268435000 of the 268435456 bytes held, a piece of 456 still fits and one
    // of 457 does not.
    if (piece.size() > kMaxLegacyMessageBytes - s.message.size()) {
        s.too_large = true;
        s.message = {};
        return;
    }
    s.message.insert(s.message.end(), piece.begin(), piece.end());
}

Status StreamingVerifier::finish() {
    State& s = *m_state;
    // The key ids are compared only here, so with a wrong key all pieces are still taken in before
    // the mismatch is reported.
    if (s.key.key_id != s.signature.key_id) return Err{std::string(kKeyMismatch)};
    if (s.signature.algorithm == MinisignSignature::Algorithm::Prehashed)
        return check_signatures(s.key, s.signature, s.hash.finish());
    // Must come before the check: the kept message is empty by now, and checking it would give a
    // misleading verification failure.
    if (s.too_large) return Err{"The package is too large for a legacy signature"};
    return check_signatures(s.key, s.signature, s.message);
}

namespace {

// Hashes the file from its start to its end in reads of a size that stays
// in the cache while it is hashed. Reading, not mapping: a file that another
// process shrinks meanwhile then ends the read, where a mapping would end
// the process. False when a read fails.
bool feed_file(int fd, StreamingVerifier& verifier) {
    constexpr std::size_t kChunkBytes = std::size_t(64) << 10;
    // The buffer starts uninitialised, which is fine because only the `got` bytes that a read
    // filled are passed on.
    const auto chunk = std::make_unique_for_overwrite<std::uint8_t[]>(kChunkBytes);
    for (;;) {
        const ssize_t got = ::read(fd, chunk.get(), kChunkBytes);
        // A read may return less than a full chunk; only 0 means the end of the file. A read
        // interrupted by a signal (EINTR) matches neither branch and is tried again.
        if (got > 0) {
            verifier.update({chunk.get(), static_cast<std::size_t>(got)});
        } else if (got == 0 || errno != EINTR) {
            return got == 0;
        }
    }
}

}  // namespace

Status verify_file(const MinisignPublicKey& key, const MinisignSignature& signature,
                   const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return Err{"cannot open " + path.string() + ": " + std::strerror(errno)};
    StreamingVerifier verifier(key, signature);
    // The result is kept so that the descriptor is closed on both paths before returning.
    const bool read = feed_file(fd, verifier);
    ::close(fd);
    // A failed read must not reach finish, which would judge only part of the file and blame the
    // signature.
    if (!read) return Err{"cannot read " + path.string()};
    return verifier.finish();
}

Status verify_base64(std::string_view public_key_base64, std::string_view signature_base64,
                     std::span<const std::uint8_t> data) {
    // The key is parsed first, so when both texts are malformed the error is about the key.
    PB_TRY_ASSIGN(const auto key, MinisignPublicKey::from_base64(public_key_base64));
    PB_TRY_ASSIGN(const auto sig, MinisignSignature::from_base64(signature_base64));
    return verify(key, sig, data);
}

}  // namespace pb::shell::updater
