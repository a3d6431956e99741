#pragma once
// A context menu as a GTK menu: one item per menu item (separators as
// separators), enabled as the menu says, each chosen item's action run on
// the main loop; the completion runs once when the menu closes, after the
// chosen item's action or on dismissal.

#include <functional>

#include "platform/appkit/windows.hpp"
#include "platform/ui/geometry.hpp"

extern "C" {
typedef struct _GtkWidget GtkWidget;
typedef struct _GdkWindow GdkWindow;
}

namespace pb::appkit::gtk {

// Tells the owner of a menu that it opens (true, just before it pops up) or
// closes (false, before the completion).
using MenuTracker = std::function<void(GtkWidget* menu, bool open)>;

// Opens `menu` at `at` in `anchor`'s coordinates.
void pop_up_gtk_menu(Menu menu, GdkWindow* anchor, ui::Point at, std::function<void()> completion,
                     MenuTracker tracker);

}  // namespace pb::appkit::gtk
