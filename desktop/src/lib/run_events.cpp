/*
 * Routes the platform's run events to the window and overlay helpers. A deep link goes into the
 * pending queue before any script is tried, so a link that arrives while "main" is missing, or
 * while its page is on a foreign origin, waits there for open_url_drain.
 */
#include "src/lib/run_events.hpp"

#include "config/app_origins.hpp"
#include "core/json/writer.hpp"
#include "src/lib/managed_state.hpp"
#include "src/lib/notch_native.hpp"
#include "src/lib/placement.hpp"

namespace pb {

std::optional<std::string> open_url_script(std::string_view url) {
    if (!is_app_deep_link(url)) return std::nullopt;
    return "window.dispatchEvent(new CustomEvent('pb-open-url',{detail:{url:" + json::string_literal(url) +
           "}}))";
}

// Since `script` goes between the braces as it is, callers must escape their own values first. The
// comparison uses location.host, which carries any non-default port, so the port has to match too.
std::string guard_script_for_app_origins(std::string_view script) {
    std::string out = "if ((window.location.protocol === 'https:' && window.location.host === '";
    out += config::kWebHost;
    out += "') || (window.location.protocol === '";
    out += config::kAssetScheme;
    out +=
        ":' && window.location.host === 'localhost') || ((window.location.protocol === 'http:' || "
        "window.location.protocol === 'https:') && window.location.host === '";
    out += config::kLocalAssetHost;
    out += "')) {";
    out += script;
    out += "}";
    return out;
}

void handle_run_event(shell::AppHandle& app, const shell::RunEvent& event) {
    if (const auto* opened = std::get_if<shell::OpenedUrlsEvent>(&event)) {
        for (const auto& url : opened->urls) {
            if (!is_app_deep_link(url)) continue;
            pending_open_urls().push(url);
            auto main = app.window("main");
            if (!main) continue;
            if (auto script = open_url_script(url)) (void)main->eval(guard_script_for_app_origins(*script));
        }
        // Runs once per event, even when none of its URLs was a deep link.
        restore_main_window(app);
    } else if (std::holds_alternative<shell::ExitEvent>(event)) {
        notch_native().clear();
    } else if (std::holds_alternative<shell::ReadyEvent>(event)) {
        if (auto main = app.window("main")) ensure_main_window_on_screen(*main);
    } else if (std::holds_alternative<shell::ReopenEvent>(event)) {
        restore_main_window(app);
    }
}

}  // namespace pb
