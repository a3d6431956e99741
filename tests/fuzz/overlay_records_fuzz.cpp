// The overlay's records from outside text: the host's strict wire readers and
// the native module's decoders. What the wire readers take re-encodes to
// text that reads back as the same record, and what their fast path reads
// the DOM reader reads the same.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json/document.hpp"
#include "core/json/on_demand_text.hpp"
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

template <class T>
void readers_agree(std::string_view text) {
    T fast{};
    if (!pb::json::read_text_fast(text, fast)) return;
    auto doc = pb::json::Document::parse(text);
    PB_FUZZ_CHECK(doc.ok());
    auto dom = pb::json::decode_as<T>(doc->root());
    PB_FUZZ_CHECK(dom.ok());
    PB_FUZZ_CHECK(*dom == fast);
    PB_FUZZ_CHECK(pb::json::encode_text(*dom) == pb::json::encode_text(fast));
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
    readers_agree<pb::mac_notch::Snapshot>(text);
    readers_agree<pb::mac_notch::Appearance>(text);
    readers_agree<pb::mac_notch::Attention>(text);
    readers_agree<pb::mac_notch::NativeAction>(text);
    readers_agree<pb::mac_notch::AnchorDrop>(text);
    (void)pb::macnative::PBSnapshot::decode(text);
    native_round_trip<pb::macnative::PBBlobAppearance>(text);
    native_round_trip<pb::macnative::PBHandoffAttention>(text);
    return 0;
}
