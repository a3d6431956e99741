/*
 * Wires up the application at launch. State and the shared handle come first because the overlay's
 * action callback looks both up; the steps that may fail follow. When the menu or tray step fails,
 * setup stops there: the managed state and the callbacks stay registered, but the update pass and
 * the final window placement do not happen.
 */
#include "src/lib/setup.hpp"

#include "src/lib/desktop_widget.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/placement.hpp"
#include "src/lib/tray.hpp"

namespace pb {

SetupSteps default_setup_steps(std::shared_ptr<shell::UpdaterService> updater) {
    SetupSteps s;
    s.load_zoom_settings = [](const shell::AppHandle& app) { return load_zoom_settings(app); };
    s.add_view_menu_items = [](const shell::AppHandle& app) { return add_view_menu_items(app); };
    s.apply_stored_zoom = [](const shell::AppHandle& app, double zoom) { apply_stored_zoom(app, zoom); };
    s.build_tray = [](const shell::AppHandle& app) { return build_tray(app); };
    s.open_desktop_widget_window = [](const shell::AppHandle& app) { open_desktop_widget_window(app); };
    // The lambda holds its own reference to the service, so it outlives this call; a null one is
    // passed on as it is.
    s.spawn_direct_updater = [updater](const shell::AppHandle& app) {
        spawn_direct_updater_for_app(app, updater);
    };
    s.ensure_main_window_on_screen = [](shell::Window& w) { ensure_main_window_on_screen(w); };
    return s;
}

Status setup_app(shell::AppHandle& app, const SetupSteps& steps) {
    const ZoomSettings zoom = steps.load_zoom_settings(app);
    app.manage(std::make_shared<ZoomState>(zoom.zoom, zoom.unified));
    app.manage(std::make_shared<MacNotchState>());
    // Before the overlay callbacks exist, so that they always find it set.
    shared_app_handle().set(app);

    NotchNative& native = notch_native();
    // Both callbacks are in place before bootstrap, so nothing the overlay reports from then on
    // lacks a receiver.
    native.set_action_callback(&pb_mac_notch_action);
    native.set_anchor_callback(&pb_mac_notch_anchor);
    native.bootstrap();

    {
        auto menu = steps.add_view_menu_items(app);
        if (!menu.ok()) return Err{std::move(menu).error()};
    }
    steps.apply_stored_zoom(app, zoom.zoom);

    auto enabled = steps.build_tray(app);
    if (!enabled.ok()) return Err{std::move(enabled).error()};
    // The switch that build_tray read decides; the file is not read again.
    if (*enabled) steps.open_desktop_widget_window(app);

    steps.spawn_direct_updater(app);

    if (auto main = app.window("main")) steps.ensure_main_window_on_screen(*main);
    return {};
}

}  // namespace pb
