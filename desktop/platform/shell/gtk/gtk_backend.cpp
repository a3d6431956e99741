// The application's life on GTK: registration on the session bus decides
// whether this is the primary instance; there the shell runtime creates the
// windows, runs setup and delivers Ready, then GApplication's loop runs:
// "open" carries URLs (also those of a second launch), "activate" of a second
// launch without URLs is a reopen. The runtime delivers Exit after the loop.

#include "platform/shell/gtk/gtk_backend.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <map>
#include <mutex>

#include "core/boundary.hpp"
#include "core/diagnostics.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/shell/gtk/gtk_dialogs.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"
#include "platform/shell/gtk/gtk_tray.hpp"
#include "platform/shell/gtk/gtk_tray_folders.hpp"
#include "platform/shell/runtime/runtime.hpp"
#include "platform/system/notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "platform/ui/gtk/x11_display_loss.hpp"

namespace pb::shell::gtk {
namespace {

constexpr int kStartFailure = 101;
// Iterations that flush the loop's pending work without waiting.
constexpr int kFlushIterations = 1000;

// Runs the loop's pending work without waiting. Once the display is lost
// only the program's own queue runs: GDK's events would be handled on a
// dead display, and WebKit ends the process when a web process it was
// starting has died with the display.
void flush_main_context(GtkMainQueue& queue) {
    if (ui::gtk::x11_display_lost()) {
        (void)queue.run_pending();
        return;
    }
    for (int i = 0; i < kFlushIterations && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
}

// The web context keeps its website data under the program's data
// directory: local storage and the other stores in "webkit/data", cookies in
// "webkit/data/cookies.sqlite"; its caches under the user's cache folder
// ("webkit" in the layout's cache folder). Without a data
// directory the data lives in memory for the run only.
WebKitWebContext* make_web_context() {
    auto layout = foundation::storage_layout_from_environment(foundation::process_environment());
    if (!layout.ok()) {
        diag::report("gtk", "website data is not kept", layout.error());
        WebKitWebsiteDataManager* manager = webkit_website_data_manager_new_ephemeral();
        WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
        g_object_unref(manager);
        return context;
    }
    const std::filesystem::path root = layout->data_dir() / "webkit";
    const std::string data = (root / "data").string();
    const std::string cache = (layout->cache_dir() / "webkit").string();
    std::error_code ec;
    std::filesystem::create_directories(root / "data", ec);
    WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
    WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
    const std::string cookies = (root / "data" / "cookies.sqlite").string();
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(manager),
                                                 cookies.c_str(), WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_object_unref(manager);
    return context;
}

}  // namespace

class GtkCore;

struct GtkApp::Impl : WindowHost, RuntimeHost {
    Impl(GtkApp& a, GtkMainQueue& q, GtkBackendOptions o, AppBuilder b, AppContext c);
    ~Impl() override;

    GtkApp& app;
    GtkMainQueue& gtk_queue;
    GtkBackendOptions options;
    std::shared_ptr<GtkCore> core;
    std::unique_ptr<Runtime> runtime;
    GtkApplication* application = nullptr;
    WebKitWebContext* web_context = nullptr;
    std::vector<char*> argv;
    std::vector<std::string> args;
    bool started = false;
    bool remote = false;
    bool first_activation_seen = false;
    std::vector<guint> signal_sources;

    AppHandle handle();
    void startup();
    void reopen();

