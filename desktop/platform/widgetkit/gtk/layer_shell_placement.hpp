#pragma once
// Where the widget windows live on the desktop the host runs on.
//
// X11 desktop windows are the host's way everywhere X11 is, XWayland
// included: GNOME Shell and KWin keep desktop-type X11 windows at their
// positions and below every other window. wlroots compositors (sway and
// the like) float X11 desktop windows and centre them, so there the host
// makes layer-shell surfaces on the bottom layer, at the same positions.

#include "platform/ui/geometry.hpp"

extern "C" {
typedef struct _GtkWindow GtkWindow;
}

namespace pb::widgetkit::gtk {

enum class DesktopSurfaces {
    x11,          // X11 desktop windows on an X server
    xwayland,     // X11 desktop windows through XWayland
    layer_shell,  // layer-shell surfaces on the bottom layer
};

// Asks the Wayland compositor (WAYLAND_DISPLAY) what it offers, and allows
// GDK the matching backend only. Called before GTK opens its display.
DesktopSurfaces choose_desktop_surfaces();

// The report's name of `surfaces`.
const char* surfaces_name(DesktopSurfaces surfaces);

// Makes `window` (not yet realized) a bottom-layer surface whose top-left
// corner is at `origin` on the screen, on the monitor that holds it: out of
// every task list, without decoration, never taking the keyboard.
void place_on_bottom_layer(GtkWindow* window, ui::Point origin);

}  // namespace pb::widgetkit::gtk
