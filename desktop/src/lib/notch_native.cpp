#include "src/lib/notch_native.hpp"

namespace pb {
namespace {

// FIXME: the native overlay's entry points (pb_mac_notch_set_action_callback,
// pb_mac_notch_set_anchor_callback, pb_mac_notch_bootstrap, pb_mac_notch_clear,
// pb_mac_notch_show_summary) do not exist yet; these stand in and do nothing.
void no_callback(PBJsonCallback) {}
void nothing() {}

}  // namespace

NotchNative& notch_native() {
    static auto* table = new NotchNative{&no_callback, &no_callback, &nothing, &nothing, &nothing};
    return *table;
}

}  // namespace pb