    // WindowHost
    void page_call(GtkWebviewWindow& window, BridgeCall call,
                   std::function<void(InvokeOutcome)> reply) override {
        // A sub-frame's call is judged with its top frame too; one whose top
        // frame's address did not come is judged with one that passes nothing.
        std::optional<std::string> top_page;
        if (!call.from_top_frame) top_page = call.top_url.value_or("");
        runtime->invoke(IncomingCall{std::move(call.command), std::move(call.body), window.label(),
                                     window.label(), std::move(call.page_url), std::move(top_page)},
                        InvokeResolver(std::move(reply)));
    }
    bool navigation(GtkWebviewWindow& window, const std::string& url) override {
        return runtime->navigate(window, url).has_value();
    }
    void page_load(GtkWebviewWindow& window, const PageLoad& load) override {
        runtime->page_load(window, load);
    }
    void web_content_terminated(GtkWebviewWindow& window) override {
        runtime->web_content_terminated(window);
    }
    void close_requested(GtkWebviewWindow& window) override { runtime->close_requested(window); }
    void window_event(GtkWebviewWindow& window, WindowEvent& event) override {
        // The window's focus flag changes after its focus handlers.
        if (event.kind() == WindowEventKind::Focused || event.kind() == WindowEventKind::Unfocused)
            gtk_queue.queue().post([weak = std::weak_ptr<GtkCore>(core)] { follow_full_screen(weak); });
        runtime->window_event(window, event);
    }
    void window_state_changed(GtkWebviewWindow& window) override;
    static void follow_full_screen(const std::weak_ptr<GtkCore>& weak);
    void window_destroyed(GtkWebviewWindow& window) override;
    MainQueue& queue() override { return gtk_queue.queue(); }

    // RuntimeHost
    void run_loop() override;
    void run_pending() override { flush_main_context(gtk_queue); }
    void post_notification(const NotificationRequest& request) override;
    void run_ended(int code) override;
};

// The backend's side of the running application.
class GtkCore final : public AppCore, public std::enable_shared_from_this<GtkCore> {
public:
    GtkCore(GtkApp::Impl& app, AppContext context)
        : m_app(app),
          m_context(std::move(context)),
          m_menus(nullptr, m_context.product_name, {}),
          m_dialogs(std::make_unique<GtkDialogService>()),
          m_opener(app.options.launcher ? app.options.launcher : default_uri_launcher()) {}

    // Called once the GtkApplication exists (startup), on the GTK thread.
    void attach(GtkApplication* application) {
        m_menus_live = std::make_unique<GtkMenuFactory>(
            application, m_context.product_name,
            [this](const std::string& id) {
                if (m_app.runtime) m_app.runtime->menu_event(id);
            },
            [this](const std::string& id) { default_item(id); });
        m_tray = std::make_unique<GtkTrayHost>();
    }

    // The default menu's own items: Quit ends the program as an exit request
    // does; the others act on the window in use (its webview for the
    // editing items); Close Window asks, as the window system does.
    void default_item(const std::string& id) {
        if (id == "quit") {
            request_exit(0);
            return;
        }
        auto window = active_window();
        if (!window) return;
        static const std::map<std::string, std::string, std::less<>> editing = {
            {"undo", "Undo"}, {"redo", "Redo"},   {"cut", "Cut"},
            {"copy", "Copy"}, {"paste", "Paste"}, {"select_all", "SelectAll"},
        };
        if (id == "minimize")
            (void)window->iconify();
        else if (id == "close_window")
            m_app.runtime->close_requested(*window);
        else if (id == "fullscreen")
            (void)window->toggle_fullscreen();
        else if (auto it = editing.find(id); it != editing.end())
            (void)window->run_editing_command(it->second);
    }

    // The window the user works in: the program's window that has the
    // keyboard focus, else "main". (The application's list of windows puts a
    // newly added window first until another is focused, so its first
    // window may be one the user never chose, out of the taskbar.)
    std::shared_ptr<GtkWebviewWindow> active_window() const {
        std::lock_guard lock(m_mutex);
        for (const auto& w : m_windows)
            if (GtkWidget* widget = w->gtk_widget(); widget && gtk_window_is_active(GTK_WINDOW(widget)))
                return w;
        for (const auto& w : m_windows)
            if (is_main_label(w->label())) return w;
        return nullptr;
    }

    // The Full Screen item reads as what it would do to the window in use.
    void follow_full_screen() {
        if (!m_menus_live) return;
        auto window = active_window();
        const bool full = window && window->is_fullscreen();
        m_menus_live->relabel("fullscreen", full ? "Exit Full Screen" : "Enter Full Screen");
    }
    void detach() { m_tray.reset(); }

