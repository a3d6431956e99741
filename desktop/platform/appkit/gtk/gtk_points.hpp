#pragma once
// Global points (y up from the primary monitor's bottom left) and GDK's
// coordinates (y down from the root window's top left), through the screens.

#include "platform/appkit/geometry.hpp"
#include "platform/appkit/gtk/gtk_screens.hpp"
#include "platform/ui/geometry.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::appkit::gtk {

class GtkPoints {
public:
    // `screens` outlives this object.
    explicit GtkPoints(const GtkScreens& screens) : m_screens(screens) {}

    // A pointer position is a device pixel: its global point is the pixel's
    // bottom-left corner, so every pixel row of a screen, the top one
    // included, lies inside the screen's half-open frame.
    Point pointer_to_global(ui::Point gdk) const;
    ui::Point to_gdk(Point global) const;
    // Where a window of this frame has its top-left corner.
    ui::Point gdk_origin(const Rect& frame) const;
    // The root window's device pixels under `frame`, at least one each way.
    ui::gtk::PixelRect root_pixels(const Rect& frame) const;

    // Device pixels a point (GDK's X11 backend has one scale for all).
    static int scale();

private:
    // The primary monitor's geometry in GDK's coordinates: global points
    // are measured from its bottom left.
    Rect primary() const;

    const GtkScreens& m_screens;
};

}  // namespace pb::appkit::gtk
