#pragma once
// Run events and deep links: opened URLs are checked, queued in
// PendingOpenUrls and announced to the page in "main"; reopen restores the
// main window, ready places it, exit clears the overlay.

#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/app.hpp"
#include "src/widget_snapshot/app_deep_link.hpp"

namespace pb {

void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event);

// The "pb-open-url" script for a URL, or nothing when it is no app deep link.
std::optional<std::string> open_url_script(std::string_view url);

// Wraps `script` so that it runs only on the app origins.
std::string guard_script_for_app_origins(std::string_view script);

}  // namespace pb
