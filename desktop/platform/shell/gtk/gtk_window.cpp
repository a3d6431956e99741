// GTK callbacks enter C++ here; each catches what it calls, so no exception
// crosses GLib's C frames. Geometry is logical in GTK and physical in the
// shell: positions and sizes are scaled by the window's scale factor.

#include "platform/shell/gtk/gtk_window.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>
#include <utility>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_page_keys.hpp"
#include "platform/ui/gtk/desk_level.hpp"
#include "platform/ui/gtk/gdk_monitors.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::shell::gtk {

struct GtkWebviewWindow::Widgets {
    GtkWidget* window = nullptr;
    WebKitWebView* view = nullptr;
    WebKitUserContentManager* content = nullptr;
    std::string title;
    bool destroyed = false;
    bool minimized = false;
    std::optional<std::pair<int, int>> last_position;
    std::optional<std::pair<int, int>> last_size;
};

namespace {

std::int32_t to_physical(double logical, int scale) {
    const double v = std::trunc(logical * scale);
    if (!(v == v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

std::uint32_t to_physical_size(double logical, int scale) {
    const double v = std::trunc(logical * scale);
    if (!(v > 0)) return 0;
    return static_cast<std::uint32_t>(std::min(v, 4294967295.0));
}

int to_logical(double physical, int scale) {
    const double v = std::round(physical / (scale > 0 ? scale : 1));
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

int scale_of(GtkWidget* w) {
    const int s = gtk_widget_get_scale_factor(w);
    return s > 0 ? s : 1;
}

Monitor monitor_of(GdkMonitor* m) {
    GdkRectangle r{};
    gdk_monitor_get_geometry(m, &r);
    const int scale = std::max(1, gdk_monitor_get_scale_factor(m));
    Monitor out;
    const char* model = gdk_monitor_get_model(m);
    out.name = model ? model : "";
    out.position = {to_physical(r.x, scale), to_physical(r.y, scale)};
    out.size = {to_physical_size(r.width, scale), to_physical_size(r.height, scale)};
    out.scale_factor = scale;
    return out;
}

std::string json_of(JSCValue* value) {
    if (!value || jsc_value_is_undefined(value)) return "null";
    char* text = jsc_value_to_json(value, 0);
    std::string out = text ? text : "null";
    g_free(text);
    return out;
}

// A page call's answer is made in the context of the message it answers,
// held from the message until the reply is sent and no longer. WebKit makes
// the values of messages and script results in a shared context that it
// drops after a pause and makes anew, each time with a virtual machine of
// its own (with its own table of strings). Nothing here outlives one
// message or one result, so no value of an older virtual machine meets
// a newer one and each is torn down once WebKit and the last reply made in
// it are done with it.
class PendingReply {
public:
    PendingReply(JSCValue* message, WebKitScriptMessageReply* reply)
        : m_context(JSC_CONTEXT(g_object_ref(jsc_value_get_context(message)))),
          m_reply(webkit_script_message_reply_ref(reply)) {}
    PendingReply(const PendingReply&) = delete;
    PendingReply& operator=(const PendingReply&) = delete;
    ~PendingReply() {
        if (m_reply) webkit_script_message_reply_unref(m_reply);
        g_object_unref(m_context);
    }

    // Sends the answer; once.
    void send(const std::string& text) {
        if (!m_reply) return;
        JSCValue* answer = jsc_value_new_string(m_context, text.c_str());
        webkit_script_message_reply_return_value(m_reply, answer);
        g_object_unref(answer);
        webkit_script_message_reply_unref(m_reply);
        m_reply = nullptr;
    }

private:
    JSCContext* m_context;
    WebKitScriptMessageReply* m_reply;
};

// A window kept below every other one, also where no window manager honours
// the keep-below hint.
void keep_at_desktop_level(GtkWidget* window) {
    ui::gtk::keep_at_desk_level(GTK_WINDOW(window), ui::gtk::DeskLevel::below, ui::gtk::Workspaces::current);
}

// Whether the webview's own drawing holds a frame of its page: WebKit draws
// nothing for a view until the web process has sent it one.
bool view_has_frame(GtkWidget* view) {
    const int width = gtk_widget_get_allocated_width(view);
    const int height = gtk_widget_get_allocated_height(view);
    if (width < 1 || height < 1) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    bool painted = false;
    for (int y = 0; y < height && !painted && data != nullptr; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width && !painted; ++x) painted = (row[x] >> 24) != 0;
    }
    cairo_surface_destroy(surface);
    return painted;
}

// Shows a desktop-level window once its page has painted, where it was
// placed (its position is set before the load ends), never empty at the
// origin. WebKit paints nothing for a view that is not mapped, so when the
// load ends the window maps with an empty shape (on screen, showing nothing
// and taking no clicks) and keeps it until the webview's drawing holds the
// page's first frame. Off X11 it shows once the page has loaded.
class FirstPaint {
public:
    static void watch(GtkWidget* window, WebKitWebView* view) {
        auto* self = new FirstPaint(window, view);
        // Freed with the window.
        g_object_set_data_full(
            G_OBJECT(window), "pb-first-paint", self,
            +[](gpointer d) { delete static_cast<FirstPaint*>(d); });
        g_signal_connect(view, "load-changed", G_CALLBACK(&FirstPaint::load_changed), self);
        // The X window exists from now on, unmapped until the load ends.
        gtk_widget_realize(window);
    }

private:
    FirstPaint(GtkWidget* window, WebKitWebView* view)
        : m_window(window), m_view(WEBKIT_WEB_VIEW(g_object_ref(view))) {}
    ~FirstPaint() {
        if (m_check != 0) g_source_remove(m_check);
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_object_unref(m_view);
    }

    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto* self = static_cast<FirstPaint*>(data);
        g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&FirstPaint::load_changed),
                                             data);
        gtk_widget_realize(self->m_window);
        GdkWindow* gdk = gtk_widget_get_window(self->m_window);
        if (gdk != nullptr && ui::gtk::is_x11_display(gdk_window_get_display(gdk))) {
            cairo_region_t* nothing = cairo_region_create();
            ui::gtk::set_x11_bounding_shape(gdk, nothing, 1);
            cairo_region_destroy(nothing);
            self->m_shaped = true;
            // Each frame WebKit receives draws the view.
            g_signal_connect_after(view, "draw", G_CALLBACK(&FirstPaint::drawn), self);
        }
        gtk_widget_show(self->m_window);
        if (gdk != nullptr) gdk_window_lower(gdk);
    }

    // Looks at the view outside its paint; drawing it to look is no frame.
    static gboolean drawn(GtkWidget*, cairo_t*, gpointer data) noexcept {
        auto* self = static_cast<FirstPaint*>(data);
        if (self->m_check != 0 || self->m_looking || !self->m_shaped) return FALSE;
        self->m_check = g_idle_add(&FirstPaint::look, self);
        return FALSE;
    }

    static gboolean look(gpointer data) noexcept {
        auto* self = static_cast<FirstPaint*>(data);
        self->m_check = 0;
        self->m_looking = true;
        const bool painted = view_has_frame(GTK_WIDGET(self->m_view));
        self->m_looking = false;
        if (painted && self->m_shaped) {
            self->m_shaped = false;
            g_signal_handlers_disconnect_by_func(self->m_view, reinterpret_cast<gpointer>(&FirstPaint::drawn),
                                                 self);
            if (GdkWindow* gdk = gtk_widget_get_window(self->m_window))
                ui::gtk::set_x11_bounding_shape(gdk, nullptr, 1);
        }
        return G_SOURCE_REMOVE;
    }

    GtkWidget* m_window;
    WebKitWebView* m_view;
    guint m_check = 0;
    bool m_looking = false;
    bool m_shaped = false;
};

void show_once_painted(GtkWidget* window, WebKitWebView* view) {
    FirstPaint::watch(window, view);
}

}  // namespace

