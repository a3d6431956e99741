#include "platform/ui/gtk/layer_shell_placement.hpp"

#include <gdk/gdkwayland.h>
#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

#include <cmath>
#include <cstring>
#include <utility>

namespace pb::ui::gtk {

namespace {

struct Offered {
    bool layer_shell = false;
    // KWin's own shell protocol: KWin keeps X11 desktop windows in place.
    bool kde_shell = false;
    // GNOME Shell's: so does GNOME Shell.
    bool gtk_shell = false;
};

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* offered = static_cast<Offered*>(data);
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) offered->layer_shell = true;
    if (std::strcmp(interface, "org_kde_plasma_shell") == 0) offered->kde_shell = true;
    if (std::strcmp(interface, "gtk_shell1") == 0) offered->gtk_shell = true;
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {on_global, on_global_remove};

GdkDisplay* g_layer_display = nullptr;

int rounded(double v) {
    return static_cast<int>(std::lround(v));
}

// A drag of a bottom-layer surface. The pointer's motion comes relative to
// the surface, where the compositor had it when it sent the motion: the
// place last committed counts from the round trip that follows the commit
// (its answer comes after every motion sent before the compositor took
// it). One place is committed at a time; the motion meanwhile gives the next.
// Owned by the window.
class BottomLayerDrag {
public:
    static constexpr const char* kKey = "pb-bottom-layer-drag";

    static void start(GtkWindow* window, std::function<void(Point)> moved) {
        GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
        GdkSeat* seat = gdk ? gdk_display_get_default_seat(gdk_window_get_display(gdk)) : nullptr;
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (pointer == nullptr) return;
        double x = 0, y = 0;
        GdkModifierType mask{};
        gdk_window_get_device_position_double(gdk, pointer, &x, &y, &mask);
        constexpr int kButtons = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;
        if ((mask & kButtons) == 0) return;
        auto* self = new BottomLayerDrag(window, gdk, Point{x, y}, std::move(moved));
        // Replaces (and ends) a drag before it.
        g_object_set_data_full(
            G_OBJECT(window), kKey, self, +[](gpointer d) { delete static_cast<BottomLayerDrag*>(d); });
    }

    BottomLayerDrag(const BottomLayerDrag&) = delete;
    BottomLayerDrag& operator=(const BottomLayerDrag&) = delete;

private:
    BottomLayerDrag(GtkWindow* window, GdkWindow* gdk, Point anchor, std::function<void(Point)> moved)
        : m_window(window),
          m_clock(GDK_FRAME_CLOCK(g_object_ref(gdk_window_get_frame_clock(gdk)))),
          m_anchor(anchor),
          m_origin(bottom_layer_origin(window)),
          m_next(m_origin),
          m_moved(std::move(moved)) {
        // The pointer's events reach the surface's own widgets (a web view,
        // which takes them): the drag sees them first, from GDK.
        s_active = this;
        m_following = true;
        gdk_event_handler_set(&BottomLayerDrag::dispatch, nullptr, nullptr);
        m_unmap = g_signal_connect(window, "unmap", G_CALLBACK(&BottomLayerDrag::on_unmap), this);
        m_painted = g_signal_connect(m_clock, "after-paint", G_CALLBACK(&BottomLayerDrag::after_paint), this);
    }

    ~BottomLayerDrag() {
        if (m_sync) wl_callback_destroy(m_sync);
        g_signal_handler_disconnect(m_clock, m_painted);
        g_object_unref(m_clock);
        stop_following();
        g_signal_handler_disconnect(m_window, m_unmap);
    }

    void stop_following() {
        if (!m_following) return;
        m_following = false;
        if (s_active == this) {
            s_active = nullptr;
            gdk_event_handler_set(&BottomLayerDrag::to_gtk, nullptr, nullptr);
        }
    }

    // GTK's own handling, as gtk_init set it.
    static void to_gtk(GdkEvent* event, gpointer) noexcept { gtk_main_do_event(event); }

    static void dispatch(GdkEvent* event, gpointer) noexcept {
        BottomLayerDrag* self = s_active;
        GdkWindow* own = self ? gtk_widget_get_window(GTK_WIDGET(self->m_window)) : nullptr;
        if (own && event->any.window && gdk_window_get_toplevel(event->any.window) == own &&
            self->on_event(event))
            return;
        gtk_main_do_event(event);
    }

