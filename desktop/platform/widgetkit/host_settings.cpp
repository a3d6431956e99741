/*
 * Turns the text of widgets.json into the widgets a host shows, then works out a frame for each.
 * read_host_settings uses the default list when there is no text or no array in it; otherwise it
 * hands the entries one by one to read_entry, so a bad entry costs only itself. place_widgets
 * takes the resulting list and runs the stacking once or twice, first around the area to keep
 * free.
 */
#include "platform/widgetkit/host_settings.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cmath>

#include "core/json/document.hpp"

namespace pb::widgetkit {

namespace {

constexpr const char* kPrefix = "plumeboard-widgets host: widgets.json: ";

// A coordinate on a screen: finite and within what X can address.
std::optional<double> coordinate(json::Element e) {
    double v = 0;
    // An integer above the int64 range is refused outright, being far past the limit below; a text
    // or null fails the is_double test.
    if (e.is_int64())
        v = static_cast<double>(e.get_int64().value());
    else if (e.is_uint64() || !e.is_double())
        return std::nullopt;
    else
        v = e.get_double().value();
    // The bound is inclusive: -30000 and 30000 pass, 30000.5 gives none, and read_entry then
    // rejects the whole entry.
    if (!std::isfinite(v) || std::fabs(v) > 30000) return std::nullopt;
    return v;
}

// Collects the members in whatever order they come and resolves them after the loop, since the
// family can only be checked once the configuration is known. A repeated member replaces the
// earlier one. `kind` and `family` are views, so the parsed document must stay alive during the
// call.
Result<HostedWidget> read_entry(json::Element entry, const std::vector<StaticConfiguration>& configurations) {
    if (!entry.is_object()) return Err{"not an object"};
    HostedWidget out;
    std::optional<std::string_view> kind, family;
    const json::Object object = entry.get_object().value();
    for (auto [key, value] : object) {
        if (key == "kind") {
            if (!value.is_string()) return Err{"\"kind\" is not a text"};
            kind = value.get_string().value();
        } else if (key == "family") {
            if (!value.is_string()) return Err{"\"family\" is not a text"};
            family = value.get_string().value();
        } else if (key == "position") {
            if (!value.is_object()) return Err{"\"position\" is not an object"};
            std::optional<double> x, y;
            const json::Object members = value.get_object().value();
            // Other members of the position are ignored, while an unknown member of the entry
            // itself rejects the entry.
            for (auto [k, v] : members) {
                if (k == "x")
                    x = coordinate(v);
                else if (k == "y")
                    y = coordinate(v);
            }
            if (!x || !y) return Err{"\"position\" needs numbers \"x\" and \"y\""};
            out.position = ui::Point{*x, *y};
        } else {
            return Err{"unknown member \"" + std::string(key) + "\""};
        }
    }
    if (!kind) return Err{"no \"kind\""};
    out.configuration = find_configuration(configurations, *kind);
    if (!out.configuration) return Err{"no widget of kind \"" + std::string(*kind) + "\""};
    if (family) {
        auto named = family_named(*family);
        if (!named) return Err{"no family \"" + std::string(*family) + "\""};
        out.family = *named;
    }
    // Tests the default as well: an entry without "family" is refused when its widget does not
    // offer medium.
    if (!out.configuration->supports(out.family))
        return Err{out.configuration->kind() + " does not offer the family " +
                   std::string(family_name(out.family))};
    return out;
}

}  // namespace

std::filesystem::path host_settings_file(const std::filesystem::path& widgetkit_dir) {
    return widgetkit_dir / "widgets.json";
}

HostSettings default_host_settings(const std::vector<StaticConfiguration>& configurations) {
    HostSettings settings;
    // The settings keep the address of each configuration, so the vector must outlive them and its
    // elements must not move.
    for (const auto& c : configurations)
        if (c.supports(WidgetFamily::system_medium))
            settings.widgets.push_back({&c, WidgetFamily::system_medium, std::nullopt});
    return settings;
}

HostSettings read_host_settings(const std::optional<std::string>& text,
                                const std::vector<StaticConfiguration>& configurations) {
    if (!text) return default_host_settings(configurations);
    auto document = json::Document::parse(*text);
    if (!document.ok() || !document->root().is_array()) {
        HostSettings settings = default_host_settings(configurations);
        settings.diagnostics.push_back(std::string(kPrefix) + "not a JSON array of widgets (" +
                                       (document.ok() ? std::string("another value") : document.error()) +
                                       "); showing every widget");
        return settings;
    }
    // From here on the defaults are out of play: an empty array, or one whose entries all fail,
    // shows no widget.
    HostSettings settings;
    std::size_t index = 0;
    const json::Array entries = document->root().get_array().value();
    for (json::Element entry : entries) {
        // Counts from 1 and includes skipped entries, so the number in a diagnostic is the entry's
        // place in the file.
        ++index;
        auto widget = read_entry(entry, configurations);
        if (widget.ok())
            settings.widgets.push_back(*widget);
        else
            settings.diagnostics.push_back(std::string(kPrefix) + "entry " + std::to_string(index) +
                                           " skipped: " + widget.error());
    }
    return settings;
}

namespace {

// Strict comparisons: rectangles that only touch do not meet. The stacking relies on this when it
// moves a widget to start exactly at the bottom of the avoided area.
bool meet(const ui::Rect& a, const ui::Rect& b) {
    return a.x < b.max_x() && b.x < a.max_x() && a.y < b.max_y() && b.y < a.max_y();
}

// The stacking of place_widgets, keeping `keep_free` clear or not.
std::optional<std::vector<ui::Rect>> stack(const std::vector<HostedWidget>& widgets, ui::Rect work_area,
                                           double gap, const std::optional<ui::Rect>& keep_free) {
    std::optional<ui::Rect> avoid;
    if (keep_free)
        avoid = ui::Rect{keep_free->x - gap, keep_free->y - gap, keep_free->width + 2 * gap,
                         keep_free->height + 2 * gap};
    std::vector<ui::Rect> frames;
    double right = work_area.max_x() - gap;  // the current column's right edge
    double y = work_area.y + gap;
    double column_width = 0;
    bool column_empty = true;
    for (const auto& w : widgets) {
        const ui::Size size = family_size(w.family);
        // A widget with its own position takes no room in the column and is not tested against
        // `avoid`, but still gets its frame at its own index.
        if (w.position) {
            frames.push_back({w.position->x, w.position->y, size.width, size.height});
            continue;
        }
        // Tries columns until the widget fits. With a work area of 1920 × 1080 at the origin, a
        // gap of 16 and widgets of 300 × 150, the tops are 16, 182 and so on to 846; the next,
        // 1012, would end at 1162, past 1064, so `right` goes from 1904 to 1588.
        for (;;) {
            if (avoid && meet(ui::Rect{right - size.width, y, size.width, size.height}, *avoid))
                y = avoid->max_y();
            const bool full = y + size.height > work_area.max_y() - gap;
            // Without an area to avoid, a widget too tall for even an empty column is placed
            // anyway; otherwise the loop would never end.
            if (!full || (column_empty && !avoid)) break;
            right -= std::max(column_width, column_empty ? size.width : 0.0) + gap;
            y = work_area.y + gap;
            column_width = 0;
            column_empty = true;
            // No room left of the work area's edge: the frame cannot be kept free.
            if (avoid && right - size.width < work_area.x) return std::nullopt;
        }
        frames.push_back({right - size.width, y, size.width, size.height});
        y += size.height + gap;
        column_width = std::max(column_width, size.width);
        column_empty = false;
    }
    return frames;
}

}  // namespace

std::vector<ui::Rect> place_widgets(const std::vector<HostedWidget>& widgets, ui::Rect work_area, double gap,
                                    std::optional<ui::Rect> keep_free) {
    if (keep_free)
        if (auto frames = stack(widgets, work_area, gap, keep_free)) return std::move(*frames);
    // With nothing to avoid, stack has no path that returns none, so the dereference holds.
    return *stack(widgets, work_area, gap, std::nullopt);
}

// For a 1920 × 1080 monitor at the origin the frame starts at x = 1920 - 620 - 24 = 1276, y = 56.
ui::Rect calendar_window_default_frame(ui::Rect monitor) {
    return {monitor.max_x() - 620 - 24, monitor.y + 56, 620, 372};
}

}  // namespace pb::widgetkit