// ---------------------------------------------------------------------------
// Signal handlers: static members reach the private state.

struct WindowSignals {
    static gboolean script_message(WebKitUserContentManager*, JSCValue* value,
                                   WebKitScriptMessageReply* reply, gpointer data) noexcept {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        boundary_call({"gtk", "page call failed"}, [&] {
            auto call = decode_bridge_message(json_of(value));
            if (!call.ok()) {
                webkit_script_message_reply_return_error_message(reply, call.error().c_str());
                return;
            }
            // Freed on the GTK thread by the answer; an answer that never
            // comes keeps it (and its context) for the rest of the run.
            auto* pending = new PendingReply(value, reply);
            MainQueue* queue = &self->m_host.queue();
            auto deliver = [pending](const InvokeOutcome& outcome) {
                pending->send(encode_reply(outcome));
                delete pending;
            };
            self->m_host.page_call(*self, std::move(*call), [queue, deliver](InvokeOutcome outcome) {
                // The reply object belongs to the GTK thread.
                if (queue->is_main_thread())
                    deliver(outcome);
                else
                    queue->post([deliver, outcome = std::move(outcome)] { deliver(outcome); });
            });
        });
        return TRUE;
    }

    static gboolean decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                  WebKitPolicyDecisionType type, gpointer data) noexcept {
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
            type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
            return FALSE;
        auto* self = static_cast<GtkWebviewWindow*>(data);
        bool allowed = false;
        boundary_call({"gtk", "navigation decision failed"}, [&] {
            WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
                WEBKIT_NAVIGATION_POLICY_DECISION(decision));
            const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
            allowed = self->m_host.navigation(*self, uri ? uri : "");
        });
        // This shell opens no second webview: a new-window request that the
        // chain allows is not followed either.
        if (!allowed || type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }

    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
        if (event != WEBKIT_LOAD_COMMITTED && event != WEBKIT_LOAD_FINISHED) return;
        auto* self = static_cast<GtkWebviewWindow*>(data);
        boundary_call({"gtk", "page load hook failed"}, [&] {
            const char* uri = webkit_web_view_get_uri(view);
            self->m_host.page_load(
                *self, PageLoad{uri ? uri : "", event == WEBKIT_LOAD_COMMITTED ? PageLoadPhase::Started
                                                                               : PageLoadPhase::Finished});
        });
    }

    static void terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) noexcept {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        boundary_call({"gtk", "web-content hook failed"},
                      [&] { self->m_host.web_content_terminated(*self); });
    }

    static gboolean delete_event(GtkWidget*, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        // The host decides; GTK never destroys the window on its own.
        boundary_call({"gtk", "close request failed"}, [&] {
            auto keep = self->shared_from_this();
            self->m_host.close_requested(*self);
        });
        return TRUE;
    }

    static void destroyed(GtkWidget*, gpointer data) noexcept {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        if (self->m_widgets->destroyed) return;
        self->m_widgets->destroyed = true;
        boundary_call({"gtk", "window destroyed hook failed"}, [&] {
            auto keep = self->shared_from_this();
            self->m_host.window_destroyed(*self);
        });
    }

    static gboolean configure(GtkWidget* widget, GdkEventConfigure* event, gpointer data) noexcept {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        boundary_call({"gtk", "window event failed"}, [&] {
            auto& w = *self->m_widgets;
            const int scale = scale_of(widget);
            const std::pair<int, int> pos{event->x, event->y}, size{event->width, event->height};
            if (w.last_position && *w.last_position != pos) {
                WindowEvent e =
                    WindowEvent::moved({to_physical(pos.first, scale), to_physical(pos.second, scale)});
                self->m_host.window_event(*self, e);
            }
            if (w.last_size && *w.last_size != size) {
                WindowEvent e = WindowEvent::resized(
                    {to_physical_size(size.first, scale), to_physical_size(size.second, scale)});
                self->m_host.window_event(*self, e);
            }
            w.last_position = pos;
            w.last_size = size;
        });
        return FALSE;
    }

    static gboolean window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) noexcept {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        self->m_widgets->minimized = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        if (event->changed_mask & (GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED))
            boundary_call({"gtk", "window event failed"}, [&] { self->m_host.window_state_changed(*self); });
        return FALSE;
    }

    static gboolean focus(GtkWidget*, GdkEventFocus* event, gpointer data) noexcept {
        auto* self = static_cast<GtkWebviewWindow*>(data);
        boundary_call({"gtk", "window event failed"}, [&] {
            WindowEvent e(event->in ? WindowEventKind::Focused : WindowEventKind::Unfocused);
            self->m_host.window_event(*self, e);
        });
        return FALSE;
    }
};

