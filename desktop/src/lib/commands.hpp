#pragma once
// The bodies of the program's 25 commands, with their decoded arguments and
// injected values. Each answers one JSON text or an error text.

#include <memory>
#include <optional>
#include <string>

#include "core/result.hpp"
#include "platform/shell/app.hpp"
#include "src/lib/managed_state.hpp"
#include "src/mac_notch/wire.hpp"

namespace pb::bridge {

using Answer = Result<std::string>;

inline constexpr std::string_view kMainWindowOnly =
    "mac notch commands are available only to the main window";
inline constexpr std::string_view kLiveActivityRefusal =
    "Live Activities are available only in the iOS 16.1+ app";

// Shell-facing and inert commands.
Answer get_app_zoom(const shell::AppHandle& app);
Answer set_app_zoom(const shell::AppHandle& app, double zoom);
Answer unify_app_zoom(const shell::AppHandle& app, double css_zoom);
Answer open_url_drain();
Answer desktop_widget_open_note(const shell::AppHandle& app, const std::string& note_id);
Answer desktop_widget_set_enabled(const shell::AppHandle& app, bool enabled);
Answer request_push_permission();
Answer live_activity_refuse();  // start, update, end, reconcile (payload dropped) and recover
Answer live_activity_drain_events();

// Overlay commands; the dispatcher has checked the main-window rule.
Answer mac_notch_capability(shell::Window& window);
Answer mac_notch_begin_session(shell::Window& window, MacNotchState& state, const std::string& session_nonce);
Answer mac_notch_set_snapshot(shell::Window& window, MacNotchState& state,
                              const mac_notch::Snapshot& snapshot);
Answer mac_notch_clear(shell::Window& window, MacNotchState& state, const std::string& session_nonce);
Answer mac_notch_set_appearance(shell::Window& window, const mac_notch::Appearance& appearance);
Answer mac_notch_set_attention(shell::Window& window, const mac_notch::Attention& attention);

// Notification and location; the async ones may block.
Answer desktop_notify(const std::string& title, const std::string& body,
                      const std::optional<std::string>& tag);
Answer desktop_notify_permission();
Answer desktop_location();

// Widget snapshot; the snapshot as compact JSON text.
Answer widget_capability();
Answer widget_set_snapshot(const std::string& snapshot_json);
Answer widget_clear_snapshot();

// The tray's test notification: permission, then one notification; the
// outcome is dropped.
void send_test_notification();

}  // namespace pb::bridge
