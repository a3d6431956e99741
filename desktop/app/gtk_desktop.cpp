#include "gtk_desktop.hpp"

#include <gtk/gtk.h>
#include "app/embedded_assets.hpp"
#include "config/app_origins.hpp"
#include "config/demo_page.hpp"
#include "config/product_icon.hpp"
#include "core/diagnostics.hpp"
#include "core/json/checked.hpp"
#include "core/json/document.hpp"
#include "core/main_queue.hpp"

#include "app/updater_choice.hpp"
#include "platform/appkit/gtk/gtk_layers.hpp"
#include "platform/appkit/gtk/gtk_reduce_motion.hpp"
#include "platform/appkit/gtk/gtk_screens.hpp"
#include "platform/appkit/gtk/gtk_windows.hpp"
#include "platform/shell/gtk/gtk_main_queue.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "platform/system/gtk/gtk_location_service.hpp"
#include "platform/system/gtk/gtk_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "platform/ui/gtk/layer_shell_placement.hpp"
#include "src/lib/startup.hpp"

namespace pb::app {
namespace {

// Waits in the page for its <html> element to report "ready" (data-state),
// or for the document to go first: the view's initial empty document,
// replaced by the page, is awaited in before the page is there.
constexpr const char* kAwaitReady =
    "const root = document.documentElement;"
    "if (root.dataset.state !== 'ready') await new Promise(function (resolve) {"
    "  new MutationObserver(function (changes, observer) {"
    "    if (root.dataset.state === 'ready') { observer.disconnect(); resolve(); }"
    "  }).observe(root, { attributes: true, attributeFilter: ['data-state'] });"
    "  addEventListener('pagehide', function () { resolve(); }, { once: true });"
    "});";

constexpr const char* kDemoStateScript =
    "return JSON.stringify({state: document.documentElement.dataset.state || '', "
    "errors: (window.__pbDemoErrors || ['the page did not load its error recorder']).map(String)});";

struct DemoState {
    std::string state;
    std::vector<std::string> errors;
};

Result<DemoState> read_state(const Result<std::string>& answer) {
    if (!answer.ok()) return Err{answer.error()};
    // The answer is the JSON text of a JSON string.
    PB_TRY_ASSIGN(auto outer, json::Document::parse(*answer));
    const auto text = json::get<std::string_view>(outer.root());
    if (!text) return Err{"the demo page answered no text"};
    PB_TRY_ASSIGN(auto doc, json::Document::parse(*text));
    const json::Element root = doc.root();
    DemoState out;
    const auto state = json::at_key(root, "state");
    if (auto value = state ? json::get<std::string_view>(*state) : std::nullopt)
        out.state = std::string(*value);
    const auto errors = json::at_key(root, "errors");
    if (auto list = errors ? json::get<json::Array>(*errors) : std::nullopt) {
        for (auto e : *list)
            if (auto error = json::get<std::string_view>(e)) out.errors.emplace_back(*error);
    }
    return out;
}

// How long a script that failed to run waits before it is run again.
constexpr double kRetrySeconds = 0.1;

// Waits for the demo page to report "ready", then hands over the errors it
// recorded; a wait that ends with the document it ran in starts again.
void await_demo_ready(shell::gtk::GtkApp& app, std::function<void(std::vector<std::string>)> done) {
    auto main = app.webview_window("main");
    if (!main) return;
    main->call_async(std::string(kAwaitReady) + kDemoStateScript, [&app, done](Result<std::string> answer) {
        auto state = read_state(answer);
        if (state.ok() && state->state == "ready") return done(std::move(state->errors));
        if (state.ok()) return await_demo_ready(app, done);
        main_queue().post_after(kRetrySeconds, [&app, done] { await_demo_ready(app, done); });
    });
}

// Makes `calls` page calls one after another in the main window's page and
// hands over the page's own measure of them.
void time_page_calls(shell::gtk::GtkApp& app, long calls, std::function<void(long, Result<double>)> done) {
    auto main = app.webview_window("main");
    if (!main) return done(calls, Err{"no window main"});
    const std::string body =
        "const start = performance.now();"
        "for (let i = 0; i < " +
        std::to_string(calls) +
        "; ++i)"
        "  await window.__PB__.invoke('get_app_zoom', {});"
        "return performance.now() - start;";
    main->call_async(body, [calls, done](Result<std::string> answer) {
        if (!answer.ok()) return done(calls, Err{answer.error()});
        auto doc = json::Document::parse(*answer);
        const auto ms = doc.ok() ? json::get<double>(doc->root()) : std::nullopt;
        if (!ms) return done(calls, Err{"the page answered no number: " + *answer});
        done(calls, *ms);
    });
}

void run_page_script(shell::gtk::GtkApp& app, const std::string& body,
                     std::function<void(Result<std::string>)> done) {
    auto main = app.webview_window("main");
    if (!main) {
        if (done) done(Err{"no window main"});
        return;
    }
    main->call_async(body, [done](Result<std::string> answer) {
        if (done) done(std::move(answer));
    });
}

}  // namespace

void read_demo_page_errors(shell::gtk::GtkApp& app,
                           std::function<void(Result<std::vector<std::string>>)> done) {
    auto main = app.webview_window("main");
    if (!main) return done(Err{"no window main"});
    main->call_async(kDemoStateScript, [done](Result<std::string> answer) {
        auto state = read_state(answer);
        if (!state.ok()) return done(Err{state.error()});
        done(std::move(state->errors));
    });
}

int run_gtk_desktop(GtkDesktopOptions options) {
    // Detached tasks may still reach these while the process ends, so they
    // are never destroyed.
    static auto* queue = new shell::gtk::GtkMainQueue();
    install_main_queue(queue->queue());

    static auto* notifications = new system::gtk::GtkNotificationCenter();
    // GeoClue knows the program by its desktop entry's name.
    static auto* location = new system::gtk::GtkLocationService(
        std::string(config::kBundleIdentifier), options.location_on_session_bus
                                                    ? system::gtk::GtkLocationService::Bus::Session
                                                    : system::gtk::GtkLocationService::Bus::System);
    system::install(*notifications, *location);

    // The overlay on the desktop: screens from GDK's monitors, its panels as
    // real windows painted by the view layer (with Pango, as the controller
    // lays them out for its hit-testing). X11 throughout (XWayland on a Wayland session): a
    // Wayland client can neither place a window at a screen edge nor see the
    // pointer outside its own windows. Where the compositor keeps X11
    // windows below nowhere but offers the layer shell (wlroots), the desktop
    // calendar window goes on its Wayland display instead.
    std::string no_layer_shell;
    const bool layer_shell =
        ui::gtk::desktop_surfaces_offered(&no_layer_shell) == ui::gtk::DesktopSurfaces::layer_shell;
    // X11 first: the default display.
    gdk_set_allowed_backends(layer_shell ? "x11,wayland" : "x11");
    // The windows' class (WM_CLASS, both parts) is the desktop entry's name,
    // as docks and task switchers match windows to entries by it. GTK's
    // start sets the class from the program's name, so it is set after.
    const std::string window_class(config::kBundleIdentifier);
    g_set_prgname(window_class.c_str());
    if (gtk_init_check(nullptr, nullptr)) {
        gdk_set_program_class(window_class.c_str());
        if (layer_shell) (void)ui::gtk::open_layer_shell_display(no_layer_shell);
        // Said once, as the platform says what it cannot do.
        if (!no_layer_shell.empty())
            diag::report("gtk", "the desktop calendar window cannot stay below other windows here",
                         no_layer_shell);
        static auto* screens = new appkit::gtk::GtkScreens();
        static auto* windows = new appkit::gtk::GtkWindows(queue->queue(), *screens, options.overlay_windows);
        static auto* layers = new appkit::gtk::GtkLayers(queue->queue());
        static auto* reduce_motion = new appkit::gtk::GtkReduceMotion();
        appkit::install_screen_system(*screens);
        appkit::install_window_system(*windows);
        appkit::install_layer_system(*layers);
        appkit::install_reduce_motion_setting(*reduce_motion);
    }

    static shell::gtk::GtkApp* running = nullptr;
    // A click on a notification brings the program forward, as activating it does.
    notifications->on_click([](const std::string&) {
        if (running) running->reopen();
    });

    shell::gtk::GtkBackendOptions o;
    o.args = options.args;
    o.assets = demo_page_assets();
    if (options.demo_page) {
        o.main_page = config::demo_page_url();
        // The calendar window's page of the web origin, which the demo does not reach.
        o.page_replacements.emplace(std::string(config::kWebOrigin) + "/?widget=calendar",
                                    config::demo_calendar_url());
    }
    o.window_icons = config::product_icons();
    o.launcher = options.launcher;
    o.web_sandbox = options.web_sandbox;
    o.observe_run_event = options.observe_run_event;
    o.on_started = [started = options.on_started, demo_page = options.demo_page,
                    ready = options.on_demo_ready, calls = options.page_calls, timed = options.on_page_calls,
                    script = options.page_script,
                    scripted = options.on_page_script](shell::gtk::GtkApp& app) {
        running = &app;
        if (started) started(app);
        if (!demo_page || (!ready && calls <= 0 && script.empty())) return;
        await_demo_ready(app, [&app, ready, calls, timed, script, scripted](std::vector<std::string> errors) {
            if (ready) ready(std::move(errors));
            if (calls > 0 && timed) time_page_calls(app, calls, timed);
            if (!script.empty()) run_page_script(app, script, scripted);
        });
    };
    shell::gtk::GtkBackend backend(*queue, std::move(o));

    StartupEnvironment env;
    if (options.demo_page)
        env.steps = default_setup_steps(std::make_shared<shell::headless::HeadlessUpdaterService>());
    else
        env.steps = default_setup_steps(desktop_updater_service(built_self_update()));
    const int code = run(backend, env);
    running = nullptr;
    return code;
}

}  // namespace pb::app
