#include "platform/ui/gtk/desk_level.hpp"

#include <gtk/gtk.h>

#include <algorithm>
#include <vector>

#include "platform/ui/gtk/x11_stacking.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

namespace {

constexpr const char* kLevelKey = "pb-desk-level";

// The mapped desktop-type windows under a window manager (main thread only).
std::vector<GtkWidget*>& over_the_desktop() {
    static auto* windows = new std::vector<GtkWidget*>();
    return *windows;
}

void raise_over_the_desktop() {
    for (GtkWidget* widget : over_the_desktop())
        if (GdkWindow* gdk = gtk_widget_get_window(widget)) gdk_window_raise(gdk);
}

// A window manager keeps desktop-type windows in a layer of their own, under
// every other, and puts each that maps on top of it: lowered there, or left
// where it was when a desktop program's own window (a file manager's icons, a
// wallpaper) maps later, ours would lie under that one, out of sight. So it
// is raised within that layer as it maps and again whenever another window
// maps (a map, not a restack, so that two programs doing so never chase
// each other).
void keep_over_the_desktop(GtkWidget* widget) {
    static const auto* watch = new RootStackingWatch(gtk_widget_get_display(widget), raise_over_the_desktop,
                                                     RootStackingWatch::Watched::maps);
    (void)watch;
    auto& windows = over_the_desktop();
    if (std::find(windows.begin(), windows.end(), widget) == windows.end()) windows.push_back(widget);
    gdk_window_raise(gtk_widget_get_window(widget));
}

void forget_over_the_desktop(GtkWidget* widget) {
    std::erase(over_the_desktop(), widget);
}

gboolean on_unmap(GtkWidget* widget, GdkEvent*, gpointer) noexcept {
    forget_over_the_desktop(widget);
    return FALSE;
}

void on_destroy(GtkWidget* widget, gpointer) noexcept {
    forget_over_the_desktop(widget);
}

gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer) noexcept {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr) return FALSE;
    const auto level =
        static_cast<DeskLevel>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kLevelKey)) - 1);
    if (level == DeskLevel::above) {
        gdk_window_raise(gdk);
        return FALSE;
    }
    if (gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_DESKTOP &&
        window_manager_runs(gtk_widget_get_display(widget)))
        keep_over_the_desktop(widget);
    else
        gdk_window_lower(gdk);
    return FALSE;
}

}  // namespace

void keep_at_desk_level(GtkWindow* window, DeskLevel level, Workspaces workspaces) {
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    if (workspaces == Workspaces::all) gtk_window_stick(window);
    const bool connected = g_object_get_data(G_OBJECT(window), kLevelKey) != nullptr;
    // Stored one up, so that no level reads as unset.
    g_object_set_data(G_OBJECT(window), kLevelKey, GINT_TO_POINTER(static_cast<int>(level) + 1));
    if (connected) return;
    g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
    g_signal_connect(window, "unmap-event", G_CALLBACK(on_unmap), nullptr);
    g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), nullptr);
}

}  // namespace pb::ui::gtk
