// Page zoom: the zoom file "zoom" in the app data directory, the menu's zoom
// ladder, the commit protocol shared with the zoom commands, and the View
// menu with its reload and summary items.

#include "src/lib/zoom.hpp"

#include <charconv>
#include <cmath>
#include <mutex>

#include "core/files.hpp"
#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/json/lenient.hpp"
#include "core/json/writer.hpp"
#include "core/unicode.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/placement.hpp"

namespace pb {
namespace {

// Slack for values that rounding left just beside a level. A zoom of 1.0999999999 counts as 1.1,
// so zooming in gives 1.25 and not a step to 1.1 that nobody would see.
constexpr double kStepTolerance = 0.000001;

// A decimal floating-point number and nothing else: an optional sign,
// digits with an optional point and exponent (or inf / nan).
std::optional<double> parse_decimal(std::string_view s) {
    // from_chars accepts a minus but no plus, so the plus is removed by hand. A second sign is
    // refused here, or "+-1" would be read as -1.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '+' || s.front() == '-')) return std::nullopt;
    }
    if (s.empty()) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The number must use up the whole text: "1.5x" stops early and is refused, and "1e999" fails
    // as out of range.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

// Null has two meanings: with `error` set the menu could not be listed, with `error` untouched
// there is no View menu. Callers must pass in a successful status and look at it after a null,
// since success does not reset it.
std::shared_ptr<shell::Submenu> find_view_submenu(const shell::Menu& menu, Status& error) {
    auto items = menu.items();
    if (!items.ok()) {
        error = Err{std::move(items).error()};
        return nullptr;
    }
    for (const auto& entry : *items) {
        if (entry->kind() != shell::MenuEntryKind::Submenu) continue;
        auto title = entry->text();
        if (!title.ok()) continue;  // an unreadable title is passed over
        if (*title == "View" || *title == "보기") return std::dynamic_pointer_cast<shell::Submenu>(entry);
    }
    return nullptr;
}

}  // namespace

double zoom_ladder_in(double zoom) {
    if (zoom >= 1.999999) return zoom;
    const double t = zoom + kStepTolerance;
    for (std::size_t i = 0; i + 1 < zoom_ladder.size(); ++i)
        if (zoom_ladder[i] > t) return zoom_ladder[i];
    return 2.0;
}

// The mirror of zoom_ladder_in: 0.85 gives 0.8, 3.0 gives 2.0, and 0.45 stays as it is. The loop
// stops at index 1 so that the unsigned index cannot wrap below zero; the final return covers
// level 0.
double zoom_ladder_out(double zoom) {
    if (zoom <= 0.500001) return zoom;
    const double t = zoom - kStepTolerance;
    for (std::size_t i = zoom_ladder.size() - 1; i >= 1; --i)
        if (t > zoom_ladder[i]) return zoom_ladder[i];
    return 0.5;
}

ZoomSettings parse_zoom_settings(std::string_view text) {
    if (!text::is_valid_utf8(text)) return {};
    // The bare form is tried first, so "1.25" gives zoom 1.25 with `unified` false. An
    // out-of-range "5" goes on to the JSON reading, where it is no object and so ends as the
    // defaults.
    if (auto v = parse_decimal(text::trim_white_space(text)); v && zoom_in_range(*v)) return {*v, false};

    auto doc = json::Document::parse(text);
    if (!doc.ok()) return {};
    // A repeated key keeps its last value, as a map would.
    const auto obj = json::Keyed::of(doc->root());
    if (!obj) return {};
    const auto zoom = obj->find("zoom");
    const auto v = zoom ? json::get<double>(*zoom) : std::nullopt;  // any number
    if (!v || !zoom_in_range(*v)) return {};
    const auto unified = obj->find("unified");
    // A bad zoom discards the whole record, but a missing or non-boolean "unified" only counts as
    // false and the zoom is kept.
    return {*v, unified && json::get<bool>(*unified).value_or(false)};
}

// The version is written for the file's sake only: parse_zoom_settings does not look at it.
std::string zoom_settings_text(bool unified, double zoom) {
    json::Writer w;
    w.begin_object()
        .key("unified")
        .boolean(unified)
        .key("version")
        .integer(2)
        .key("zoom")
        .number(zoom)
        .end_object();
    return std::move(w).take();
}

std::optional<std::filesystem::path> zoom_file_path(const shell::AppHandle& app) {
    return app_data_file(app, "zoom");
}

// No path, an unreadable file and unusable text all give the defaults, so a caller cannot tell a
// first run from a damaged file.
ZoomSettings load_zoom_settings(const shell::AppHandle& app) {
    const auto path = zoom_file_path(app);
    if (!path) return {};
    auto text = files::read_file(*path);
    if (!text.ok()) return {};
    return parse_zoom_settings(*text);
}

bool save_zoom_settings(const shell::AppHandle& app, bool unified, double zoom) {
    const auto path = zoom_file_path(app);
    if (!path) return false;
    return files::replace_via(*path, path->parent_path() / "zoom.tmp", zoom_settings_text(unified, zoom))
        .ok();
}

bool commit_zoom(const shell::AppHandle& app, shell::Window& main, ZoomState& state, double zoom,
                 bool unified) {
    // Disk first, then the webview, then memory. `state` must be assigned last because the
    // write-back takes the old values from it: going from 1.0 to 1.1, a failed set_zoom puts 1.0
    // back in the file.
    if (!save_zoom_settings(app, unified, zoom)) return false;
    if (!main.set_zoom(zoom).ok()) {
        (void)save_zoom_settings(app, state.unified, state.zoom);
        return false;
    }
    state.zoom = zoom;
    state.unified = unified;
    return true;
}

void apply_stored_zoom(const shell::AppHandle& app, double zoom) {
    auto main = app.window("main");
    if (!main) return;
    // The webview starts at 1.0, so only a stored zoom that differs is applied.
    if (std::fabs(zoom - 1.0) > 2.220446049250313e-16) (void)main->set_zoom(zoom);
    // Needed at 1.0 too, so it stands outside the zoom condition.
    ensure_main_window_size(*main);
}

// The menu is completed before set_app_menu installs it, so an early return on an error leaves the
// application's current menu in place. Zooming in has two items because each carries one
// accelerator, Plus or =; handle_app_menu_event treats both alike.
Result<std::shared_ptr<shell::Menu>> add_view_menu_items(const shell::AppHandle& app) {
    shell::MenuFactory& menus = app.menus();
    PB_TRY_ASSIGN(auto menu, menus.default_menu());
    PB_TRY_ASSIGN(auto zoom_in, menus.item({"zoom_in", "확대", true, "CmdOrCtrl+Plus"}));
    PB_TRY_ASSIGN(auto zoom_in_alt, menus.item({"zoom_in_alt", "확대 (=)", true, "CmdOrCtrl+="}));
    PB_TRY_ASSIGN(auto zoom_out, menus.item({"zoom_out", "축소", true, "CmdOrCtrl+-"}));
    PB_TRY_ASSIGN(auto zoom_reset, menus.item({"zoom_reset", "실제 크기", true, "CmdOrCtrl+0"}));
    PB_TRY_ASSIGN(auto reload, menus.item({"reload", "새로고침", true, "CmdOrCtrl+R"}));
    // Built in one order, shown in another: reload first.
    const std::shared_ptr<shell::MenuEntry> view_items[] = {reload, zoom_in, zoom_in_alt, zoom_out,
                                                            zoom_reset};

    Status listed;
    if (auto view = find_view_submenu(*menu, listed)) {
        PB_TRY_ASSIGN(auto separator, menus.separator());
        PB_TRY(view->append(separator));
        for (const auto& item : view_items) PB_TRY(view->append(item));
    } else {
        // A null may also mean that the listing failed. That error must end the work here, or a
        // second View menu could be added beside an unseen one.
        PB_TRY(listed);
        PB_TRY_ASSIGN(auto created, menus.submenu("View", shell::EntryState::Enabled));
        for (const auto& item : view_items) PB_TRY(created->append(item));
        PB_TRY(menu->append(created));
    }

    PB_TRY_ASSIGN(auto summary,
                  menus.item({"mac_notch_summary", "오늘 할 일 요약", true, "CmdOrCtrl+Alt+T"}));
    // Searched again because the submenu may have been created just above. If none is found, the
    // summary item is left out without an error.
    auto view = find_view_submenu(*menu, listed);
    PB_TRY(listed);
    if (view) {
        PB_TRY_ASSIGN(auto separator, menus.separator());
        PB_TRY(view->append(separator));
        PB_TRY(view->append(summary));
    }

    PB_TRY(menus.set_app_menu(menu));
    return menu;
}

void handle_app_menu_event(const shell::AppHandle& app, const std::string& id) {
    if (id == "reload") {
        // Not limited to the app origins: a reload is harmless on any page.
        if (auto main = app.window("main")) (void)main->eval("location.reload()");
        return;
    }
    if (id == "mac_notch_summary") {
        notch_native().show_summary();
        return;
    }
    // Null stands for the reset to 1.0, so unknown ids have to return here, before a null step
    // could be taken for a reset.
    double (*step)(double) = nullptr;
    if (id == "zoom_in" || id == "zoom_in_alt")
        step = &zoom_ladder_in;
    else if (id == "zoom_out")
        step = &zoom_ladder_out;
    else if (id != "zoom_reset")
        return;

    auto main = app.window("main");
    if (!main) return;
    auto state = app.try_state<ZoomState>();
    if (!state) return;
    double next = 1.0;
    bool committed = false;
    {
        // Held from reading the old zoom to storing the new one, as commit_zoom requires.
        // Otherwise two quick steps could both start from the same level and one would be lost.
        std::lock_guard lock(state->mutex);
        next = step ? step(state->zoom) : 1.0;
        committed = commit_zoom(app, *main, *state, next, state->unified);
    }
    // Sent only once the lock is released.
    if (committed) (void)emit_app_zoom_changed(app, next);
}

Status emit_app_zoom_changed(const shell::AppHandle& app, double zoom) {
    return app.emit_all("pb-app-zoom-changed", json::format_double(zoom));
}

}  // namespace pb