// ---------------------------------------------------------------------------

GtkWebviewWindow::GtkWebviewWindow(WindowHost& host, std::string label)
    : Window(std::move(label)), m_host(host), m_widgets(std::make_unique<Widgets>()) {}

GtkWebviewWindow::~GtkWebviewWindow() {
    auto& w = *m_widgets;
    if (w.content) {
        g_signal_handlers_disconnect_by_data(w.content, this);
        g_object_unref(w.content);
    }
    if (w.window && !w.destroyed) {
        g_signal_handlers_disconnect_by_data(w.window, this);
        g_signal_handlers_disconnect_by_data(w.view, this);
        w.destroyed = true;
        gtk_widget_destroy(w.window);
    }
}

std::shared_ptr<GtkWebviewWindow> GtkWebviewWindow::create(WindowHost& host, GtkApplication* app,
                                                           WebKitWebContext* context, const WindowOptions& o,
                                                           const GtkWebviewWindow* related) {
    std::shared_ptr<GtkWebviewWindow> self(new GtkWebviewWindow(host, o.label));
    auto& w = *self->m_widgets;
    w.title = o.title;

    w.content = webkit_user_content_manager_new();
    // The manager keeps a reference of its own to each script.
    WebKitUserScript* page_api =
        webkit_user_script_new(page_api_script().c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(w.content, page_api);
    webkit_user_script_unref(page_api);
    WebKitUserScript* bridge = webkit_user_script_new_for_world(
        bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(w.content, bridge);
    webkit_user_script_unref(bridge);
    g_signal_connect(w.content,
                     (std::string("script-message-with-reply-received::") + kBridgeHandler).c_str(),
                     G_CALLBACK(WindowSignals::script_message), self.get());
    webkit_user_content_manager_register_script_message_handler_with_reply(w.content, kBridgeHandler,
                                                                           kBridgeWorld);

    // A related view runs in the web process of the view it relates to (and
    // so in its context). It draws without the compositor: each compositing
    // page holds GL surfaces of its own in that process, some 50 MiB under
    // Mesa's software GL, several times what its page costs.
    WebKitWebView* relative = related && !related->m_widgets->destroyed ? related->m_widgets->view : nullptr;
    if (relative) {
        WebKitSettings* settings = webkit_settings_new();
        webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
        w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", relative, "settings",
                                              settings, "user-content-manager", w.content, nullptr));
        g_object_unref(settings);
    } else
        w.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                              "user-content-manager", w.content, nullptr));
    g_signal_connect(w.view, "decide-policy", G_CALLBACK(WindowSignals::decide_policy), self.get());
    g_signal_connect(w.view, "load-changed", G_CALLBACK(WindowSignals::load_changed), self.get());
    g_signal_connect(w.view, "web-process-terminated", G_CALLBACK(WindowSignals::terminated), self.get());

    if (app) {
        w.window = gtk_application_window_new(app);
        gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(w.window), is_main_label(o.label));
    } else {
        w.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    }
    GtkWindow* win = GTK_WINDOW(w.window);
    route_keys_to_page_first(w.window, w.view);
    gtk_window_set_title(win, o.title.c_str());
    const LogicalSize size = o.inner_size.value_or(LogicalSize{800, 600});
    gtk_window_set_default_size(win, static_cast<int>(size.width), static_cast<int>(size.height));
    if (o.min_inner_size || o.max_inner_size) {
        GdkGeometry hints{};
        int mask = 0;
        if (o.min_inner_size) {
            hints.min_width = static_cast<int>(o.min_inner_size->width);
            hints.min_height = static_cast<int>(o.min_inner_size->height);
            mask |= GDK_HINT_MIN_SIZE;
        }
        if (o.max_inner_size) {
            hints.max_width = static_cast<int>(o.max_inner_size->width);
            hints.max_height = static_cast<int>(o.max_inner_size->height);
            mask |= GDK_HINT_MAX_SIZE;
        }
        gtk_window_set_geometry_hints(win, nullptr, &hints, static_cast<GdkWindowHints>(mask));
    }
    gtk_window_set_resizable(win, o.resizable);
    gtk_window_set_decorated(win, o.decorations);
    gtk_window_set_deletable(win, o.closable);
    gtk_window_set_keep_above(win, o.always_on_top);
    gtk_window_set_keep_below(win, o.always_below);
    gtk_window_set_accept_focus(win, o.focusable);
    gtk_window_set_focus_on_map(win, o.focused);
    if (o.visible_on_all_workspaces) gtk_window_stick(win);
    if (o.position) {
        const int scale = scale_of(w.window);
        gtk_window_move(win, to_logical(o.position->x, scale), to_logical(o.position->y, scale));
    } else if (o.center) {
        gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    }
    gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
    gtk_widget_show(GTK_WIDGET(w.view));
    g_signal_connect(w.window, "delete-event", G_CALLBACK(WindowSignals::delete_event), self.get());
    g_signal_connect(w.window, "destroy", G_CALLBACK(WindowSignals::destroyed), self.get());
    g_signal_connect(w.window, "configure-event", G_CALLBACK(WindowSignals::configure), self.get());
    g_signal_connect(w.window, "window-state-event", G_CALLBACK(WindowSignals::window_state), self.get());
    g_signal_connect(w.window, "focus-in-event", G_CALLBACK(WindowSignals::focus), self.get());
    g_signal_connect(w.window, "focus-out-event", G_CALLBACK(WindowSignals::focus), self.get());
    if (o.always_below) keep_at_desktop_level(w.window);
    if (o.visible && o.always_below && !o.url.empty())
        show_once_painted(w.window, w.view);
    else if (o.visible)
        gtk_widget_show(w.window);
    if (!o.url.empty()) webkit_web_view_load_uri(w.view, o.url.c_str());
    return self;
}

