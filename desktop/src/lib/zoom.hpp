#pragma once
// Page zoom of the main webview: the zoom file, the ladder, the commit
// protocol, the View menu and "pb-app-zoom-changed".

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/app.hpp"
#include "src/lib/managed_state.hpp"

namespace pb {

struct ZoomSettings {
    double zoom = 1.0;
    bool unified = false;
    bool operator==(const ZoomSettings&) const = default;
};

// The range of every zoom factor, both ends included.
inline constexpr double kMinZoom = 0.4;
inline constexpr double kMaxZoom = 3.0;
// False for NaN.
inline bool zoom_in_range(double zoom) {
    return zoom >= kMinZoom && zoom <= kMaxZoom;
}

// The levels of the View menu's zoom items.
inline constexpr std::array<double, 11> zoom_ladder = {0.5, 0.67, 0.75, 0.8,  0.9, 1.0,
                                                       1.1, 1.25, 1.5,  1.75, 2.0};

// One ladder step from `zoom`; a value between levels moves to the next level.
double zoom_ladder_in(double zoom);
double zoom_ladder_out(double zoom);

// The zoom file's text: a bare number, or an object with a numeric "zoom"
// (0.4 to 3.0) and an optional boolean "unified"; anything else the defaults.
ZoomSettings parse_zoom_settings(std::string_view text);
// The written form: {"unified":false,"version":2,"zoom":1.0}.
std::string zoom_settings_text(bool unified, double zoom);

std::optional<std::filesystem::path> zoom_file_path(const shell::AppHandle& app);
ZoomSettings load_zoom_settings(const shell::AppHandle& app);
bool save_zoom_settings(const shell::AppHandle& app, bool unified, double zoom);
// Called with `state.mutex` held: save, apply, and on a failed apply write the
// old values back. The state changes only when both succeeded.
bool commit_zoom(const shell::AppHandle& app, shell::Window& main, ZoomState& state, double zoom,
                 bool unified);
void apply_stored_zoom(const shell::AppHandle& app, double zoom);
Result<std::shared_ptr<shell::Menu>> add_view_menu_items(const shell::AppHandle& app);
void handle_app_menu_event(const shell::AppHandle& app, const std::string& id);
Status emit_app_zoom_changed(const shell::AppHandle& app, double zoom);

}  // namespace pb
