#pragma once
// Where windows kept on the desktop live on the desktop a program runs on.
//
// X11 desktop windows are the way everywhere X11 is, XWayland included:
// GNOME Shell and KWin keep desktop-type X11 windows at their positions and
// below every other window. wlroots compositors (sway and the like) float
// X11 windows and centre them, so there such windows are layer-shell
// surfaces on the bottom layer, at the same positions. The widget host makes
// its display a Wayland one; the desktop program keeps its X11 display and
// opens the compositor's Wayland display beside it for those windows only.

#include <functional>
#include <string>

#include "platform/ui/geometry.hpp"

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
typedef struct _GtkWindow GtkWindow;
}

namespace pb::ui::gtk {

enum class DesktopSurfaces {
    x11,          // X11 desktop windows on an X server
    xwayland,     // X11 desktop windows through XWayland
    layer_shell,  // layer-shell surfaces on the bottom layer
};

// What the Wayland compositor (WAYLAND_DISPLAY) offers; x11 outside a
// Wayland session. `why_not`, when given, gets why a Wayland session keeps
// X11 windows where they stay below nowhere (no layer shell on a compositor
// that is neither KWin nor GNOME Shell), else is cleared.
DesktopSurfaces desktop_surfaces_offered(std::string* why_not = nullptr);

// desktop_surfaces_offered, and allows GDK the matching backend only.
// Called before GTK opens its display.
DesktopSurfaces choose_desktop_surfaces();

// The report's name of `surfaces`.
const char* surfaces_name(DesktopSurfaces surfaces);

// Makes `window` (not yet realized) a bottom-layer surface whose top-left
// corner is at `origin` on the screen, on the monitor that holds it: out of
// every task list, without decoration, never taking the keyboard.
void place_on_bottom_layer(GtkWindow* window, Point origin,
                           const char* surface_namespace = "plumeboard-widgets");

// Moves a bottom-layer `window` to `origin` on the screen.
void move_on_bottom_layer(GtkWindow* window, Point origin);

// Whether `window` was made a bottom-layer surface.
bool is_on_bottom_layer(GtkWindow* window);

// The top-left corner of a bottom-layer `window` on the screen.
Point bottom_layer_origin(GtkWindow* window);

// Opens the compositor's Wayland display beside GDK's default (X11) one and
// binds the layer shell from it; after gtk_init with the backends "x11,wayland"
// allowed, main thread. Null, with the
// reason in `why`, when the display does not open or offers no layer shell.
GdkDisplay* open_layer_shell_display(std::string& why);

// The display open_layer_shell_display opened, or null.
GdkDisplay* layer_shell_display();

// Moves the bottom-layer `window` with the pointer while the button that
// pressed on it is held, as a window manager's move does. `moved` gets each
// origin once the compositor has taken it (the pointer's next motion is
// relative to it). Nothing happens when no button is held.
void drag_on_bottom_layer(GtkWindow* window, std::function<void(Point)> moved);

}  // namespace pb::ui::gtk

// The widget host's names for these.
namespace pb::widgetkit::gtk {
using ui::gtk::choose_desktop_surfaces;
using ui::gtk::DesktopSurfaces;
using ui::gtk::place_on_bottom_layer;
using ui::gtk::surfaces_name;
}  // namespace pb::widgetkit::gtk
