// Stand-ins for the overlay session commands and the host's overlay
// callbacks, which are built elsewhere. Each is marked FIXME and answers so that the page
// sees a clear refusal instead of a false success.

#include "src/lib/commands.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/notch_native.hpp"

namespace pb::bridge {
namespace {

Answer not_built(std::string_view what) {
    return Err{std::string(what) + " is not available in this build yet"};
}

}  // namespace

// FIXME: the overlay session and snapshot commands (mac_notch) are not built yet.
Answer mac_notch_capability(shell::Window&) {
    return not_built("mac_notch_capability");
}
Answer mac_notch_begin_session(shell::Window&, MacNotchState&, const std::string&) {
    return not_built("mac_notch_begin_session");
}
Answer mac_notch_set_snapshot(shell::Window&, MacNotchState&, const mac_notch::Snapshot&) {
    return not_built("mac_notch_set_snapshot");
}
Answer mac_notch_clear(shell::Window&, MacNotchState&, const std::string&) {
    return not_built("mac_notch_clear");
}
Answer mac_notch_set_appearance(shell::Window&, const mac_notch::Appearance&) {
    return not_built("mac_notch_set_appearance");
}
Answer mac_notch_set_attention(shell::Window&, const mac_notch::Attention&) {
    return not_built("mac_notch_set_attention");
}

}  // namespace pb::bridge

// FIXME: the overlay callbacks are not built yet; while the shared handle is
// empty they ignore the call, as built, and otherwise they ignore it too.
extern "C" void pb_mac_notch_action(const char*) {
    (void)pb::shared_app_handle().get();
}
extern "C" void pb_mac_notch_anchor(const char*) {
    (void)pb::shared_app_handle().get();
}
