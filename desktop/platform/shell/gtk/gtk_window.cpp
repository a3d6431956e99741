// The window's operations: creating it with its webview and bridge scripts,
// showing, hiding, focus, icons and full screen. Each runs on the GTK thread.

#include "platform/shell/gtk/gtk_window.hpp"

#include <cstdint>
#include <string>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_page_keys.hpp"
#include "platform/shell/gtk/gtk_window_parts.hpp"
#include "platform/ui/gtk/desk_level.hpp"
#include "platform/ui/gtk/layer_shell_placement.hpp"

namespace pb::shell::gtk {
namespace {

using window_detail::scale_of;
using window_detail::show_once_painted;
using window_detail::to_logical;

// A window kept below every other one, also where no window manager honours
// the keep-below hint.
void keep_at_desktop_level(GtkWidget* window) {
    ui::gtk::keep_at_desk_level(GTK_WINDOW(window), ui::gtk::DeskLevel::below, ui::gtk::Workspaces::current);
}

}  // namespace

// The widgets struct exists, empty, from construction on and is filled by `create`, so the other
// methods dereference `m_widgets` without a null test and look at `destroyed` instead. The host is
// kept by reference and has to outlive the window.
GtkWebviewWindow::GtkWebviewWindow(WindowHost& host, std::string label)
    : Window(std::move(label)), m_host(host), m_widgets(std::make_unique<Widgets>()) {}

// The signal handlers hold this object as a raw pointer, so they are disconnected before the
// widgets go. That also silences "destroy", which is why `destroyed` is set by hand and the host
// hears nothing from this path. Nothing here switches threads: the last reference has to be
// dropped on the GTK thread.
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

// The order matters: scripts and message handler go into the content manager before the view is
// made with it, the view exists before the window that holds it, and the page load comes last.
// Handlers receive `self.get()`, not a shared pointer, so a connected signal does not keep the
// window alive.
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
    // The page API script above goes into every frame, in the page's own world. This one goes into
    // the top frame alone and into `kBridgeWorld`, so its variables are separate from the page's.
    WebKitUserScript* bridge = webkit_user_script_new_for_world(
        bridge_script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kBridgeWorld, nullptr, nullptr);
    webkit_user_content_manager_add_script(w.content, bridge);
    webkit_user_script_unref(bridge);
    // The signal's detail is the handler name, so messages posted to other handlers do not arrive
    // here. Connecting before the registration below leaves no moment in which a message could
    // come without a listener.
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
    // A null `relative` covers both no related window and one already destroyed; the view then
    // gets `context` and is not tied to another view's process. With a relative, `context` goes
    // unused. The settings object is a fresh one, so the policy set on it is not written to the
    // relative's settings; the view takes its own reference, and the local one is dropped.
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
    // A window below every other one is, where the compositor floats X11
    // windows (wlroots), a bottom-layer surface on its Wayland display.
    GdkDisplay* bottom_layer = o.always_below ? ui::gtk::layer_shell_display() : nullptr;
    // Choosing the screen comes ahead of the steps that depend on the display, such as `scale_of`
    // and the placement below. The flag later steers positioning, dragging and keep-below away
    // from the window manager calls. If no layer-shell display is returned, the window stays an
    // ordinary one.
    if (bottom_layer) {
        gtk_window_set_screen(win, gdk_display_get_default_screen(bottom_layer));
        w.on_bottom_layer = true;
    }
    route_keys_to_page_first(w.window, w.view);
    gtk_window_set_title(win, o.title.c_str());
    // Sizes in the options are logical and go to GTK unscaled, unlike `position`, which is
    // physical. The cast drops fractions, so 800.7 becomes 800.
    const LogicalSize size = o.inner_size.value_or(LogicalSize{800, 600});
    gtk_window_set_default_size(win, static_cast<int>(size.width), static_cast<int>(size.height));
    if (o.min_inner_size || o.max_inner_size) {
        // GTK reads just the fields whose bit is in `mask`. With a minimum of 400 by 300 and no
        // maximum, the mask is `GDK_HINT_MIN_SIZE` and the zero `max_width` and `max_height` have
        // no effect.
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
    // One placement is used: the bottom layer first, then an explicit position, then centring, so
    // `center` is ignored when a position is given. At scale 2 a physical x of 300 becomes 150
    // logical points.
    if (w.on_bottom_layer) {
        const int scale = scale_of(w.window);
        const ui::Point origin = o.position ? ui::Point{static_cast<double>(to_logical(o.position->x, scale)),
                                                        static_cast<double>(to_logical(o.position->y, scale))}
                                            : ui::Point{};
        ui::gtk::place_on_bottom_layer(win, origin, "plumeboard-calendar");
    } else if (o.position) {
        const int scale = scale_of(w.window);
        gtk_window_move(win, to_logical(o.position->x, scale), to_logical(o.position->y, scale));
    } else if (o.center) {
        gtk_window_set_position(win, GTK_WIN_POS_CENTER);
    }
    gtk_container_add(GTK_CONTAINER(w.window), GTK_WIDGET(w.view));
    // Showing a GTK 3 window does not show its children, so the view is shown on its own here,
    // even if the window stays hidden for now.
    gtk_widget_show(GTK_WIDGET(w.view));
    g_signal_connect(w.window, "delete-event", G_CALLBACK(WindowSignals::delete_event), self.get());
    g_signal_connect(w.window, "destroy", G_CALLBACK(WindowSignals::destroyed), self.get());
    g_signal_connect(w.window, "configure-event", G_CALLBACK(WindowSignals::configure), self.get());
    g_signal_connect(w.window, "window-state-event", G_CALLBACK(WindowSignals::window_state), self.get());
    g_signal_connect(w.window, "focus-in-event", G_CALLBACK(WindowSignals::focus), self.get());
    g_signal_connect(w.window, "focus-out-event", G_CALLBACK(WindowSignals::focus), self.get());
    if (o.always_below && !w.on_bottom_layer) keep_at_desktop_level(w.window);
    // The waiting variant is used just when a page is about to load, and it is called before that
    // load starts. With an empty URL no load follows, so the window is shown directly.
    if (o.visible && o.always_below && !o.url.empty())
        show_once_painted(w.window, w.view);
    else if (o.visible)
        gtk_widget_show(w.window);
    // Comes after the policy and load handlers are connected, so they see the first navigation
    // too. A window that starts hidden loads its page all the same.
    if (!o.url.empty()) webkit_web_view_load_uri(w.view, o.url.c_str());
    return self;
}

// `out` starts as the "destroyed" error and is replaced when `fn` runs on live widgets. The flag
// is tested inside `run`, on the GTK thread, because the window may go between the call and its
// turn in the queue. Since the call waits, `fn` may capture the caller's arguments by reference.
Status GtkWebviewWindow::on_gtk(const std::function<Status(Widgets&)>& fn) const {
    Status out = Err{"the window `" + label() + "` is destroyed"};
    auto run = [&] {
        boundary_call({"gtk", "window operation failed"}, [&] {
            if (!m_widgets->destroyed) out = fn(*m_widgets);
        });
    };
    // Already on the GTK thread, the work runs inline; posting it and waiting would block the very
    // thread that has to run it.
    if (m_host.queue().is_main_thread())
        run();
    else
        m_host.queue().post_sync(run);
    return out;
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
        // `gtk_window_present` would also show a hidden window, so a hidden one is left alone and
        // the call still succeeds.
        if (gtk_widget_get_visible(w.window)) gtk_window_present(GTK_WINDOW(w.window));
        return {};
    });
}

