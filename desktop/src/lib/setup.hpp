#pragma once
// The one-time setup hook, in its fixed order. The steps that other parts
// of the shell build are reached through SetupSteps so that the order and the
// failure rules can be exercised on their own.

#include <functional>
#include <memory>

#include "platform/shell/app.hpp"
#include "platform/shell/updater/updater_service.hpp"
#include "src/lib/zoom.hpp"

namespace pb {

struct SetupSteps {
    std::function<ZoomSettings(const shell::AppHandle&)> load_zoom_settings;
    std::function<Result<std::shared_ptr<shell::Menu>>(const shell::AppHandle&)> add_view_menu_items;
    std::function<void(const shell::AppHandle&, double)> apply_stored_zoom;
    std::function<Result<bool>(const shell::AppHandle&)> build_tray;
    std::function<void(const shell::AppHandle&)> open_desktop_widget_window;
    std::function<void(const shell::AppHandle&)> spawn_direct_updater;
    std::function<void(shell::Window&)> ensure_main_window_on_screen;
};

// The program's own steps. The update pass always starts; without an updater
// service it reports the updater unavailable.
SetupSteps default_setup_steps(std::shared_ptr<shell::UpdaterService> updater = nullptr);

// Starts the launch's update pass on its detached thread; returns at once.
// Defined in updater_glue.cpp.
void spawn_direct_updater_for_app(const shell::AppHandle& app,
                                  std::shared_ptr<shell::UpdaterService> updater);

// Only the menu and tray steps can fail; their error is returned at once.
Status setup_app(shell::AppHandle& app, const SetupSteps& steps);
inline Status setup_app(shell::AppHandle& app) {
    return setup_app(app, default_setup_steps());
}

}  // namespace pb