Status GtkWebviewWindow::on_gtk(const std::function<Status(Widgets&)>& fn) const {
    Status out = Err{"the window `" + label() + "` is destroyed"};
    auto run = [&] {
        boundary_call({"gtk", "window operation failed"}, [&] {
            if (!m_widgets->destroyed) out = fn(*m_widgets);
        });
    };
    if (m_host.queue().is_main_thread())
        run();
    else
        m_host.queue().post_sync(run);
    return out;
}

template <class T>
Result<T> GtkWebviewWindow::query(const std::function<Result<T>(Widgets&)>& fn) const {
    std::optional<Result<T>> out;
    Status st = on_gtk([&](Widgets& w) -> Status {
        out.emplace(fn(w));
        return {};
    });
    if (!st.ok()) return Err{st.error()};
    if (!out) return Err{"the window `" + label() + "` is destroyed"};
    return std::move(*out);
}

Status GtkWebviewWindow::show_impl() {
    return on_gtk([](Widgets& w) -> Status {
        gtk_widget_show(w.window);
        return {};
    });
}

Status GtkWebviewWindow::hide_impl() {
    return on_gtk([](Widgets& w) -> Status {
        gtk_widget_hide(w.window);
        return {};
    });
}

Status GtkWebviewWindow::unminimize_impl() {
    return on_gtk([](Widgets& w) -> Status {
        gtk_window_deiconify(GTK_WINDOW(w.window));
        return {};
    });
}

