#pragma once
// Which widgets a desktop widget host shows, and where.
//
// The list lives in <widget kit folder>/widgets.json, a JSON array of
// entries in the order they are stacked:
//   [{"kind": "timetable", "family": "medium", "position": {"x": 40, "y": 40}}]
// `kind` is a configuration's kind or the part after its last "."; `family`
// a family's name ("systemMedium" or "medium"; default medium); `position`
// the window's top-left corner on the screen in points (default: stacked at
// the right edge of the primary monitor's work area). A missing file gives
// every widget of the bundle in bundle order, medium; a file that is not a
// JSON array gives the same with one diagnostic line; a bad entry is left
// out with one diagnostic line.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/geometry.hpp"
#include "platform/widgetkit/widget_configuration.hpp"

namespace pb::widgetkit {

struct HostedWidget {
    const StaticConfiguration* configuration = nullptr;
    WidgetFamily family = WidgetFamily::system_medium;
    std::optional<ui::Point> position;
};

struct HostSettings {
    std::vector<HostedWidget> widgets;
    std::vector<std::string> diagnostics;  // one line each, without the newline
};

std::filesystem::path host_settings_file(const std::filesystem::path& widgetkit_dir);

// Every configuration that offers the medium family, in bundle order.
HostSettings default_host_settings(const std::vector<StaticConfiguration>& configurations);
// `text` is the file's content, or none when it is missing or unreadable.
HostSettings read_host_settings(const std::optional<std::string>& text,
                                const std::vector<StaticConfiguration>& configurations);

// The windows' frames: a widget's own position, else stacked top to bottom
// at the right edge of `work_area`, `gap` points apart and from the edges,
// in a new column to the left when a column is full. A stacked widget that
// would meet `keep_free` (widened by `gap`) goes below it in its column,
// else to the next column; only when no column of the work area has room
// beside it does the plain stacking hold.
std::vector<ui::Rect> place_widgets(const std::vector<HostedWidget>& widgets, ui::Rect work_area, double gap,
                                    std::optional<ui::Rect> keep_free = std::nullopt);

// Where the desktop program opens its calendar window when the user has not
// moved it, in points: 620 × 372, its right edge 24 and its top 56 from the
// top-right corner of the primary monitor's whole frame (`monitor`).
ui::Rect calendar_window_default_frame(ui::Rect monitor);

}  // namespace pb::widgetkit
