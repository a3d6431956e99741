// The application's life on GTK: GApplication's startup signal (primary
// instance only) creates the configured windows, runs setup and delivers
// Ready; "open" carries URLs (also those of a second launch), "activate" of a
// second launch without URLs is a reopen. Exit is delivered after the loop.

#include "platform/shell/gtk/gtk_backend.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include "core/diagnostics.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/shell/gtk/gtk_dialogs.hpp"
#include "platform/shell/gtk/gtk_guard.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"
#include "platform/shell/gtk/gtk_tray.hpp"

namespace pb::shell::gtk {
namespace {

constexpr int kStartFailure = 101;

bool is_framework_command(std::string_view key) {
    return key.find('.') != std::string_view::npos;
}

}  // namespace

class GtkCore;

struct GtkApp::Impl : WindowHost {
    Impl(GtkApp& a, GtkMainQueue& q, GtkBackendOptions o, AppBuilder b, AppContext c);

    GtkApp& app;
    ~Impl() override;

    GtkMainQueue& gtk_queue;
    GtkBackendOptions options;
    AppBuilder builder;
    std::shared_ptr<GtkCore> core;
    RunEventHandler on_run_event;
    GtkApplication* application = nullptr;
    WebKitWebContext* web_context = nullptr;
    bool started = false;
    bool remote = false;
    bool first_activation_seen = false;
    std::atomic<long> next_listener{1};

    AppHandle handle();
    void deliver(const RunEvent& e) {
        if (!on_run_event) return;
        AppHandle h = handle();
        on_run_event(h, e);
    }
    Status start();
    void reopen();
    void invoke(GtkWebviewWindow& window, BridgeCall call, InvokeResolver resolver);

