#pragma once
// The tray icon "main" and its menu.

#include <string>

#include "platform/shell/app.hpp"

namespace pb {

// Builds the tray; answers the desktop calendar switch it read.
Result<bool> build_tray(const shell::AppHandle& app);
void handle_tray_menu_event(const shell::AppHandle& app, const std::string& id);
void handle_tray_icon_event(const shell::AppHandle& app, const shell::TrayIconEvent& event);

}  // namespace pb
