#pragma once
// The one GtkMenu builder of the backends (the tray's menu, the overlay's
// context menu): a small list of items in, a GtkMenu out. What an item does
// when chosen is the caller's; the builder only wires it to GTK.

#include <functional>
#include <string>
#include <vector>

#include "core/boundary.hpp"

extern "C" {
typedef struct _GtkWidget GtkWidget;
}

namespace pb::ui::gtk {

enum class GtkMenuItemKind { Item, Check, Separator, Submenu };

struct GtkMenuItemDesc {
    GtkMenuItemKind kind = GtkMenuItemKind::Item;
    std::string label;
    // Kept on the item as its "pb-id" data, for tools that read a menu back.
    std::string id;
    bool enabled = true;
    bool checked = false;     // a Check item's mark
    std::string accelerator;  // in GTK's form, shown beside the label; "" for none
    std::vector<GtkMenuItemDesc> submenu;
    // Called when the item is chosen (GTK has moved a Check item's mark
    // already), inside the menu's boundary.
    std::function<void(GtkWidget* item)> on_activate;
    // Called once, as the item is made, with its "activate" handler's id
    // (0 without on_activate), so a mark set later can block it.
    std::function<void(GtkWidget* item, unsigned long handler)> on_built;
};

// A GtkMenu of `items` (a floating reference), each item shown. A failure in
// an item's on_activate is reported at `where`. GTK thread.
GtkWidget* build_gtk_menu(const std::vector<GtkMenuItemDesc>& items, Boundary where);

}  // namespace pb::ui::gtk
