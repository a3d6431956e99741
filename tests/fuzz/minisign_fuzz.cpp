// minisign public keys and signatures in both the forms the updater takes:
// the file text and its Base64.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "platform/shell/updater/minisign.hpp"

using namespace pb::shell::updater;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto key = MinisignPublicKey::parse(text);
    const auto signature = MinisignSignature::parse(text);
    (void)MinisignPublicKey::from_base64(text);
    (void)MinisignSignature::from_base64(text);
    // The round trip starts from the decoded bytes, not from the input text, so it does not
    // require the input to be spelled the way the encoder would spell it.
    if (auto decoded = base64_decode(text); decoded.ok()) {
        const std::string again =
            base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(decoded->data()), decoded->size()));
        // Checked first, because the next line dereferences the result.
        PB_FUZZ_CHECK(base64_decode(again).ok());
        PB_FUZZ_CHECK(*base64_decode(again) == *decoded);
    }
    // Verification runs only when the same text parses as both a key and a signature. Its verdict
    // is ignored.
    if (key.ok() && signature.ok()) {
        const std::array<std::uint8_t, 4> message = {1, 2, 3, 4};
        (void)verify(*key, *signature, message);
    }
    return 0;
}
