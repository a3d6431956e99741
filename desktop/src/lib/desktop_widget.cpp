// The desktop calendar window: its settings file "desktop-widget.json", read
// afresh by every operation and replaced whole, the switch, the window
// with its fixed options and placement, and its move listener.

#include "src/lib/desktop_widget.hpp"

#include <mutex>

#include "config/app_origins.hpp"
#include "core/diagnostics.hpp"
#include "core/files.hpp"
#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "core/numbers.hpp"
#include "platform/shell/geometry.hpp"
#include "src/lib/managed_state.hpp"

namespace pb {
namespace {

constexpr double kWidgetWidth = 620, kWidgetHeight = 372;
constexpr double kRightMargin = 24, kTopMargin = 56;

Result<bool> read_enabled(const json::Element& e) {
    const auto enabled = json::get<bool>(e);
    if (!enabled) return Err{"\"enabled\" must be a boolean"};
    return *enabled;
}

// Null: absent. Otherwise an integer without fraction or exponent in the
// 32-bit range.
Result<std::optional<std::int32_t>> read_coordinate(const json::Element& e) {
    if (e.is_null()) return std::optional<std::int32_t>{};
    if (const auto v = json::get<std::int64_t>(e); v && *v >= INT32_MIN && *v <= INT32_MAX)
        return std::optional<std::int32_t>{static_cast<std::int32_t>(*v)};
    return Err{"a coordinate must be a 32-bit integer or null"};
}

// t(): the product cut toward zero into the 32-bit range; NaN gives 0.
std::int64_t scaled(double logical, double scale) {
    return shell::to_physical(logical, scale);
}

}  // namespace

Result<WidgetPrefs> parse_widget_prefs(std::string_view text) {
    PB_TRY_ASSIGN(auto doc, json::Document::parse(text));
    const json::Element root = doc.root();
    WidgetPrefs prefs;
    if (const auto arr = json::get<json::Array>(root)) {
        const auto enabled = json::at(*arr, 0), x = json::at(*arr, 1), y = json::at(*arr, 2);
        if (arr->size() != 3 || !enabled || !x || !y) return Err{"expected an array of three elements"};
        PB_TRY_ASSIGN(prefs.enabled, read_enabled(*enabled));
        PB_TRY_ASSIGN(prefs.x, read_coordinate(*x));
        PB_TRY_ASSIGN(prefs.y, read_coordinate(*y));
        return prefs;
    }
    const auto obj = json::get<json::Object>(root);
    if (!obj) return Err{"expected an object or an array"};
    bool seen_enabled = false, seen_x = false, seen_y = false;
    for (auto field : *obj) {
        bool* seen = nullptr;
        if (field.key == "enabled")
            seen = &seen_enabled;
        else if (field.key == "x")
            seen = &seen_x;
        else if (field.key == "y")
            seen = &seen_y;
        else
            continue;  // other members are skipped
        if (*seen) return Err{"duplicate field `" + std::string(field.key) + "`"};
        *seen = true;
        if (field.key == "enabled") {
            PB_TRY_ASSIGN(prefs.enabled, read_enabled(field.value));
        } else if (field.key == "x") {
            PB_TRY_ASSIGN(prefs.x, read_coordinate(field.value));
        } else {
            PB_TRY_ASSIGN(prefs.y, read_coordinate(field.value));
        }
    }
    if (!seen_enabled) return Err{"missing field `enabled`"};
    return prefs;
}

std::string widget_prefs_text(const WidgetPrefs& prefs) {
    json::Writer w;
    w.begin_object().key("enabled").boolean(prefs.enabled);
    w.key("x");
    prefs.x ? w.integer(*prefs.x) : w.null();
    w.key("y");
    prefs.y ? w.integer(*prefs.y) : w.null();
    w.end_object();
    return std::move(w).take();
}

shell::PhysicalPosition default_widget_position(const shell::Monitor& monitor) {
    const double s = monitor.scale_factor;
    // Each product is cut on its own before the sums.
    const std::int64_t x = std::int64_t{monitor.position.x} + monitor.size.width - scaled(kWidgetWidth, s) -
                           scaled(kRightMargin, s);
    const std::int64_t y = std::int64_t{monitor.position.y} + scaled(kTopMargin, s);
    return {num::clamp_to_int32(x), num::clamp_to_int32(y)};
}

std::optional<std::filesystem::path> widget_prefs_path(const shell::AppHandle& app) {
    return app_data_file(app, "desktop-widget.json");
}

WidgetPrefs load_widget_prefs(const shell::AppHandle& app) {
    const auto path = widget_prefs_path(app);
    if (!path) return {};
    auto text = files::read_file(*path, std::size_t(1) << 20);
    if (!text.ok()) return {};
    auto prefs = parse_widget_prefs(*text);
    return prefs.ok() ? *prefs : WidgetPrefs{};
}

void save_widget_prefs(const shell::AppHandle& app, const WidgetPrefs& prefs) {
    const auto path = widget_prefs_path(app);
    if (!path) return;
    // Replaced whole, so a process killed mid-write leaves the old or the new
    // file; a link at the name is replaced, never written through. A failed
    // write is dropped.
    (void)files::replace_atomically(*path, widget_prefs_text(prefs));
}

void set_desktop_widget_enabled(const shell::AppHandle& app, bool enabled) {
    WidgetPrefs prefs = load_widget_prefs(app);
    prefs.enabled = enabled;
    save_widget_prefs(app, prefs);

    if (enabled)
        open_desktop_widget_window(app);
    else if (auto widget = app.window("widget"))
        (void)widget->destroy();  // a close request would only hide it

    if (auto check = app.try_state<TrayWidgetCheck>()) {
        std::shared_ptr<shell::CheckMenuItem> item;
        {
            std::lock_guard lock(check->mutex);
            item = check->item;
        }
        if (item) (void)item->set_checked(enabled);
    }
}

void open_desktop_widget_window(const shell::AppHandle& app) {
    if (auto existing = app.window("widget")) {
        (void)existing->show();
        (void)existing->set_always_below(true);
        return;
    }
    const WidgetPrefs prefs = load_widget_prefs(app);

    shell::WindowOptions o;
    o.label = "widget";
    o.url = std::string(config::kWebOrigin) + "/?widget=calendar";
    o.title = "Plumeboard 달력 위젯";
    o.inner_size = shell::LogicalSize{kWidgetWidth, kWidgetHeight};
    o.resizable = false;
    o.decorations = false;
    o.transparent = true;
    o.focused = false;
    o.always_below = true;
    o.visible_on_all_workspaces = true;
    o.drag_drop = false;
    if (prefs.x && prefs.y) o.position = shell::PhysicalPosition{*prefs.x, *prefs.y};

    auto created = app.create_window(o);
    if (!created.ok()) {
        diag::report("plumeboard", "desktop widget window failed", created.error());
        return;
    }
    shell::Window& window = **created;
    // An x without a y: the window stays where the framework put it.
    if (!prefs.x) {
        if (auto primary = window.primary_monitor(); primary.ok() && primary->has_value())
            (void)window.set_outer_position(default_widget_position(**primary));
    }
    (void)window.set_always_below(true);

    // The window must not keep the application alive through its own listener.
    window.on_event([weak = app.weak()](shell::Window&, shell::WindowEvent& event) {
        if (event.kind() != shell::WindowEventKind::Moved) return;
        auto handle = weak.lock();
        if (!handle) return;
        WidgetPrefs moved = load_widget_prefs(*handle);
        moved.x = event.position().x;
        moved.y = event.position().y;
        save_widget_prefs(*handle, moved);
    });
}

}  // namespace pb