    const AppContext& context() const override { return m_context; }

    std::shared_ptr<Window> window(std::string_view label) override { return find(label); }
    std::shared_ptr<GtkWebviewWindow> find(std::string_view label) const {
        std::lock_guard lock(m_mutex);
        for (const auto& w : m_windows)
            if (w->label() == label) return w;
        return nullptr;
    }
    std::vector<std::shared_ptr<Window>> windows() override {
        std::lock_guard lock(m_mutex);
        return {m_windows.begin(), m_windows.end()};
    }
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override {
        Result<std::shared_ptr<Window>> out = Err{"the application is not running"};
        auto make = [&] {
            boundary_call({"gtk", "window creation failed"}, [&] {
                {
                    std::lock_guard lock(m_mutex);
                    for (const auto& existing : m_windows)
                        if (existing->label() == options.label) {
                            out = Err{"a window with the label `" + options.label + "` already exists"};
                            return;
                        }
                }
                if (!m_app.application) return;
                WindowOptions o = options;
                if (auto page = m_app.options.page_replacements.find(o.url);
                    page != m_app.options.page_replacements.end())
                    o.url = page->second;
                // Every further window shares the web process of "main".
                std::shared_ptr<GtkWebviewWindow> related = is_main_label(o.label) ? nullptr : find("main");
                auto w =
                    GtkWebviewWindow::create(m_app, m_app.application, m_app.web_context, o, related.get());
                (void)w->set_icons(window_icons());
                std::lock_guard lock(m_mutex);
                m_windows.push_back(w);
                out = std::shared_ptr<Window>(w);
            });
        };
        MainQueue& q = m_app.queue();
        if (q.is_main_thread())
            make();
        else
            q.post_sync(make);
        return out;
    }
    // The configured icon, then the other sizes of the product's icon.
    std::vector<RgbaImage> window_icons() const {
        std::vector<RgbaImage> icons{m_context.default_window_icon};
        for (const RgbaImage& icon : m_app.options.window_icons)
            if (icon.width != m_context.default_window_icon.width ||
                icon.height != m_context.default_window_icon.height)
                icons.push_back(icon);
        return icons;
    }

    void remove(const GtkWebviewWindow& window) {
        std::lock_guard lock(m_mutex);
        m_windows.erase(std::remove_if(m_windows.begin(), m_windows.end(),
                                       [&](const auto& w) { return w.get() == &window; }),
                        m_windows.end());
    }
    std::vector<std::shared_ptr<GtkWebviewWindow>> take_windows() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_windows, {});
    }

    // An event goes only to the listens the runtime granted to the page now
    // in the webview.
    Status emit_to(std::string_view label, const std::string& event, const std::string& payload) override {
        if (auto w = find(label)) return emit_granted(*w, event, payload);
        return {};
    }
    Status emit_all(const std::string& event, const std::string& payload) override {
        std::vector<std::shared_ptr<GtkWebviewWindow>> all;
        {
            std::lock_guard lock(m_mutex);
            all = m_windows;
        }
        for (const auto& w : all) PB_TRY(emit_granted(*w, event, payload));
        return {};
    }
    Status emit_granted(GtkWebviewWindow& w, const std::string& event, const std::string& payload) {
        if (!m_app.runtime) return {};
        const std::vector<long> ids = m_app.runtime->listeners(w.label(), event);
        if (ids.empty()) return {};
        return w.emit(event, payload, ids);
    }

    MenuFactory& menus() override {
        if (m_menus_live) return *m_menus_live;
        return m_menus;
    }

    Result<RgbaImage> decode_image(const std::vector<unsigned char>& bytes) override;

    Status add_tray_icon(TrayIconSpec desc) override {
        Status out = Err{"the application is not running"};
        AppHandle app(shared_from_this());
        auto add = [&] {
            boundary_call({"gtk", "tray icon failed"}, [&] {
                if (m_tray) out = m_tray->add(std::move(desc), app);
            });
        };
        MainQueue& q = m_app.queue();
        if (q.is_main_thread())
            add();
        else
            q.post_sync(add);
        return out;
    }

