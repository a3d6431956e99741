#pragma once
// The items of the GTK menus on screen, as a test reads them: each item's
// label ("-" for a separator, "" for an item without a label) and widget.

#include <gtk/gtk.h>

#include <string>
#include <utility>
#include <vector>

namespace pb::testing {

inline std::vector<std::pair<std::string, GtkWidget*>> open_menu_items() {
    std::vector<std::pair<std::string, GtkWidget*>> out;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        GtkWidget* top = GTK_WIDGET(l->data);
        if (!gtk_widget_get_mapped(top)) continue;
        GtkWidget* child = gtk_bin_get_child(GTK_BIN(top));
        if (child == nullptr || !GTK_IS_MENU(child)) continue;
        GList* items = gtk_container_get_children(GTK_CONTAINER(child));
        for (GList* i = items; i != nullptr; i = i->next) {
            GtkWidget* item = GTK_WIDGET(i->data);
            if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
                out.emplace_back("-", item);
                continue;
            }
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
            out.emplace_back(label ? label : "", item);
        }
        g_list_free(items);
    }
    g_list_free(toplevels);
    return out;
}

}  // namespace pb::testing