    // WindowHost
    void page_call(GtkWebviewWindow& window, BridgeCall call,
                   std::function<void(InvokeOutcome)> reply) override {
        invoke(window, std::move(call), InvokeResolver(std::move(reply)));
    }
    bool navigation(GtkWebviewWindow& window, const std::string& url) override;
    void page_load(GtkWebviewWindow& window, const PageLoad& load) override {
        if (!builder.page_load) return;
        AppHandle h = handle();
        builder.page_load(h, window, load);
    }
    void web_content_terminated(GtkWebviewWindow& window) override {
        if (!builder.web_content_terminated) return;
        AppHandle h = handle();
        builder.web_content_terminated(h, window);
    }
    void window_event(GtkWebviewWindow& window, WindowEvent& event) override {
        AppHandle h = handle();
        if (builder.window_event) builder.window_event(h, window, event);
        for (const auto& l : window.listeners()) l(window, event);
    }
    void window_destroyed(GtkWebviewWindow& window) override;
    MainQueue& queue() override { return gtk_queue.queue(); }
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
        m_menus_live = std::make_unique<GtkMenuFactory>(application, m_context.product_name,
                                                        [this](const std::string& id) { menu_item(id); });
        m_tray = std::make_unique<GtkTrayHost>();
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
            guarded("window creation failed", [&] {
                {
                    std::lock_guard lock(m_mutex);
                    for (const auto& existing : m_windows)
                        if (existing->label() == options.label) {
                            out = Err{"a window with the label `" + options.label + "` already exists"};
                            return;
                        }
                }
                if (!m_app.application) return;
                auto w = GtkWebviewWindow::create(m_app, m_app.application, m_app.web_context, options);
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

    Status emit_to(std::string_view label, const std::string& event, const std::string& payload) override {
        if (auto w = find(label)) return w->emit(event, payload);
        return {};
    }
    Status emit_all(const std::string& event, const std::string& payload) override {
        std::vector<std::shared_ptr<GtkWebviewWindow>> all;
        {
            std::lock_guard lock(m_mutex);
            all = m_windows;
        }
        for (const auto& w : all) PB_TRY(w->emit(event, payload));
        return {};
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
            guarded("tray icon failed", [&] {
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

    void request_exit(int code) override {
        {
            std::lock_guard lock(m_mutex);
            if (m_exit) return;
            m_exit = code;
        }
        GtkApp::Impl* app = &m_app;
        m_app.queue().post([app] {
            if (app->application) g_application_quit(G_APPLICATION(app->application));
        });
    }
    std::optional<int> exit_code() const {
        std::lock_guard lock(m_mutex);
        return m_exit;
    }

private:
    void menu_item(const std::string& id) {
        if (!m_app.builder.menu_event) return;
        AppHandle h(shared_from_this());
        m_app.builder.menu_event(h, id);
    }

    GtkApp::Impl& m_app;
    AppContext m_context;
    GtkMenuFactory m_menus;  // before startup: records only
    std::unique_ptr<GtkMenuFactory> m_menus_live;
    std::unique_ptr<GtkDialogService> m_dialogs;
    std::unique_ptr<GtkTrayHost> m_tray;
    GtkOpener m_opener;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<GtkWebviewWindow>> m_windows;
    std::optional<int> m_exit;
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
    : app(a), gtk_queue(q), options(std::move(o)), builder(std::move(b)) {
    core = std::make_shared<GtkCore>(*this, std::move(c));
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
    deliver(ReopenEvent{visible});
}

void GtkApp::Impl::window_destroyed(GtkWebviewWindow& window) {
    core->remove(window);
}

bool GtkApp::Impl::navigation(GtkWebviewWindow& window, const std::string& url) {
    auto parsed = parse_url(url);
    if (!parsed.ok()) return false;
    AppHandle h = handle();
    for (const auto& p : builder.plugins)
        if (p.on_navigation && !p.on_navigation(h, window, *parsed)) return false;
    return true;
}

void GtkApp::Impl::invoke(GtkWebviewWindow& window, BridgeCall call, InvokeResolver resolver) {
    const std::string label = window.label();
    auto entries = core->context().access.check(call.command, label, label, call.page_url);
    if (!entries) {
        resolver.reject(not_allowed_text(call.command));
        return;
    }
    if (is_framework_command(call.command)) {
        if (call.command == "event.listen") {
            resolver.resolve(std::to_string(next_listener.fetch_add(1)));
        } else if (call.command == "event.unlisten") {
            resolver.resolve("null");
        } else {
            resolver.reject(not_found_text(call.command));
        }
        return;
    }
    InvokeRequest req{call.command,  std::move(call.body), label,   label,
                      call.page_url, std::move(*entries),  resolver};
    bool handled = false;
    try {
        AppHandle h = handle();
        handled = builder.invoke && builder.invoke(h, req);
    } catch (const std::exception& e) {
        resolver.reject(e.what());
        return;
    }
    if (!handled) resolver.reject(not_found_text(req.command));
}

Status GtkApp::Impl::start() {
    web_context = webkit_web_context_new();
    if (!options.web_sandbox) {
        // Only before the first web process starts.
        webkit_web_context_set_sandbox_enabled(web_context, FALSE);
    }
    const std::string& scheme = core->context().access.local.asset_scheme;
    if (!scheme.empty()) register_asset_scheme(web_context, scheme, options.assets);
    core->attach(application);

    for (const auto& wc : core->context().windows) {
        if (!wc.create_at_start) continue;
        WindowOptions o = wc.options;
        if (is_main_label(o.label) && options.main_page) o.url = *options.main_page;
        auto w = core->create_window(o);
        if (!w.ok()) return Err{"error while creating window `" + o.label + "`: " + w.error()};
    }
    if (builder.setup_hook) {
        AppHandle h = handle();
        Status st = builder.setup_hook(h);
        if (!st.ok()) return Err{"error while running the setup hook: " + st.error()};
    }
    started = true;
    deliver(ReadyEvent{});
    return {};
}

// ---------------------------------------------------------------------------

namespace {

struct Signals {
    static void startup(GApplication* app, gpointer data) noexcept {
        auto* impl = static_cast<GtkApp::Impl*>(data);
        // The program stays resident with every window hidden.
        g_application_hold(app);
        guarded("start-up failed", [&] {
            Status st = impl->start();
            if (!st.ok()) {
                diag::write_line(st.error());
                impl->core->request_exit(kStartFailure);
                return;
            }
            impl->started = true;
            if (impl->options.on_started) impl->options.on_started(impl->app);
        });
    }

    static void activate(GApplication*, gpointer data) noexcept {
        auto* impl = static_cast<GtkApp::Impl*>(data);
        guarded("reopen failed", [&] {
            // The first activation is the launch itself.
            if (impl->remote) return;
            if (!impl->started) return;
            if (std::exchange(impl->first_activation_seen, true) == false) return;
            impl->reopen();
        });
    }

    static void open(GApplication*, GFile** files, gint n_files, const gchar*, gpointer data) noexcept {
        auto* impl = static_cast<GtkApp::Impl*>(data);
        guarded("opened URLs failed", [&] {
            impl->first_activation_seen = true;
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
            impl->deliver(e);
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
            guarded("reopen failed", [&] {
                if (impl->started) impl->reopen();
            });
    });
}

const AppBuilder& GtkApp::builder() const {
    return m_impl->builder;
}

std::shared_ptr<GtkWebviewWindow> GtkApp::webview_window(const std::string& label) const {
    return m_impl->core->find(label);
}

GtkApplication* GtkApp::gtk_application() const {
    return m_impl->application;
}

bool GtkApp::was_remote() const {
    return m_impl->remote;
}

int GtkApp::run(RunEventHandler on_run_event) {
    Impl& impl = *m_impl;
    impl.on_run_event = std::move(on_run_event);
    const std::string id =
        impl.options.application_id.empty() ? impl.core->context().identifier : impl.options.application_id;
    if (!g_application_id_is_valid(id.c_str())) {
        diag::write_line("error while running " + impl.core->context().product_name +
                         ": invalid application id `" + id + "`");
        return kStartFailure;
    }
    impl.application = gtk_application_new(id.c_str(), G_APPLICATION_HANDLES_OPEN);
    g_signal_connect(impl.application, "startup", G_CALLBACK(Signals::startup), &impl);
    g_signal_connect(impl.application, "activate", G_CALLBACK(Signals::activate), &impl);
    g_signal_connect(impl.application, "open", G_CALLBACK(Signals::open), &impl);

    GError* error = nullptr;
    if (!g_application_register(G_APPLICATION(impl.application), nullptr, &error)) {
        diag::write_line("error while running " + impl.core->context().product_name + ": " +
                         (error ? error->message : "the application did not register"));
        if (error) g_error_free(error);
        return kStartFailure;
    }
    impl.remote = g_application_get_is_remote(G_APPLICATION(impl.application)) != FALSE;

    std::vector<char*> argv;
    std::vector<std::string> args = impl.options.args;
    if (args.empty()) args.push_back(impl.core->context().product_name);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int status =
        g_application_run(G_APPLICATION(impl.application), static_cast<int>(args.size()), argv.data());
    if (impl.remote) return status;

    const int code = impl.core->exit_code().value_or(status);
    if (impl.started) impl.deliver(ExitEvent{code});
    // What the exit queued runs before the windows go; work that keeps
    // re-posting itself cannot hold the exit up.
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    for (const auto& w : impl.core->take_windows()) (void)w->destroy();
    impl.core->detach();
    // Script results still on their way reach their callbacks (as errors).
    for (int i = 0; i < 1000 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    return code;
}

// ---------------------------------------------------------------------------

GtkBackend::GtkBackend(GtkMainQueue& queue, GtkBackendOptions options)
    : m_queue(queue), m_options(std::move(options)) {}

GtkBackend::~GtkBackend() = default;

Result<std::unique_ptr<App>> GtkBackend::build(AppBuilder builder, AppContext context) {
    auto app = std::make_unique<GtkApp>(m_queue, m_options, std::move(builder), std::move(context));
    AppHandle handle = app->handle();
    for (const auto& p : app->builder().plugins)
        if (p.setup) {
            Status st = p.setup(handle);
            if (!st.ok()) return Err{"plugin " + p.name + " failed to set up: " + st.error()};
        }
    return std::unique_ptr<App>(std::move(app));
}

}  // namespace pb::shell::gtk