Status GtkWebviewWindow::destroy_impl() {
    // The destroy signal reaches the host, which may drop its own reference there. This one keeps
    // the object and its widgets alive until `on_gtk` has returned.
    auto keep = shared_from_this();
    return on_gtk([](Widgets& w) -> Status {
        // The destroy signal reports the window gone.
        gtk_widget_destroy(w.window);
        return {};
    });
}

Status GtkWebviewWindow::set_always_below_impl(bool below) {
    return on_gtk([below](Widgets& w) -> Status {
        // The bottom layer keeps it there.
        if (w.on_bottom_layer) return {};
        gtk_window_set_keep_below(GTK_WINDOW(w.window), below);
        if (below) {
            keep_at_desktop_level(w.window);
            // Lowers the window at once, beside the hint, which depends on the window manager. A
            // window not yet realized has no `GdkWindow` and skips this step.
            if (GdkWindow* gdk = gtk_widget_get_window(w.window)) gdk_window_lower(gdk);
        }
        return {};
    });
}
Status GtkWebviewWindow::start_dragging_impl() {
    return on_gtk([this](Widgets& w) -> Status {
        if (w.on_bottom_layer) {
            // Its only moves: each is the window's move event.
            ui::gtk::drag_on_bottom_layer(GTK_WINDOW(w.window), [weak = weak_from_this()](ui::Point origin) {
                auto self = weak.lock();
                if (!self || self->m_widgets->destroyed) return;
                const int scale = scale_of(self->m_widgets->window);
                WindowEvent e =
                    WindowEvent::moved({to_physical(origin.x, scale), to_physical(origin.y, scale)});
                self->m_host.window_event(*self, e);
            });
            return {};
        }
        // Elsewhere the window manager carries out the move, as if button 1 were held at the
        // pointer's root position. No event is at hand, hence `GDK_CURRENT_TIME`; without a
        // pointer the start is 0, 0.
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0, y = 0;
        if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
        gtk_window_begin_move_drag(GTK_WINDOW(w.window), 1, x, y, GDK_CURRENT_TIME);
        return {};
    });
}

