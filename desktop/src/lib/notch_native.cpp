/*
 * Hands out one mutable table of the overlay's native entry points, built on first use and never
 * freed; the initializers follow NotchNative's field order.
 */
#include "src/lib/notch_native.hpp"

namespace pb {

NotchNative& notch_native() {
    static auto* table = new NotchNative{
        &pb_mac_notch_set_action_callback,
        &pb_mac_notch_set_anchor_callback,
        &pb_mac_notch_bootstrap,
        &pb_mac_notch_update,
        &pb_mac_notch_set_appearance,
        &pb_mac_notch_set_attention,
        &pb_mac_notch_clear,
        &pb_mac_notch_show_summary,
        &pb_mac_notch_has_physical_notch,
    };
    return *table;
}

}  // namespace pb
