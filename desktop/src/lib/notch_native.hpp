#pragma once
// The host's way to the native overlay: its C entry points, reached through
// one table so that tests can watch the calls. The host's own exported
// callbacks (pb_mac_notch_action, pb_mac_notch_anchor) are declared here too.

#include "macnative/overlay/pb_mac_notch.h"

extern "C" {
void pb_mac_notch_action(const char* json);
void pb_mac_notch_anchor(const char* json);
}

namespace pb {

struct NotchNative {
    void (*set_action_callback)(PBJsonCallback) = nullptr;
    void (*set_anchor_callback)(PBJsonCallback) = nullptr;
    void (*bootstrap)() = nullptr;
    void (*update)(const char*) = nullptr;
    void (*set_appearance)(const char*) = nullptr;
    void (*set_attention)(const char*) = nullptr;
    void (*clear)() = nullptr;
    void (*show_summary)() = nullptr;
    bool (*has_physical_notch)() = nullptr;
};

// The table in use; defaults to the native module's entry points.
NotchNative& notch_native();

}  // namespace pb
