/*
 * Converts between global points and GDK's coordinates by measuring from the primary monitor's
 * left and bottom edges, which are looked up again on each call, and scales frames to device
 * pixels.
 */
#include "platform/appkit/gtk/gtk_points.hpp"

#include <gdk/gdk.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/gtk/gdk_monitors.hpp"

namespace pb::appkit::gtk {

Rect GtkPoints::primary() const {
    const auto monitors = m_screens.monitors();
    for (const auto& m : monitors)
        if (m.primary) return m.geometry;
    // With no monitor marked primary the first one stands in; with none at all the zero rectangle
    // puts the origin at 0,0.
    return monitors.empty() ? Rect{0, 0, 0, 0} : monitors.front().geometry;
}

Point GtkPoints::pointer_to_global(ui::Point gdk) const {
    const Rect p = primary();
    // On a 1080-point-high primary at y 0 and scale 1, GDK's row 0 gives 1079 and row 1079 gives
    // 0.
    return {gdk.x - p.x, p.max_y() - gdk.y - 1.0 / scale()};
}

ui::Point GtkPoints::to_gdk(Point global) const {
    const Rect p = primary();
    return {p.x + global.x, p.max_y() - global.y};
}

ui::Point GtkPoints::gdk_origin(const Rect& frame) const {
    const Rect p = primary();
    return {p.x + frame.x, p.max_y() - frame.max_y()};
}

ui::gtk::PixelRect GtkPoints::root_pixels(const Rect& frame) const {
    const int s = scale();
    const ui::Point origin = gdk_origin(frame);
    return {static_cast<int>(std::lround(origin.x * s)), static_cast<int>(std::lround(origin.y * s)),
            std::max(1, static_cast<int>(std::lround(frame.width * s))),
            std::max(1, static_cast<int>(std::lround(frame.height * s)))};
}

int GtkPoints::scale() {
    GdkMonitor* m = ui::gtk::primary_monitor(gdk_display_get_default());
    return m != nullptr ? std::max(1, gdk_monitor_get_scale_factor(m)) : 1;
}

}  // namespace pb::appkit::gtk
