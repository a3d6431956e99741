/*
 * Builds a GTK menu from a Menu and pops it up at a point. One heap-allocated OpenMenu carries the
 * items and callbacks; it is attached to the widget as object data, so it is freed with the
 * widget. Closing runs the tracker at once, then queues the completion and, after it, the widget's
 * destruction.
 */
#include "platform/appkit/gtk/gtk_context_menu.hpp"

#include <gtk/gtk.h>

#include <cmath>
#include <utility>
#include <vector>

#include "core/boundary.hpp"
#include "platform/ui/gtk/gtk_menu_builder.hpp"

namespace pb::appkit::gtk {

namespace {

// What one open menu keeps until it closes.
struct OpenMenu {
    std::vector<MenuItem> items;
    std::function<void()> completion;
    MenuTracker tracker;
    bool closed = false;
};

// GTK deactivates the menu before it activates the chosen item: the
// completion waits for the main loop, after the item's action.
void on_deactivate(GtkMenuShell* shell, gpointer data) {
    auto* o = static_cast<OpenMenu*>(data);
    if (o->closed) return;
    o->closed = true;
    if (o->tracker) o->tracker(GTK_WIDGET(shell), false);
    g_idle_add(
        +[](gpointer d) -> gboolean {
            auto* om = static_cast<OpenMenu*>(d);
            boundary_call({"appkit gtk", "menu completion failed"}, [&] {
                if (om->completion) om->completion();
            });
            return G_SOURCE_REMOVE;
        },
        o);
    // This reference keeps the menu, and with it `o`, alive until the second idle call. Both idle
    // calls have the same priority and run in the order added, so the completion still finds `o`.
    g_object_ref(shell);
    g_idle_add(
        +[](gpointer d) -> gboolean {
            auto* w = static_cast<GtkWidget*>(d);
            gtk_widget_destroy(w);
            g_object_unref(w);
            return G_SOURCE_REMOVE;
        },
        shell);
}

}  // namespace

void pop_up_gtk_menu(Menu menu, GdkWindow* anchor, ui::Point at, std::function<void()> completion,
                     MenuTracker tracker) {
    // Only the items and callbacks are moved out; `menu.autoenables_items` is still read below.
    auto* open = new OpenMenu{std::move(menu.items), std::move(completion), std::move(tracker)};
    std::vector<ui::gtk::GtkMenuItemDesc> descs;
    for (std::size_t i = 0; i < open->items.size(); ++i) {
        const MenuItem& item = open->items[i];
        ui::gtk::GtkMenuItemDesc desc;
        desc.kind = item.separator ? ui::gtk::GtkMenuItemKind::Separator : ui::gtk::GtkMenuItemKind::Item;
        desc.label = item.title;
        desc.enabled =
            !item.separator && (menu.autoenables_items ? static_cast<bool>(item.action) : item.enabled);
        // The menu owns `open`, so an item's action never outlives it.
        desc.on_activate = [open, i](GtkWidget*) {
            // A copy, so the running action does not depend on the list in `open`.
            const MenuItem chosen = open->items[i];
            if (chosen.action) chosen.action(chosen);
        };
        descs.push_back(std::move(desc));
    }
    GtkWidget* gtk_menu = ui::gtk::build_gtk_menu(descs, {"appkit gtk", "menu action failed"});
    g_object_ref_sink(gtk_menu);
    if (open->tracker) open->tracker(gtk_menu, true);
    g_signal_connect(gtk_menu, "deactivate", G_CALLBACK(on_deactivate), open);
    g_object_set_data_full(
        G_OBJECT(gtk_menu), "pb-open-menu", open, +[](gpointer d) { delete static_cast<OpenMenu*>(d); });

    // A one-pixel anchor with matching north-west corners puts the menu's top left at the rounded
    // point: 10.6 becomes 11.
    const GdkRectangle rect{static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), 1, 1};
    // GTK returns a copy that must be freed, or null when no event is being handled.
    GdkEvent* trigger = gtk_get_current_event();
    gtk_menu_popup_at_rect(GTK_MENU(gtk_menu), anchor, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           trigger);
    if (trigger != nullptr) gdk_event_free(trigger);
    g_object_unref(gtk_menu);
}

}  // namespace pb::appkit::gtk
