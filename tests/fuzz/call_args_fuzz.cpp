// A page call's arguments through the readers the commands use: every input
// decodes or fails with a text, and a record read from it re-encodes to text
// that reads back as the same record.

#include <cstdint>
#include <string>

#include "core/json/record.hpp"
#include "fuzz/fuzz_check.hpp"
#include "src/lib/invoke_args.hpp"
#include "src/mac_notch/wire.hpp"

namespace {

template <class T>
void read_record(const pb::bridge::CallArgs& args, const char* key) {
    auto value = args.value<T>(key);
    if (!value.ok()) {
        PB_FUZZ_CHECK(!value.error().empty());
        return;
    }
    const std::string text = pb::json::encode_text(*value);
    auto again = pb::json::decode_text<T>(text);
    PB_FUZZ_CHECK(again.ok());
    PB_FUZZ_CHECK(*again == *value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const pb::bridge::CallArgs args("fuzz_command", pb::shell::JsonArgs{text});
    (void)args.number("zoom");
    (void)args.number("cssZoom");
    (void)args.string("title");
    (void)args.boolean("enabled");
    (void)args.optional_string("tag");
    (void)args.any("payload");
    read_record<pb::mac_notch::Snapshot>(args, "snapshot");
    read_record<pb::mac_notch::Appearance>(args, "appearance");
    read_record<pb::mac_notch::Attention>(args, "attention");
    return 0;
}
