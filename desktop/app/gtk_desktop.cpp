#include "gtk_desktop.hpp"

#include <gtk/gtk.h>
#include "app/embedded_assets.hpp"
#include "config/demo_page.hpp"
#include "core/main_queue.hpp"

#include "macnative/overlay/blob_controller.hpp"
#include "platform/appkit/gtk/gtk_layers.hpp"
#include "platform/appkit/gtk/gtk_screens.hpp"
#include "platform/appkit/gtk/gtk_windows.hpp"
#include "platform/shell/gtk/gtk_main_queue.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "platform/system/gtk/gtk_notification_center.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/system_services.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "src/lib/startup.hpp"
#include "src/lib/updater_glue.hpp"

namespace pb::app {
namespace {

// How often the page is asked whether every call has answered.
constexpr double kReadyPollSeconds = 0.1;

// Asks the demo page until it reports "ready" on its <html> element.
void poll_demo_ready(shell::gtk::GtkApp& app, std::function<void()> done) {
    auto main = app.webview_window("main");
    if (!main) return;
    main->call_async(
        "return document.documentElement.dataset.state || '';", [&app, done](Result<std::string> state) {
            if (state.ok() && *state == "\"ready\"") return done();
            main_queue().post_after(kReadyPollSeconds, [&app, done] { poll_demo_ready(app, done); });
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

    // The overlay on the desktop: screens from GDK's monitors, its panels as
    // real windows painted by the view layer with the measurer its clicks are
    // hit-tested with. X11 throughout (XWayland on a Wayland session): a
    // Wayland client can neither place a window at a screen edge nor see the
    // pointer outside its own windows.
    gdk_set_allowed_backends("x11");
    if (gtk_init_check(nullptr, nullptr)) {
        static auto* measurer = new ui::PangoMeasurer();
        macnative::installOverlayTextMeasurer(*measurer);
        static auto* screens = new appkit::gtk::GtkScreens();
        static auto* windows = new appkit::gtk::GtkWindows(queue->queue(), *screens);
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
    if (options.demo_page) o.main_page = config::demo_page_url();
    o.launcher = options.launcher;
    o.web_sandbox = options.web_sandbox;
    o.on_started = [started = options.on_started,
                    ready = options.demo_page ? options.on_demo_ready
                                              : std::function<void()>{}](shell::gtk::GtkApp& app) {
        running = &app;
        if (started) started(app);
        if (ready) poll_demo_ready(app, ready);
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
