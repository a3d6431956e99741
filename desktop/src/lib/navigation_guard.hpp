#pragma once
// The plugin "pb-navigation-guard": keeps every webview on the app's own
// origins and sends outside web links to the default browser.

#include "platform/shell/app.hpp"

namespace pb {

shell::Plugin navigation_guard_plugin();
bool guard_main_navigation(shell::AppHandle& app, shell::Window& webview, const shell::ParsedUrl& url);

}  // namespace pb
