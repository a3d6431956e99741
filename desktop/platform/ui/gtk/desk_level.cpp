#include "platform/ui/gtk/desk_level.hpp"

#include <gtk/gtk.h>

#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

namespace {

constexpr const char* kLevelKey = "pb-desk-level";

gboolean on_map(GtkWidget* widget, GdkEvent*, gpointer) noexcept {
    GdkWindow* gdk = gtk_widget_get_window(widget);
    if (gdk == nullptr) return FALSE;
    const auto level =
        static_cast<DeskLevel>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kLevelKey)) - 1);
    if (level == DeskLevel::above) {
        gdk_window_raise(gdk);
        return FALSE;
    }
    // A window manager keeps desktop-type windows in a layer of their own,
    // under every other: lowered there, the window would go under a desktop
    // program's own (a file manager's icons, a wallpaper) and out of sight.
    if (gtk_window_get_type_hint(GTK_WINDOW(widget)) == GDK_WINDOW_TYPE_HINT_DESKTOP &&
        window_manager_runs(gtk_widget_get_display(widget)))
        gdk_window_raise(gdk);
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
    if (!connected) g_signal_connect(window, "map-event", G_CALLBACK(on_map), nullptr);
}

}  // namespace pb::ui::gtk