    DialogService& dialogs() override { return *m_dialogs; }
    Opener& opener() override { return m_opener; }

    Result<std::filesystem::path> app_data_dir() override {
        PB_TRY_ASSIGN(auto layout,
                      foundation::storage_layout_from_environment(foundation::process_environment()));
        return layout.data_dir();
    }

protected:
    void request_exit_impl(int) override {
        GtkApp::Impl* app = &m_app;
        m_app.queue().post([app] {
            if (app->application) g_application_quit(G_APPLICATION(app->application));
        });
    }

private:
    GtkApp::Impl& m_app;
    AppContext m_context;
    GtkMenuFactory m_menus;  // before startup: records only
    std::unique_ptr<GtkMenuFactory> m_menus_live;
    std::unique_ptr<GtkDialogService> m_dialogs;
    std::unique_ptr<GtkTrayHost> m_tray;
    GtkOpener m_opener;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<GtkWebviewWindow>> m_windows;
};

Result<RgbaImage> GtkCore::decode_image(const std::vector<unsigned char>& bytes) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    GError* error = nullptr;
    const bool written = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) != FALSE;
    const bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr) != FALSE;
    if (!written || !closed) {
        std::string why = error ? error->message : "the image does not decode";
        if (error) g_error_free(error);
        g_object_unref(loader);
        return Err{why};
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (!pixbuf) {
        g_object_unref(loader);
        return Err{"the image does not decode"};
    }
    GdkPixbuf* rgba = gdk_pixbuf_add_alpha(pixbuf, FALSE, 0, 0, 0);
    g_object_unref(loader);
    RgbaImage img;
    img.width = static_cast<std::uint32_t>(gdk_pixbuf_get_width(rgba));
    img.height = static_cast<std::uint32_t>(gdk_pixbuf_get_height(rgba));
    const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(rgba));
    const guchar* pixels = gdk_pixbuf_read_pixels(rgba);
    img.rgba.reserve(std::size_t{img.width} * img.height * 4);
    for (std::uint32_t y = 0; y < img.height; ++y) {
        const guchar* row = pixels + stride * y;
        img.rgba.insert(img.rgba.end(), row, row + std::size_t{img.width} * 4);
    }
    g_object_unref(rgba);
    return img;
}

// ---------------------------------------------------------------------------

GtkApp::Impl::Impl(GtkApp& a, GtkMainQueue& q, GtkBackendOptions o, AppBuilder b, AppContext c)
    : app(a), gtk_queue(q), options(std::move(o)) {
    if (options.main_page)
        for (auto& wc : c.windows)
            if (is_main_label(wc.options.label)) wc.options.url = *options.main_page;
    core = std::make_shared<GtkCore>(*this, std::move(c));
    runtime = std::make_unique<Runtime>(*this, core, std::move(b));
}

GtkApp::Impl::~Impl() {
    if (web_context) g_object_unref(web_context);
    if (application) g_object_unref(application);
}

AppHandle GtkApp::Impl::handle() {
    return AppHandle(core);
}

void GtkApp::Impl::reopen() {
    bool visible = false;
    for (const auto& w : core->windows())
        if (auto v = w->is_visible(); v.ok() && *v) visible = true;
    runtime->run_event(ReopenEvent{visible});
}

void GtkApp::Impl::window_state_changed(GtkWebviewWindow&) {
    core->follow_full_screen();
}

void GtkApp::Impl::follow_full_screen(const std::weak_ptr<GtkCore>& weak) {
    if (auto held = weak.lock()) held->follow_full_screen();
}

void GtkApp::Impl::window_destroyed(GtkWebviewWindow& window) {
    runtime->drop_listeners(window.label());
    core->remove(window);
}

