// The overlay's commands and the host's two overlay callbacks. The checks
// that need no shell live beside the wire records (src/mac_notch/checks.hpp);
// here are the session under its lock, the native calls and the events.

#include <mutex>
#include <string>
#include <utility>

#include "core/boundary.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/placement.hpp"
#include "src/mac_notch/checks.hpp"

namespace pb::bridge {
namespace {

using namespace mac_notch;

// A copy for the native side; the JSON writer escapes every control
// character, so an interior NUL means the text is not what it should be.
Status checked_copy(const std::string& json, std::string_view refusal) {
    if (json.find('\0') != std::string::npos) return Err{std::string(refusal)};
    return {};
}

}  // namespace

Answer mac_notch_capability(shell::Window&) {
    NotchCapability capability;
    capability.supported = true;
    // No lock is held here: the test may wait for the main thread.
    capability.physical_notch = notch_native().has_physical_notch();
    capability.max_visible_tasks = static_cast<std::uint8_t>(kMaxVisibleTasks);
    capability.handoff_attention = true;
    return capability_to_json(capability);
}

Answer mac_notch_begin_session(shell::Window&, MacNotchState& state, const std::string& session_nonce) {
    std::lock_guard lock(state.mutex);
    PB_TRY(check_text_field(session_nonce, kSessionNonceMaxBytes, "sessionNonce"));
    state.session = NotchSession{session_nonce, std::nullopt, {}};
    // Under the lock, so nothing of the old session stays on screen.
    notch_native().clear();
    return std::string("null");
}

Answer mac_notch_set_snapshot(shell::Window&, MacNotchState& state, const Snapshot& snapshot) {
    PB_TRY(validate_snapshot(snapshot));
    const Snapshot trimmed = trim_snapshot(snapshot);
    const std::string json = snapshot_to_json(trimmed);

    std::lock_guard lock(state.mutex);
    PB_TRY(validate_snapshot(trimmed));
    PB_TRY(check_overlay_invariant(trimmed));
    if (!state.session) return Err{"mac notch session is not active"};
    NotchSession& session = *state.session;
    if (trimmed.session_nonce != session.nonce) return Err{"stale mac notch session"};
    if (session.last_generation && *session.last_generation >= trimmed.generation)
        return Err{"stale mac notch generation"};
    session.last_generation = trimmed.generation;
    session.completions.clear();
    PB_TRY(checked_copy(json, "snapshot contains a NUL byte"));
    notch_native().update(json.c_str());
    return std::string("null");
}

Answer mac_notch_clear(shell::Window&, MacNotchState& state, const std::string& session_nonce) {
    std::lock_guard lock(state.mutex);
    // A nonce that does not match is no error.
    if (state.session && state.session->nonce == session_nonce) {
        state.session.reset();
        notch_native().clear();
    }
    return std::string("null");
}

Answer mac_notch_set_appearance(shell::Window&, const Appearance& appearance) {
    auto normalized = normalize_appearance(appearance);
    if (!normalized.ok()) return Err{std::move(normalized).error()};
    const std::string json = appearance_to_json(*normalized);
    PB_TRY(checked_copy(json, "appearance contains a NUL byte"));
    notch_native().set_appearance(json.c_str());
    return std::string("null");
}

Answer mac_notch_set_attention(shell::Window&, const Attention& attention) {
    auto normalized = normalize_attention(attention);
    if (!normalized.ok()) return Err{std::move(normalized).error()};
    const std::string json = attention_to_json(*normalized);
    PB_TRY(checked_copy(json, "attention contains a NUL byte"));
    notch_native().set_attention(json.c_str());
    return std::string("null");
}

}  // namespace pb::bridge

// Every report that fails a check is dropped without a trace.
extern "C" void pb_mac_notch_action(const char* json) {
    using namespace pb::mac_notch;
    pb::boundary_call({"plumeboard", "pb_mac_notch_action failed"}, [&] {
        auto action = read_action_text(json);
        if (!action) return;
        const auto app = pb::shared_app_handle().get();
        if (!app) return;
        auto state = app->try_state<pb::MacNotchState>();
        if (!state) return;
        {
            std::lock_guard lock(state->mutex);
            if (!action_header_usable(*action)) return;
            if (!state->session) return;
            const pb::mac_notch::NotchSession& session = *state->session;
            if (action->session_nonce != session.nonce || !session.last_generation ||
                *session.last_generation != action->generation)
                return;
            if (!action_ids_usable(*action)) return;
            if (action->action == NativeActionKind::Complete &&
                !state->session->completions.emplace(action->generation, *action->note_id, *action->task_id)
                     .second)
                return;
        }
        // Without the lock: neither the window nor the event runs under it.
        if (action->action == NativeActionKind::Open || action->action == NativeActionKind::Show)
            pb::restore_main_window(*app);
        (void)app->emit_to("main", "pb-mac-notch-action", native_action_to_json(*action));
    });
}

extern "C" void pb_mac_notch_anchor(const char* json) {
    using namespace pb::mac_notch;
    pb::boundary_call({"plumeboard", "pb_mac_notch_anchor failed"}, [&] {
        auto drop = read_anchor_text(json);
        if (!drop) return;
        const auto app = pb::shared_app_handle().get();
        if (!app) return;
        (void)app->emit_to("main", "pb-mac-notch-anchor", anchor_drop_to_json(*drop));
    });
}
