// The shell-facing and inert commands: zoom, deep-link drain, the desktop
// calendar's two commands, and the commands that answer without doing anything.

#include <algorithm>
#include <cmath>

#include "core/json/writer.hpp"
#include "src/lib/commands.hpp"
#include "src/lib/desktop_widget.hpp"
#include "src/lib/placement.hpp"
#include "src/lib/run_events.hpp"
#include "src/lib/zoom.hpp"

namespace pb::bridge {
namespace {

std::string number_json(double v) {
    return json::format_double(v);
}

// Accepts 1 to 64 bytes of ASCII letters, digits, "_" and "-": "note_7-a" passes, while "a'b"
// fails at the quote. desktop_widget_open_note relies on this when it places the id inside a
// script.
bool valid_note_id(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (unsigned char c : id)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-'))
            return false;
    return true;
}

}  // namespace

Answer get_app_zoom(const shell::AppHandle& app) {
    auto state = app.try_state<ZoomState>();
    if (!state) return std::string("null");
    std::lock_guard lock(state->mutex);
    return number_json(state->zoom);
}

// Refusals answer null rather than an error; a number means the zoom was committed. The lock spans
// commit_zoom, so concurrent calls cannot interleave their file writes and webview calls.
Answer set_app_zoom(const shell::AppHandle& app, double zoom) {
    if (!zoom_in_range(zoom)) return std::string("null");
    auto main = app.window("main");
    if (!main) return std::string("null");
    auto state = app.try_state<ZoomState>();
    if (!state) return std::string("null");
    std::lock_guard lock(state->mutex);
    if (!commit_zoom(app, *main, *state, zoom, true)) return std::string("null");
    return number_json(zoom);
}

Answer unify_app_zoom(const shell::AppHandle& app, double css_zoom) {
    // NaN is false in both comparisons and would slip through them, hence the separate isfinite
    // test.
    if (!std::isfinite(css_zoom) || css_zoom < 0.5 || css_zoom > 2.0) return std::string("null");
    auto state = app.try_state<ZoomState>();
    if (!state) return std::string("null");
    auto main = app.window("main");
    if (!main) return std::string("null");
    // Taken before `unified` is read, so that two calls cannot both fold their factor in.
    std::lock_guard lock(state->mutex);
    // The page's CSS zoom is folded in at most once.
    if (state->unified) return number_json(state->zoom);
    // The two zooms multiply: a CSS zoom of 1.25 over a stored 1.2 gives 1.5, which is then held
    // within kMinZoom and kMaxZoom.
    const double next = std::clamp(css_zoom * state->zoom, kMinZoom, kMaxZoom);
    if (!commit_zoom(app, *main, *state, next, true)) return std::string("null");
    return number_json(next);
}

// Empties the queue, so a second call with no new link in between answers an empty array.
Answer open_url_drain() {
    json::Writer w;
    w.begin_array();
    for (const auto& url : pending_open_urls().drain()) w.string(url);
    w.end_array();
    return std::move(w).take();
}

Answer desktop_widget_open_note(const shell::AppHandle& app, const std::string& note_id) {
    // Checked first, so a bad id neither raises the window nor reaches the page.
    if (!valid_note_id(note_id)) return Err{"invalid note id"};
    restore_main_window(app);
    if (auto main = app.window("main")) {
        // The id holds only letters, digits, "_" and "-", so it needs no escaping.
        const std::string script =
            "window.dispatchEvent(new CustomEvent('pb-open-note', { detail: { noteId: '" + note_id +
            "' } }))";
        (void)main->eval(guard_script_for_app_origins(script));
    }
    return std::string("null");
}

Answer desktop_widget_set_enabled(const shell::AppHandle& app, bool enabled) {
    set_desktop_widget_enabled(app, enabled);
    return std::string("null");
}

Answer request_push_permission() {
    return std::string("null");
}

Answer live_activity_refuse() {
    return Err{std::string(kLiveActivityRefusal)};
}

// Answers an empty list rather than the refusal, so a page that polls has nothing to handle.
Answer live_activity_drain_events() {
    return std::string("[]");
}

}  // namespace pb::bridge