Status GtkWebviewWindow::set_focus_impl() {
    return on_gtk([](Widgets& w) -> Status {
        if (gtk_widget_get_visible(w.window)) gtk_window_present(GTK_WINDOW(w.window));
        return {};
    });
}

Status GtkWebviewWindow::destroy_impl() {
    auto keep = shared_from_this();
    return on_gtk([](Widgets& w) -> Status {
        // The destroy signal reports the window gone.
        gtk_widget_destroy(w.window);
        return {};
    });
}

Status GtkWebviewWindow::center_impl() {
    return on_gtk([](Widgets& w) -> Status {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
        if (!monitor) monitor = ui::gtk::primary_monitor(display);
        if (!monitor) return {};
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        gtk_window_move(GTK_WINDOW(w.window), area.x + std::max(0, (area.width - width) / 2),
                        area.y + std::max(0, (area.height - height) / 2));
        return {};
    });
}

Status GtkWebviewWindow::set_always_below_impl(bool below) {
    return on_gtk([below](Widgets& w) -> Status {
        gtk_window_set_keep_below(GTK_WINDOW(w.window), below);
        if (below) {
            keep_at_desktop_level(w.window);
            if (GdkWindow* gdk = gtk_widget_get_window(w.window)) gdk_window_lower(gdk);
        }
        return {};
    });
}

