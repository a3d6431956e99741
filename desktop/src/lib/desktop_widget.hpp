#pragma once
// The desktop calendar window "widget" and its settings file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/shell/app.hpp"

namespace pb {

struct WidgetPrefs {
    bool enabled = false;
    std::optional<std::int32_t> x;
    std::optional<std::int32_t> y;
    bool operator==(const WidgetPrefs&) const = default;
};

// The strict reader of "desktop-widget.json": an object with a boolean
// "enabled" and optional integer "x" and "y", or the array [enabled, x, y].
Result<WidgetPrefs> parse_widget_prefs(std::string_view text);
// {"enabled":false,"x":null,"y":null}
std::string widget_prefs_text(const WidgetPrefs& prefs);

// The default place of a new window: the top-right corner of `monitor`.
shell::PhysicalPosition default_widget_position(const shell::Monitor& monitor);

std::optional<std::filesystem::path> widget_prefs_path(const shell::AppHandle& app);
WidgetPrefs load_widget_prefs(const shell::AppHandle& app);
void save_widget_prefs(const shell::AppHandle& app, const WidgetPrefs& prefs);
void set_desktop_widget_enabled(const shell::AppHandle& app, bool enabled);
void open_desktop_widget_window(const shell::AppHandle& app);

}  // namespace pb