namespace {

// SIGTERM, SIGINT and SIGHUP end the run as an exit request does: the loop
// ends, Exit is delivered and what the run made is taken down.
gboolean on_end_signal(gpointer data) noexcept {
    boundary_call({"gtk", "signal"}, [&] { static_cast<GtkCore*>(data)->request_exit(0); });
    return G_SOURCE_CONTINUE;
}

}  // namespace

// On the primary instance GApplication's startup (at registration) gets the
// web context, the asset scheme, menus and the tray ready; the runtime then
// creates the windows.
void GtkApp::Impl::startup() {
    web_context = make_web_context();
    // Dialogs and any other window of the program carry the product's icon too.
    GList* icons = nullptr;
    for (const RgbaImage& image : core->window_icons())
        if (GdkPixbuf* icon = icon_pixbuf(image)) icons = g_list_append(icons, icon);
    gtk_window_set_default_icon_list(icons);
    g_list_free_full(icons, g_object_unref);
    // Before the first web process starts: the page's content, a remote
    // origin's, runs under bubblewrap unless the caller turned that off.
    webkit_web_context_set_sandbox_enabled(web_context, options.web_sandbox ? TRUE : FALSE);
    const std::string& scheme = core->context().access.local.asset_scheme;
    if (!scheme.empty()) register_asset_scheme(web_context, scheme, options.assets);
    core->attach(application);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        signal_sources.push_back(g_unix_signal_add(signal, on_end_signal, core.get()));
    // A lost display ends the run through the same exit, with status 1.
    std::weak_ptr<GtkCore> weak = core;
    ui::gtk::on_x11_display_lost(
        gdk_display_get_default(),
        [weak] {
            // First what must not be left behind, whatever the teardown on a
            // dead display does.
            remove_tray_folders_now();
            if (auto held = weak.lock()) held->request_exit(1);
        },
        remove_tray_folders_now);
}

void GtkApp::Impl::run_loop() {
    started = true;
    if (options.on_started) options.on_started(app);
    if (core->exit_code()) return;
    g_application_run(G_APPLICATION(application), static_cast<int>(args.size()), argv.data());
}

void GtkApp::Impl::post_notification(const NotificationRequest& request) {
    system::NotificationCenter* center = system::notification_center();
    if (!center) return;
    system::NotificationRequest r;
    if (request.id.empty()) {
        // Without a tag each notification is a new one.
        gchar* fresh = g_uuid_string_random();
        r.identifier = fresh;
        g_free(fresh);
    } else {
        r.identifier = request.id;
    }
    r.title = request.title;
    r.body = request.body;
    center->add(std::move(r), [](std::optional<std::string> error) {
        if (error) diag::report("gtk", "notification failed", *error);
    });
}

void GtkApp::Impl::run_ended(int) {
    // What the exit queued runs before the windows go; work that keeps
    // re-posting itself cannot hold the exit up.
    flush_main_context(gtk_queue);
    for (guint source : std::exchange(signal_sources, {})) g_source_remove(source);
    for (const auto& w : core->take_windows()) (void)w->destroy();
    core->detach();
    // Script results still on their way reach their callbacks (as errors).
    flush_main_context(gtk_queue);
}

// ---------------------------------------------------------------------------

namespace {

struct Signals {
    static void startup(GApplication* app, gpointer data) noexcept {
        auto* impl = static_cast<GtkApp::Impl*>(data);
        // The program stays resident with every window hidden.
        g_application_hold(app);
        boundary_call({"gtk", "start-up failed"}, [&] { impl->startup(); });
    }

    static void activate(GApplication*, gpointer data) noexcept {
        auto* impl = static_cast<GtkApp::Impl*>(data);
        boundary_call({"gtk", "reopen failed"}, [&] {
            // The first activation is the launch itself.
            if (!impl->started || !std::exchange(impl->first_activation_seen, true)) return;
            impl->reopen();
        });
    }