Status GtkWebviewWindow::set_inner_size_impl(PhysicalSize size) {
    return on_gtk([size](Widgets& w) -> Status {
        const int scale = scale_of(w.window);
        gtk_window_resize(GTK_WINDOW(w.window), std::max(1, to_logical(size.width, scale)),
                          std::max(1, to_logical(size.height, scale)));
        return {};
    });
}

Status GtkWebviewWindow::set_outer_position_impl(PhysicalPosition position) {
    return on_gtk([position](Widgets& w) -> Status {
        const int scale = scale_of(w.window);
        gtk_window_move(GTK_WINDOW(w.window), to_logical(position.x, scale), to_logical(position.y, scale));
        return {};
    });
}

Status GtkWebviewWindow::start_dragging_impl() {
    return on_gtk([](Widgets& w) -> Status {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(GTK_WINDOW(w.window), 1, x, y, GDK_CURRENT_TIME);
        return {};
    });
}

Result<PhysicalSize> GtkWebviewWindow::inner_size_impl() const {
    return query<PhysicalSize>([](Widgets& w) -> Result<PhysicalSize> {
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        const int scale = scale_of(w.window);
        return PhysicalSize{to_physical_size(width, scale), to_physical_size(height, scale)};
    });
}

Result<PhysicalPosition> GtkWebviewWindow::inner_position_impl() const {
    return query<PhysicalPosition>([](Widgets& w) -> Result<PhysicalPosition> {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        int x = 0, y = 0;
        if (gdk)
            gdk_window_get_origin(gdk, &x, &y);
        else
            gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
        const int scale = scale_of(w.window);
        return PhysicalPosition{to_physical(x, scale), to_physical(y, scale)};
    });
}

Result<PhysicalPosition> GtkWebviewWindow::outer_position_impl() const {
    return query<PhysicalPosition>([](Widgets& w) -> Result<PhysicalPosition> {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        int x = 0, y = 0;
        if (gdk) {
            GdkRectangle frame{};
            gdk_window_get_frame_extents(gdk, &frame);
            x = frame.x;
            y = frame.y;
        } else {
            gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
        }
        const int scale = scale_of(w.window);
        return PhysicalPosition{to_physical(x, scale), to_physical(y, scale)};
    });
}

Result<PhysicalSize> GtkWebviewWindow::outer_size_impl() const {
    return query<PhysicalSize>([](Widgets& w) -> Result<PhysicalSize> {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        int width = 0, height = 0;
        if (gdk) {
            GdkRectangle frame{};
            gdk_window_get_frame_extents(gdk, &frame);
            width = frame.width;
            height = frame.height;
        } else {
            gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        }
        const int scale = scale_of(w.window);
        return PhysicalSize{to_physical_size(width, scale), to_physical_size(height, scale)};
    });
}

Result<double> GtkWebviewWindow::scale_factor_impl() const {
    return query<double>(
        [](Widgets& w) -> Result<double> { return static_cast<double>(scale_of(w.window)); });
}

