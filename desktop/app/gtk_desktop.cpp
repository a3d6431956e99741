#include "gtk_desktop.hpp"

#include "app/embedded_assets.hpp"
#include "config/demo_page.hpp"
#include "core/main_queue.hpp"
#include "platform/appkit/headless/headless_layers.hpp"
#include "platform/appkit/headless/headless_screens.hpp"
#include "platform/appkit/headless/headless_windows.hpp"
#include "platform/shell/gtk/gtk_main_queue.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "platform/system/gtk/gtk_notification_center.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/system_services.hpp"
#include "src/lib/startup.hpp"
#include "src/lib/updater_glue.hpp"

namespace pb::app {
namespace {

// Waits in the page for its <html> element to report "ready" (data-state),
// answering "left" when the document goes first: the view's initial empty
// document, replaced by the page, is awaited in before the page is there.
constexpr const char* kAwaitReady =
    "const root = document.documentElement;"
    "if (root.dataset.state === 'ready') return 'ready';"
    "return await new Promise(function (resolve) {"
    "  new MutationObserver(function (changes, observer) {"
    "    if (root.dataset.state === 'ready') { observer.disconnect(); resolve('ready'); }"
    "  }).observe(root, { attributes: true, attributeFilter: ['data-state'] });"
    "  addEventListener('pagehide', function () { resolve('left'); }, { once: true });"
    "});";

// How long a script that failed to run waits before it is run again.
constexpr double kRetrySeconds = 0.1;

void await_demo_ready(shell::gtk::GtkApp& app, std::function<void()> done) {
    auto main = app.webview_window("main");
    if (!main) return;
    main->call_async(kAwaitReady, [&app, done](Result<std::string> state) {
        if (state.ok() && *state == "\"ready\"") return done();
        if (state.ok()) return await_demo_ready(app, done);
        main_queue().post_after(kRetrySeconds, [&app, done] { await_demo_ready(app, done); });
    });
}

}  // namespace

int run_gtk_desktop(GtkDesktopOptions options) {
    // Detached tasks may still reach these while the process ends, so they
    // are never destroyed.
    static auto* queue = new shell::gtk::GtkMainQueue();
    install_main_queue(queue->queue());

    static auto* notifications = new system::gtk::GtkNotificationCenter();
    static auto* location = new system::HeadlessLocationService();
    system::install(*notifications, *location);

    // The overlay's panels keep their headless stand-ins on this backend.
    static auto* screens = new appkit::headless::HeadlessScreens();
    static auto* windows = new appkit::headless::HeadlessWindows(queue->queue());
    static auto* layers = new appkit::headless::HeadlessLayers();
    static auto* reduce_motion = new appkit::headless::HeadlessReduceMotion();
    appkit::install_screen_system(*screens);
    appkit::install_window_system(*windows);
    appkit::install_layer_system(*layers);
    appkit::install_reduce_motion_setting(*reduce_motion);

    static shell::gtk::GtkApp* running = nullptr;
    // A click on a notification brings the program forward, as activating it does.
    notifications->on_click([](const std::string&) {
        if (running) running->reopen();
    });

    shell::gtk::GtkBackendOptions o;
    o.args = options.args;
    o.assets = demo_page_assets();
    if (options.demo_page) o.main_page = config::demo_page_url();
    o.launcher = options.launcher;
    o.web_sandbox = options.web_sandbox;
    o.on_started = [started = options.on_started,
                    ready = options.demo_page ? options.on_demo_ready
                                              : std::function<void()>{}](shell::gtk::GtkApp& app) {
        running = &app;
        if (started) started(app);
        if (ready) await_demo_ready(app, ready);
    };
    shell::gtk::GtkBackend backend(*queue, std::move(o));

    StartupEnvironment env;
    if (options.demo_page)
        env.steps = default_setup_steps(std::make_shared<shell::headless::HeadlessUpdaterService>());
    else
        env.steps = default_setup_steps(make_app_updater_service());
    const int code = run(backend, env);
    running = nullptr;
    return code;
}

}  // namespace pb::app
