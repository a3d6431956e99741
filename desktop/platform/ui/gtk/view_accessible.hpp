#pragma once
// A view window's accessibility through ATK, which GTK 3 bridges to AT-SPI:
// the window's accessible object holds the accessibility tree of what it
// shows as its children (roles, names, screen extents, states and a "click"
// action), kept up to date with every render.
//
// Roles: text → label, button → push button, link → link, container →
// panel. An element's accessibility value is its description. A "click" is
// done as a click of the primary button at the element's activation point,
// through the window's own pointer path; the window's accessible reports
// itself focused while it holds the keyboard.

#include <functional>

#include "platform/ui/accessibility_tree.hpp"
#include "platform/ui/geometry.hpp"

extern "C" {
typedef struct _GtkWidget GtkWidget;
}

namespace pb::ui::gtk {

// A new toplevel GtkWindow whose accessible object is one of ours.
GtkWidget* new_accessible_window();

// What a "click" at a point of the window (in points) does.
void set_accessible_click(GtkWidget* window, std::function<void(Point)> click);

// Gives the window's accessible the tree (frames in the window's points),
// telling assistive technology what changed.
void set_accessible_tree(GtkWidget* window, const AccessibilityTree& tree);

}  // namespace pb::ui::gtk
