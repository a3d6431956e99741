/*
 * Builds a GtkMenu from a list of descriptions. For each entry build_gtk_menu has make_item create
 * the widget, then adds the accelerator text, the handler, the sensitivity and the id, and appends
 * it last. A submenu goes back through build_gtk_menu with the same boundary, and a chosen item
 * reaches the caller's function through an Activation of its own.
 */
#include "platform/ui/gtk/gtk_menu_builder.hpp"

#include <gtk/gtk.h>

namespace pb::ui::gtk {
namespace {

// What an item's "activate" handler holds; freed with the handler.
struct Activation {
    std::function<void(GtkWidget*)> on_activate;
    Boundary where;
};

void activated(GtkMenuItem* item, gpointer data) noexcept {
    auto* a = static_cast<Activation*>(data);
    boundary_call(a->where, [&] { a->on_activate(GTK_WIDGET(item)); });
}

GtkWidget* make_item(const GtkMenuItemDesc& desc, Boundary where) {
    switch (desc.kind) {
        case GtkMenuItemKind::Separator:
            return gtk_separator_menu_item_new();
        case GtkMenuItemKind::Submenu: {
            GtkWidget* item = gtk_menu_item_new_with_label(desc.label.c_str());
            gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), build_gtk_menu(desc.submenu, where));
            return item;
        }
        case GtkMenuItemKind::Check: {
            GtkWidget* item = gtk_check_menu_item_new_with_label(desc.label.c_str());
            // Set before build_gtk_menu connects "activate": GTK emits that signal when the mark
            // changes, so an item that starts checked would otherwise run on_activate while the
            // menu is being built.
            gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), desc.checked);
            return item;
        }
        case GtkMenuItemKind::Item:
            break;
    }
    return gtk_menu_item_new_with_label(desc.label.c_str());
}

}  // namespace

GtkWidget* build_gtk_menu(const std::vector<GtkMenuItemDesc>& items, Boundary where) {
    GtkWidget* menu = gtk_menu_new();
    for (const GtkMenuItemDesc& desc : items) {
        GtkWidget* item = make_item(desc, where);
        if (!desc.accelerator.empty()) {
            guint key = 0;
            GdkModifierType mods{};
            gtk_accelerator_parse(desc.accelerator.c_str(), &key, &mods);
            // Only drawn beside the label, as no accelerator group is involved. A separator has no
            // label child and is passed over.
            if (GtkWidget* label = gtk_bin_get_child(GTK_BIN(item)); label && GTK_IS_ACCEL_LABEL(label))
                gtk_accel_label_set_accel(GTK_ACCEL_LABEL(label), key, mods);
        }
        gulong handler = 0;
        // The Activation copies the callback, so `items` need not outlive this call.
        if (desc.on_activate && desc.kind != GtkMenuItemKind::Separator)
            handler = g_signal_connect_data(
                item, "activate", G_CALLBACK(activated), new Activation{desc.on_activate, where},
                +[](gpointer data, GClosure*) { delete static_cast<Activation*>(data); },
                static_cast<GConnectFlags>(0));
        gtk_widget_set_sensitive(item, desc.enabled);
        g_object_set_data_full(G_OBJECT(item), "pb-id", g_strdup(desc.id.c_str()), g_free);
        if (desc.on_built) desc.on_built(item, handler);
        gtk_widget_show(item);
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    return menu;
}

}  // namespace pb::ui::gtk