Result<bool> GtkWebviewWindow::is_visible_impl() const {
    // This is the widget's shown flag, not what can be seen on screen: a minimized or fully
    // covered window still counts as visible.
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

GdkPixbuf* icon_pixbuf(const RgbaImage& image) {
    // Computed in 64 bits, so large dimensions cannot wrap round to a small matching count. A 32
    // by 32 image needs 4096 bytes, in rows of 128. The limit of 1024 a side also keeps the casts
    // to `int` below in range.
    const std::uint64_t bytes = std::uint64_t{image.width} * image.height * 4;
    if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024 ||
        bytes != image.rgba.size())
        return nullptr;
    // `g_bytes_new` copies the pixels and the pixbuf keeps its own reference to that copy, so
    // `image` need not outlive the call.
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
            // One bad image fails the whole call. The list reaches the window only when complete,
            // so the earlier icons stay in place, and the pixbufs made so far are released.
            if (!pixbuf) {
                g_list_free_full(list, g_object_unref);
                return Err{"window icon: the image's pixels do not match its size"};
            }
            list = g_list_append(list, pixbuf);
        }
        gtk_window_set_icon_list(GTK_WINDOW(w.window), list);
        // GTK holds its own references to the icons, so both the list and the references made here
        // are released.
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
        // The state is asked of GDK at each call, so a change made through the window manager
        // counts too. An unrealized window counts as not full screen.
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        const bool full = gdk && (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
        if (full)
            gtk_window_unfullscreen(GTK_WINDOW(w.window));
        else
            gtk_window_fullscreen(GTK_WINDOW(w.window));
        return {};
    });
}

// Reads the widgets directly, without `on_gtk`, so it must be called on the GTK thread; a
// destroyed window gives false, not an error.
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
    // The pointers differ in type, so they are compared as plain addresses. The `destroyed` test
    // comes first because a freed window's address can be reused.
    return window && !m_widgets->destroyed && static_cast<const void*>(m_widgets->window) == window;
}

GtkWidget* GtkWebviewWindow::gtk_widget() const {
    return m_widgets->destroyed ? nullptr : m_widgets->window;
}

}  // namespace pb::shell::gtk