    bool busy() const { return m_committing || m_sync != nullptr; }

    // Where the pointer at surface point (x, y) puts the surface.
    Point target(double x, double y) const {
        return {m_origin.x + std::round(x - m_anchor.x), m_origin.y + std::round(y - m_anchor.y)};
    }

    void commit(Point target) {
        m_target = target;
        m_committing = true;
        move_on_bottom_layer(m_window, target);
        gtk_widget_queue_draw(GTK_WIDGET(m_window));
    }

    void follow(double x, double y) {
        m_next = target(x, y);
        if (!busy() && m_next != m_origin) commit(m_next);
    }

    // Whether the event was the drag's alone.
    bool on_event(GdkEvent* event) {
        switch (event->type) {
            case GDK_MOTION_NOTIFY:
                follow(event->motion.x_root, event->motion.y_root);
                return true;
            case GDK_BUTTON_RELEASE:
                // The pointer's last word: no more motion is followed; the
                // places still to commit are.
                follow(event->button.x_root, event->button.y_root);
                stop_following();
                gtk_main_do_event(event);
                if (!busy()) g_object_set_data(G_OBJECT(m_window), kKey, nullptr);
                return true;
            case GDK_GRAB_BROKEN:
                stop_following();
                gtk_main_do_event(event);
                g_object_set_data(G_OBJECT(m_window), kKey, nullptr);
                return true;
            default:
                return false;
        }
    }

    static void on_unmap(GtkWidget* window, gpointer) noexcept {
        g_object_set_data(G_OBJECT(window), kKey, nullptr);
    }

    // The frame that carries the new place is committed: the round trip
    // starts behind it.
    static void after_paint(GdkFrameClock*, gpointer data) noexcept {
        auto* self = static_cast<BottomLayerDrag*>(data);
        if (!self->m_committing) return;
        self->m_committing = false;
        GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(self->m_window));
        self->m_sync = wl_display_sync(gdk_wayland_display_get_wl_display(display));
        wl_callback_add_listener(self->m_sync, &kSyncListener, self);
    }

    static void synced(void* data, wl_callback*, uint32_t) {
        auto* self = static_cast<BottomLayerDrag*>(data);
        wl_callback_destroy(self->m_sync);
        self->m_sync = nullptr;
        // From now on motion comes relative to the new place (the point
        // held stays where it is in the surface).
        self->m_origin = self->m_target;
        const Point origin = self->m_origin;
        auto moved = self->m_moved;
        if (self->m_next != origin)
            self->commit(self->m_next);
        else if (!self->m_following)
            g_object_set_data(G_OBJECT(self->m_window), kKey, nullptr);
        // May destroy the window, and this with it.
        if (moved) moved(origin);
    }
    static constexpr wl_callback_listener kSyncListener = {&BottomLayerDrag::synced};
    // The drag that sees the pointer's events (main thread).
    static inline BottomLayerDrag* s_active = nullptr;

    GtkWindow* m_window;
    GdkFrameClock* m_clock;
    Point m_anchor;
    Point m_origin;
    Point m_target;
    Point m_next;
    std::function<void(Point)> m_moved;
    wl_callback* m_sync = nullptr;
    bool m_committing = false;
    bool m_following = false;
    gulong m_unmap = 0;
    gulong m_painted = 0;
};

void own_display_default(GtkWidget* window, gpointer) noexcept {
    gdk_display_manager_set_default_display(gdk_display_manager_get(), gtk_widget_get_display(window));
}

void main_display_default(GtkWidget*, gpointer main) noexcept {
    gdk_display_manager_set_default_display(gdk_display_manager_get(), static_cast<GdkDisplay*>(main));
}

}  // namespace

DesktopSurfaces desktop_surfaces_offered(std::string* why_not) {
    if (why_not) why_not->clear();
    // Outside a Wayland session there is no compositor to ask (and the
    // client library would complain of the missing runtime folder).
    const bool wayland_session =
        g_getenv("WAYLAND_DISPLAY") != nullptr || g_getenv("WAYLAND_SOCKET") != nullptr;
    wl_display* display = wayland_session ? wl_display_connect(nullptr) : nullptr;
    if (display == nullptr) return DesktopSurfaces::x11;
    Offered offered;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kListener, &offered);
    wl_display_roundtrip(display);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    if (offered.layer_shell && !offered.kde_shell) return DesktopSurfaces::layer_shell;
    if (why_not && !offered.layer_shell && !offered.kde_shell && !offered.gtk_shell)
        *why_not = "the compositor offers no layer shell";
    return DesktopSurfaces::xwayland;
}

