#include "platform/widgetkit/gtk/layer_shell_placement.hpp"

#include <gtk-layer-shell.h>
#include <gtk/gtk.h>
#include <wayland-client.h>

#include <cmath>
#include <cstring>

namespace pb::widgetkit::gtk {

namespace {

struct Offered {
    bool layer_shell = false;
    // KWin's own shell protocol: KWin keeps X11 desktop windows in place.
    bool kde_shell = false;
};

void on_global(void* data, wl_registry*, uint32_t, const char* interface, uint32_t) {
    auto* offered = static_cast<Offered*>(data);
    if (std::strcmp(interface, "zwlr_layer_shell_v1") == 0) offered->layer_shell = true;
    if (std::strcmp(interface, "org_kde_plasma_shell") == 0) offered->kde_shell = true;
}
void on_global_remove(void*, wl_registry*, uint32_t) {}
const wl_registry_listener kListener = {on_global, on_global_remove};

}  // namespace

DesktopSurfaces choose_desktop_surfaces() {
    DesktopSurfaces surfaces = DesktopSurfaces::x11;
    // Outside a Wayland session there is no compositor to ask (and the
    // client library would complain of the missing runtime folder).
    const bool wayland_session =
        g_getenv("WAYLAND_DISPLAY") != nullptr || g_getenv("WAYLAND_SOCKET") != nullptr;
    if (wl_display* display = wayland_session ? wl_display_connect(nullptr) : nullptr) {
        Offered offered;
        wl_registry* registry = wl_display_get_registry(display);
        wl_registry_add_listener(registry, &kListener, &offered);
        wl_display_roundtrip(display);
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        surfaces = offered.layer_shell && !offered.kde_shell ? DesktopSurfaces::layer_shell
                                                             : DesktopSurfaces::xwayland;
    }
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

void place_on_bottom_layer(GtkWindow* window, ui::Point origin) {
    const int x = static_cast<int>(std::lround(origin.x)), y = static_cast<int>(std::lround(origin.y));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
    GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
    GdkRectangle area{0, 0, 0, 0};
    if (monitor) gdk_monitor_get_geometry(monitor, &area);
    gtk_layer_init_for_window(window);
    gtk_layer_set_namespace(window, "plumeboard-widgets");
    gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_BOTTOM);
    if (monitor) gtk_layer_set_monitor(window, monitor);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_LEFT, TRUE);
    gtk_layer_set_anchor(window, GTK_LAYER_SHELL_EDGE_TOP, TRUE);
    // Placed from the output's corner, as X11 windows are from the screen's,
    // whatever panels reserve.
    gtk_layer_set_exclusive_zone(window, -1);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_LEFT, x - area.x);
    gtk_layer_set_margin(window, GTK_LAYER_SHELL_EDGE_TOP, y - area.y);
    gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

}  // namespace pb::widgetkit::gtk
