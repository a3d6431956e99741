#include "platform/ui/gtk/x11_window.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <vector>

namespace pb::ui::gtk {

bool is_x11_display(GdkDisplay* display) {
    return display && GDK_IS_X11_DISPLAY(display);
}

std::optional<std::uint64_t> x11_window_id(GdkWindow* window) {
    if (!window || !is_x11_display(gdk_window_get_display(window))) return std::nullopt;
    return static_cast<std::uint64_t>(gdk_x11_window_get_xid(window));
}

void set_x11_bounding_shape(GdkWindow* window, const cairo_region_t* region, int scale) {
    if (!window || !is_x11_display(gdk_window_get_display(window))) return;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    const Window xid = gdk_x11_window_get_xid(window);
    if (!region) {
        XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    std::vector<XRectangle> rects;
    const int n = cairo_region_num_rectangles(region);
    rects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        rects.push_back(XRectangle{static_cast<short>(r.x * scale), static_cast<short>(r.y * scale),
                                   static_cast<unsigned short>(r.width * scale),
                                   static_cast<unsigned short>(r.height * scale)});
    }
    // cairo gives the rectangles in rows, top to bottom and left to right.
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, YXBanded);
}

}  // namespace pb::ui::gtk