DesktopSurfaces choose_desktop_surfaces() {
    const DesktopSurfaces surfaces = desktop_surfaces_offered();
    gdk_set_allowed_backends(surfaces == DesktopSurfaces::layer_shell ? "wayland" : "x11");
    return surfaces;
}

const char* surfaces_name(DesktopSurfaces surfaces) {
    switch (surfaces) {
        case DesktopSurfaces::x11:
            return "x11";
        case DesktopSurfaces::xwayland:
            return "xwayland";
        case DesktopSurfaces::layer_shell:
            return "layer-shell";
    }
    return "x11";
}

void place_on_bottom_layer(GtkWindow* window, Point origin, const char* surface_namespace) {
    GdkDisplayManager* manager = gdk_display_manager_get();
    GdkDisplay* main = gdk_display_manager_get_default_display(manager);
    GdkDisplay* own = gtk_widget_get_display(GTK_WIDGET(window));
    if (own != main) {
        // The layer shell takes the Wayland display from the default one, as
        // it makes the surface and each time the window maps: the window's
        // own display is the default meanwhile (its handlers run between
        // these two).
        g_signal_connect(window, "map", G_CALLBACK(&own_display_default), nullptr);
        g_signal_connect_after(window, "map", G_CALLBACK(&main_display_default), main);
        gdk_display_manager_set_default_display(manager, own);
    }
    gtk_layer_init_for_window(window);
    if (own != main) gdk_display_manager_set_default_display(manager, main);
    gtk_layer_set_namespace(window, surface_namespace);
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    // Placed from the output's corner, as X11 windows are from the screen's,
    // whatever panels reserve.
    gtk_layer_set_exclusive_zone(window, -1);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
    move_on_bottom_layer(window, origin);
}

void move_on_bottom_layer(GtkWindow* window, Point origin) {
    const int x = rounded(origin.x), y = rounded(origin.y);
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(GTK_WIDGET(window)), x, y);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    if (monitor && gtk_layer_get_monitor(window) != monitor) gtk_layer_set_monitor(window, monitor);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, x - area.x);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, y - area.y);
}

GdkDisplay* open_layer_shell_display(std::string& why) {
    if (g_layer_display) return g_layer_display;
    // By name: GDK tries its X11 backend first, which takes no Wayland name.
    const char* name = g_getenv("WAYLAND_DISPLAY");
    GdkDisplay* display = gdk_display_open(name ? name : "wayland-0");
    if (display == nullptr || !GDK_IS_WAYLAND_DISPLAY(display)) {
        why = "the compositor's Wayland display does not open";
        return nullptr;
    }
    // The layer shell binds its globals once, from the default display.
    GdkDisplayManager* manager = gdk_display_manager_get();
    GdkDisplay* main = gdk_display_manager_get_default_display(manager);
    gdk_display_manager_set_default_display(manager, display);
    const bool supported = gtk_layer_is_supported() != FALSE;
    gdk_display_manager_set_default_display(manager, main);
    if (!supported) {
        why = "the compositor refuses the layer shell";
        gdk_display_close(display);
        return nullptr;
    }
    g_layer_display = display;
    return display;
}

bool is_on_bottom_layer(GtkWindow* window) {
    return gtk_layer_is_layer_window(window) != FALSE;
}

Point bottom_layer_origin(GtkWindow* window) {
    GdkRectangle area{0, 0, 0, 0};
    GdkMonitor* monitor = gtk_layer_get_monitor(window);
    if (monitor == nullptr)
        monitor = gdk_display_get_monitor_at_point(gtk_widget_get_display(GTK_WIDGET(window)), 0, 0);
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    return {static_cast<double>(area.x + gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_LEFT)),
            static_cast<double>(area.y + gtk_layer_get_margin(window, GTK_LAYER_SHELL_EDGE_TOP))};
}

GdkDisplay* layer_shell_display() {
    return g_layer_display;
}

void drag_on_bottom_layer(GtkWindow* window, std::function<void(Point)> moved) {
    if (!is_on_bottom_layer(window)) return;
    BottomLayerDrag::start(window, std::move(moved));
}

}  // namespace pb::ui::gtk
