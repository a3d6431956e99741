// The overlay's records from outside text: the host's strict wire readers and
// the native module's decoders. What the wire readers take re-encodes to
// text that reads back as the same record.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/record.hpp"
#include "fuzz/fuzz_check.hpp"
#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/snapshot_model.hpp"
#include "src/mac_notch/wire.hpp"

namespace {

template <class T>
void wire_round_trip(std::string_view text) {
    auto value = pb::json::decode_text<T>(text);
    if (!value.ok()) return;
    auto again = pb::json::decode_text<T>(pb::json::encode_text(*value));
    PB_FUZZ_CHECK(again.ok());
    PB_FUZZ_CHECK(*again == *value);
}

// The native decoders normalise (an anchor screen is trimmed, then cut with
// no second trim), so one round may still change a record; from the second
// round on the record is fixed.
template <class T>
void native_round_trip(std::string_view text) {
    auto value = T::decode(text);
    if (!value) return;
    auto once = T::decode(value->encode());
    PB_FUZZ_CHECK(once.has_value());
    auto twice = T::decode(once->encode());
    PB_FUZZ_CHECK(twice.has_value());
    PB_FUZZ_CHECK(*twice == *once);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    wire_round_trip<pb::mac_notch::Snapshot>(text);
    wire_round_trip<pb::mac_notch::Appearance>(text);
    wire_round_trip<pb::mac_notch::Attention>(text);
    wire_round_trip<pb::mac_notch::NativeAction>(text);
    wire_round_trip<pb::mac_notch::AnchorDrop>(text);
    (void)pb::macnative::PBSnapshot::decode(text);
    native_round_trip<pb::macnative::PBBlobAppearance>(text);
    native_round_trip<pb::macnative::PBHandoffAttention>(text);
    return 0;
}