Result<std::optional<Monitor>> GtkWebviewWindow::current_monitor_impl() const {
    return query<std::optional<Monitor>>([](Widgets& w) -> Result<std::optional<Monitor>> {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        if (!gdk) return std::optional<Monitor>{};
        GdkMonitor* m = gdk_display_get_monitor_at_window(gtk_widget_get_display(w.window), gdk);
        if (!m) return std::optional<Monitor>{};
        return std::optional<Monitor>{monitor_of(m)};
    });
}

Result<std::optional<Monitor>> GtkWebviewWindow::primary_monitor_impl() const {
    return query<std::optional<Monitor>>([](Widgets& w) -> Result<std::optional<Monitor>> {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkMonitor* m = ui::gtk::primary_monitor(display);
        if (!m) return std::optional<Monitor>{};
        return std::optional<Monitor>{monitor_of(m)};
    });
}

Result<std::vector<Monitor>> GtkWebviewWindow::available_monitors_impl() const {
    return query<std::vector<Monitor>>([](Widgets& w) -> Result<std::vector<Monitor>> {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        std::vector<Monitor> out;
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
            out.push_back(monitor_of(gdk_display_get_monitor(display, i)));
        return out;
    });
}

Result<CursorPosition> GtkWebviewWindow::cursor_position_impl() const {
    return query<CursorPosition>([](Widgets& w) -> Result<CursorPosition> {
        if (ui::gtk::x11_display_lost()) return Err{"the display is gone"};
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return Err{"no pointer"};
        double x = 0, y = 0;
        gdk_device_get_position_double(pointer, nullptr, &x, &y);
        const int scale = scale_of(w.window);
        return CursorPosition{x * scale, y * scale};
    });
}

Result<bool> GtkWebviewWindow::is_visible_impl() const {
    return query<bool>([](Widgets& w) -> Result<bool> { return gtk_widget_get_visible(w.window) != FALSE; });
}

Result<bool> GtkWebviewWindow::is_minimized_impl() const {
    return query<bool>([](Widgets& w) -> Result<bool> { return w.minimized; });
}

Result<bool> GtkWebviewWindow::is_focused_impl() const {
    return query<bool>(
        [](Widgets& w) -> Result<bool> { return gtk_window_is_active(GTK_WINDOW(w.window)) != FALSE; });
}

Result<std::string> GtkWebviewWindow::title_impl() const {
    return query<std::string>([](Widgets& w) -> Result<std::string> { return w.title; });
}

Status GtkWebviewWindow::eval_impl(const std::string& script) {
    return on_gtk([&script](Widgets& w) -> Status {
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()),
                                            nullptr, nullptr, nullptr, nullptr, nullptr);
        return {};
    });
}

Status GtkWebviewWindow::emit(const std::string& event, const std::string& payload_json,
                              const std::vector<long>& listener_ids) {
    const std::string script = emit_script(event, payload_json.empty() ? "null" : payload_json, listener_ids);
    return on_gtk([&script](Widgets& w) -> Status {
        webkit_web_view_evaluate_javascript(w.view, script.c_str(), static_cast<gssize>(script.size()),
                                            kBridgeWorld, nullptr, nullptr, nullptr, nullptr);
        return {};
    });
}

GdkPixbuf* icon_pixbuf(const RgbaImage& image) {
    const std::uint64_t bytes = std::uint64_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024 ||
        bytes != image.rgba.size())
        return nullptr;
    GBytes* pixels = g_bytes_new(image.rgba.data(), image.rgba.size());
    GdkPixbuf* pixbuf =
        gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(image.width),
                                  static_cast<int>(image.height), static_cast<int>(image.width * 4));
    g_bytes_unref(pixels);
    return pixbuf;
}

Status GtkWebviewWindow::set_icon(const RgbaImage& icon) {
    return on_gtk([&icon](Widgets& w) -> Status {
        GdkPixbuf* pixbuf = icon_pixbuf(icon);
        if (!pixbuf) return Err{"window icon: the image's pixels do not match its size"};
        gtk_window_set_icon(GTK_WINDOW(w.window), pixbuf);
        g_object_unref(pixbuf);
        return {};
    });
}