    static void open(GApplication*, GFile** files, gint n_files, const gchar*, gpointer data) noexcept {
        auto* impl = static_cast<GtkApp::Impl*>(data);
        boundary_call({"gtk", "opened URLs failed"}, [&] {
            impl->first_activation_seen = true;
            if (!impl->started) return;
            OpenedUrlsEvent e;
            for (gint i = 0; i < n_files; ++i) {
                char* uri = g_file_get_uri(files[i]);
                // The platform delivers only URLs it could parse, serialised.
                if (uri) {
                    auto parsed = parse_url(uri);
                    if (parsed.ok()) e.urls.push_back(parsed->serialized);
                }
                g_free(uri);
            }
            impl->runtime->run_event(e);
        });
    }
};

}  // namespace

GtkApp::GtkApp(GtkMainQueue& queue, GtkBackendOptions options, AppBuilder builder, AppContext context)
    : m_impl(
          std::make_shared<Impl>(*this, queue, std::move(options), std::move(builder), std::move(context))) {}

GtkApp::~GtkApp() = default;

AppHandle GtkApp::handle() {
    return m_impl->handle();
}

void GtkApp::reopen() {
    std::weak_ptr<Impl> weak = m_impl;
    m_impl->queue().post([weak] {
        if (auto impl = weak.lock())
            boundary_call({"gtk", "reopen failed"}, [&] {
                if (impl->started) impl->reopen();
            });
    });
}

const AppBuilder& GtkApp::builder() const {
    return m_impl->runtime->builder();
}

std::shared_ptr<GtkWebviewWindow> GtkApp::webview_window(const std::string& label) const {
    return m_impl->core->find(label);
}

Status GtkApp::setup_plugins() {
    return m_impl->runtime->setup_plugins();
}

GtkApplication* GtkApp::gtk_application() const {
    return m_impl->application;
}

WebKitWebContext* GtkApp::web_context() const {
    return m_impl->web_context;
}

int GtkApp::run(RunEventHandler on_run_event) {
    Impl& impl = *m_impl;
    const std::string id =
        impl.options.application_id.empty() ? impl.core->context().identifier : impl.options.application_id;
    const std::string& product = impl.core->context().product_name;
    if (!g_application_id_is_valid(id.c_str())) {
        diag::write_line("error while running " + product + ": invalid application id `" + id + "`");
        return kStartFailure;
    }
    impl.application = gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(impl.application, "startup", G_CALLBACK(Signals::startup), &impl);
    g_signal_connect(impl.application, "activate", G_CALLBACK(Signals::activate), &impl);
    g_signal_connect(impl.application, "open", G_CALLBACK(Signals::open), &impl);

    impl.args = impl.options.args;
    if (impl.args.empty()) impl.args.push_back(product);
    for (auto& a : impl.args) impl.argv.push_back(a.data());
    impl.argv.push_back(nullptr);

    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(impl.application), nullptr, &error)) {
        diag::write_line("error while running " + product + ": " +
                         (error ? error->message : "the application did not register"));
        if (error) g_error_free(error);
        return kStartFailure;
    }
    impl.remote = g_application_get_is_remote(G_APPLICATION(impl.application)) != FALSE;
    // A second launch hands its URLs (or a reopen) to the running instance.
    if (impl.remote)
        return g_application_run(G_APPLICATION(impl.application), static_cast<int>(impl.args.size()),
                                 impl.argv.data());
    if (impl.options.observe_run_event)
        on_run_event = [inner = std::move(on_run_event), observe = impl.options.observe_run_event](
                           AppHandle& h, const RunEvent& e) {
            if (inner) inner(h, e);
            observe(e);
        };
    return impl.runtime->run(std::move(on_run_event));
}

// ---------------------------------------------------------------------------

GtkBackend::GtkBackend(GtkMainQueue& queue, GtkBackendOptions options)
    : m_queue(queue), m_options(std::move(options)) {}

GtkBackend::~GtkBackend() = default;

Result<std::unique_ptr<App>> GtkBackend::build(AppBuilder builder, AppContext context) {
    auto app = std::make_unique<GtkApp>(m_queue, m_options, std::move(builder), std::move(context));
    PB_TRY(app->setup_plugins());
    return std::unique_ptr<App>(std::move(app));
}

}  // namespace pb::shell::gtk
