#pragma once
// The host's way to the native overlay: its C entry points, reached through
// one table so that tests can watch the calls. The host's own exported
// callbacks (pb_mac_notch_action, pb_mac_notch_anchor) are declared here too.

extern "C" {
// One NUL-terminated UTF-8 text, valid only during the call.
typedef void (*PBJsonCallback)(const char* json);

void pb_mac_notch_action(const char* json);
void pb_mac_notch_anchor(const char* json);
}

namespace pb {

struct NotchNative {
    void (*set_action_callback)(PBJsonCallback) = nullptr;
    void (*set_anchor_callback)(PBJsonCallback) = nullptr;
    void (*bootstrap)() = nullptr;
    void (*clear)() = nullptr;
    void (*show_summary)() = nullptr;
};

// The table in use; defaults to the native module's entry points.
NotchNative& notch_native();

}  // namespace pb