Status GtkWebviewWindow::set_icons(const std::vector<RgbaImage>& icons) {
    return on_gtk([&icons](Widgets& w) -> Status {
        GList* list = nullptr;
        for (const RgbaImage& icon : icons) {
            GdkPixbuf* pixbuf = icon_pixbuf(icon);
            if (!pixbuf) {
                g_list_free_full(list, g_object_unref);
                return Err{"window icon: the image's pixels do not match its size"};
            }
            list = g_list_append(list, pixbuf);
        }
        gtk_window_set_icon_list(GTK_WINDOW(w.window), list);
        g_list_free_full(list, g_object_unref);
        return {};
    });
}

Status GtkWebviewWindow::iconify() {
    return on_gtk([](Widgets& w) -> Status {
        gtk_window_iconify(GTK_WINDOW(w.window));
        return {};
    });
}

Status GtkWebviewWindow::toggle_fullscreen() {
    return on_gtk([](Widgets& w) -> Status {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        const bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        if (full)
            gtk_window_unfullscreen(GTK_WINDOW(w.window));
        else
            gtk_window_fullscreen(GTK_WINDOW(w.window));
        return {};
    });
}

bool GtkWebviewWindow::is_fullscreen() const {
    if (m_widgets->destroyed) return false;
    GdkWindow* gdk = gtk_widget_get_window(m_widgets->window);
    return gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
}

Status GtkWebviewWindow::run_editing_command(const std::string& command) {
    return on_gtk([&command](Widgets& w) -> Status {
        webkit_web_view_execute_editing_command(w.view, command.c_str());
        return {};
    });
}

bool GtkWebviewWindow::is_gtk_window(const GtkWindow* window) const {
    return window && !m_widgets->destroyed && static_cast<const void*>(m_widgets->window) == window;
}

GtkWidget* GtkWebviewWindow::gtk_widget() const {
    return m_widgets->destroyed ? nullptr : m_widgets->window;
}

void GtkWebviewWindow::call_async(const std::string& body, std::function<void(Result<std::string>)> done) {
    auto* callback = new std::function<void(Result<std::string>)>(std::move(done));
    Status st = on_gtk([&](Widgets& w) -> Status {
        webkit_web_view_call_async_javascript_function(
            w.view, body.c_str(), static_cast<gssize>(body.size()), nullptr, nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                std::unique_ptr<std::function<void(Result<std::string>)>> cb(
                    static_cast<std::function<void(Result<std::string>)>*>(data));
                GError* error = nullptr;
                JSCValue* value =
                    webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                boundary_call({"gtk", "script result failed"}, [&] {
                    if (!value) {
                        (*cb)(Err{error ? error->message : "the script failed"});
                    } else {
                        (*cb)(json_of(value));
                    }
                });
                if (value) g_object_unref(value);
                if (error) g_error_free(error);
            },
            callback);
        callback = nullptr;
        return {};
    });
    if (callback) {
        (*callback)(Err{st.ok() ? std::string("the script did not run") : st.error()});
        delete callback;
    }
}

Status GtkWebviewWindow::reload_impl() {
    return on_gtk([](Widgets& w) -> Status {
        webkit_web_view_reload(w.view);
        return {};
    });
}

Status GtkWebviewWindow::set_zoom_impl(double factor) {
    return on_gtk([factor](Widgets& w) -> Status {
        webkit_web_view_set_zoom_level(w.view, factor);
        return {};
    });
}

double GtkWebviewWindow::zoom_level() const {
    auto z =
        query<double>([](Widgets& w) -> Result<double> { return webkit_web_view_get_zoom_level(w.view); });
    return z.ok() ? *z : 0.0;
}

Result<std::string> GtkWebviewWindow::url_impl() const {
    return query<std::string>([](Widgets& w) -> Result<std::string> {
        const char* uri = webkit_web_view_get_uri(w.view);
        return std::string(uri ? uri : "");
    });
}

}  // namespace pb::shell::gtk
