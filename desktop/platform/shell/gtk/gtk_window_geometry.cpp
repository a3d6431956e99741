// The window's geometry: GTK's logical points scaled to the shell's physical
// pixels by the window's scale factor, and back.

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/shell/gtk/gtk_window_parts.hpp"
#include "platform/ui/gtk/gdk_monitors.hpp"
#include "platform/ui/gtk/layer_shell_placement.hpp"
#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::shell::gtk {
namespace window_detail {

// Rounds to the nearest point, halves away from zero: 301 at scale 2 is 150.5 and gives 151. A
// scale of zero or less counts as 1. The clamp comes before the cast because converting a double
// outside the range of `int` is undefined.
int to_logical(double physical, int scale) {
    const double v = std::round(physical / (scale > 0 ? scale : 1));
    return static_cast<int>(std::clamp(v, -1.0e9, 1.0e9));
}

// GTK 3 scale factors are whole numbers; the floor of 1 lets callers multiply and divide without a
// check.
int scale_of(GtkWidget* w) {
    const int s = gtk_widget_get_scale_factor(w);
    return s > 0 ? s : 1;
}

Monitor monitor_of(GdkMonitor* m) {
    GdkRectangle r{};
    gdk_monitor_get_geometry(m, &r);
    // Position and size are both scaled by this monitor's own factor. One at logical x 1920, 1920
    // by 1080 points, with scale 2 is reported at x 3840 with 3840 by 2160 pixels.
    const int scale = std::max(1, gdk_monitor_get_scale_factor(m));
    Monitor out;
    // The model may be null, and building a `std::string` from null is undefined, so it becomes an
    // empty name.
    const char* model = gdk_monitor_get_model(m);
    out.name = model ? model : "";
    out.position = {to_physical(r.x, scale), to_physical(r.y, scale)};
    out.size = {to_physical<std::uint32_t>(r.width, scale), to_physical<std::uint32_t>(r.height, scale)};
    out.scale_factor = scale;
    return out;
}

}  // namespace window_detail

namespace {

// A Wayland client cannot ask where its surface is, so the origin comes from the layer-shell
// placement code instead of GDK. Both position queries use this.
PhysicalPosition bottom_layer_position(GtkWidget* window) {
    const ui::Point origin = ui::gtk::bottom_layer_origin(GTK_WINDOW(window));
    const int scale = window_detail::scale_of(window);
    return {to_physical(origin.x, scale), to_physical(origin.y, scale)};
}

}  // namespace

using window_detail::monitor_of;
using window_detail::scale_of;
using window_detail::to_logical;

Status GtkWebviewWindow::center_impl() {
    return on_gtk([](Widgets& w) -> Status {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        // Prefers the monitor the window is on; an unrealized window has no `GdkWindow` and falls
        // back to the primary one. With no monitor at all, the call succeeds and moves nothing.
        GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
        if (!monitor) monitor = ui::gtk::primary_monitor(display);
        if (!monitor) return {};
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        int width = 0, height = 0;
        gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        // All values are logical, so no scale is applied. On a monitor at x 1920 that is 1920
        // wide, an 800 wide window goes to 1920 + 560 = 2480. A window larger than the monitor
        // would give a negative offset; the zero floor keeps its top left corner on the monitor.
        gtk_window_move(GTK_WINDOW(w.window), area.x + std::max(0, (area.width - width) / 2),
                        area.y + std::max(0, (area.height - height) / 2));
        return {};
    });
}

Status GtkWebviewWindow::set_inner_size_impl(PhysicalSize size) {
    return on_gtk([size](Widgets& w) -> Status {
        const int scale = scale_of(w.window);
        // GTK requires a positive size, so a width or height of 0 becomes 1 logical point, which
        // is 2 physical pixels at scale 2.
        gtk_window_resize(GTK_WINDOW(w.window), std::max(1, to_logical(size.width, scale)),
                          std::max(1, to_logical(size.height, scale)));
        return {};
    });
}

Status GtkWebviewWindow::set_outer_position_impl(PhysicalPosition position) {
    return on_gtk([position](Widgets& w) -> Status {
        const int scale = scale_of(w.window);
        if (w.on_bottom_layer) {
            ui::gtk::move_on_bottom_layer(GTK_WINDOW(w.window),
                                          {static_cast<double>(to_logical(position.x, scale)),
                                           static_cast<double>(to_logical(position.y, scale))});
            return {};
        }
        // Rounding to whole points means a position may not read back exactly: at scale 2, 301 is
        // sent as 151 points, which is 302 pixels.
        gtk_window_move(GTK_WINDOW(w.window), to_logical(position.x, scale), to_logical(position.y, scale));
        return {};
    });
}
Result<PhysicalSize> GtkWebviewWindow::inner_size_impl() const {
    return query<PhysicalSize>([](Widgets& w) -> Result<PhysicalSize> {
        int width = 0, height = 0;
        // This size leaves out the window manager's title bar and borders; `outer_size_impl`
        // counts them.
        gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        const int scale = scale_of(w.window);
        return PhysicalSize{to_physical<std::uint32_t>(width, scale),
                            to_physical<std::uint32_t>(height, scale)};
    });
}

Result<PhysicalPosition> GtkWebviewWindow::inner_position_impl() const {
    return query<PhysicalPosition>([](Widgets& w) -> Result<PhysicalPosition> {
        if (w.on_bottom_layer) return bottom_layer_position(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        int x = 0, y = 0;
        // The origin is that of the window's content in root coordinates. Before the window is
        // realized there is no `GdkWindow`, and GTK's own idea of the position has to do.
        if (gdk)
            gdk_window_get_origin(gdk, &x, &y);
        else
            gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
        const int scale = scale_of(w.window);
        return PhysicalPosition{to_physical(x, scale), to_physical(y, scale)};
    });
}

Result<PhysicalPosition> GtkWebviewWindow::outer_position_impl() const {
    return query<PhysicalPosition>([](Widgets& w) -> Result<PhysicalPosition> {
        // Undecorated: its frame is its surface.
        if (w.on_bottom_layer) return bottom_layer_position(w.window);
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        int x = 0, y = 0;
        if (gdk) {
            GdkRectangle frame{};
            // The frame extents include the window manager's decorations, so the result differs
            // from the inner position by the left border and the title bar.
            gdk_window_get_frame_extents(gdk, &frame);
            x = frame.x;
            y = frame.y;
        } else {
            gtk_window_get_position(GTK_WINDOW(w.window), &x, &y);
        }
        const int scale = scale_of(w.window);
        return PhysicalPosition{to_physical(x, scale), to_physical(y, scale)};
    });
}

Result<PhysicalSize> GtkWebviewWindow::outer_size_impl() const {
    return query<PhysicalSize>([](Widgets& w) -> Result<PhysicalSize> {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        int width = 0, height = 0;
        if (gdk) {
            GdkRectangle frame{};
            gdk_window_get_frame_extents(gdk, &frame);
            width = frame.width;
            height = frame.height;
        } else {
            // Without a `GdkWindow` no frame is known yet, so the outer size equals the inner one.
            gtk_window_get_size(GTK_WINDOW(w.window), &width, &height);
        }
        const int scale = scale_of(w.window);
        return PhysicalSize{to_physical<std::uint32_t>(width, scale),
                            to_physical<std::uint32_t>(height, scale)};
    });
}

Result<double> GtkWebviewWindow::scale_factor_impl() const {
    return query<double>(
        [](Widgets& w) -> Result<double> { return static_cast<double>(scale_of(w.window)); });
}

Result<std::optional<Monitor>> GtkWebviewWindow::current_monitor_impl() const {
    return query<std::optional<Monitor>>([](Widgets& w) -> Result<std::optional<Monitor>> {
        GdkWindow* gdk = gtk_widget_get_window(w.window);
        // An empty optional is a success meaning that no monitor is known; an error is left for a
        // window that is gone.
        if (!gdk) return std::optional<Monitor>{};
        GdkMonitor* m = gdk_display_get_monitor_at_window(gtk_widget_get_display(w.window), gdk);
        if (!m) return std::optional<Monitor>{};
        return std::optional<Monitor>{monitor_of(m)};
    });
}

Result<std::optional<Monitor>> GtkWebviewWindow::primary_monitor_impl() const {
    return query<std::optional<Monitor>>([](Widgets& w) -> Result<std::optional<Monitor>> {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkMonitor* m = ui::gtk::primary_monitor(display);
        if (!m) return std::optional<Monitor>{};
        return std::optional<Monitor>{monitor_of(m)};
    });
}

Result<std::vector<Monitor>> GtkWebviewWindow::available_monitors_impl() const {
    return query<std::vector<Monitor>>([](Widgets& w) -> Result<std::vector<Monitor>> {
        GdkDisplay* display = gtk_widget_get_display(w.window);
        std::vector<Monitor> out;
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
            out.push_back(monitor_of(gdk_display_get_monitor(display, i)));
        return out;
    });
}

Result<CursorPosition> GtkWebviewWindow::cursor_position_impl() const {
    return query<CursorPosition>([](Widgets& w) -> Result<CursorPosition> {
        // Tested before the display is used at all, since asking for the pointer needs a live
        // connection.
        if (ui::gtk::x11_display_lost()) return Err{"the display is gone"};
        GdkDisplay* display = gtk_widget_get_display(w.window);
        GdkSeat* seat = gdk_display_get_default_seat(display);
        GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
        if (!pointer) return Err{"no pointer"};
        double x = 0, y = 0;
        // The double variant keeps fractions of a point, and the scaling does not round: 100.25 at
        // scale 2 gives 200.5. The coordinates are relative to the root, not to this window.
        gdk_device_get_position_double(pointer, nullptr, &x, &y);
        const int scale = scale_of(w.window);
        return CursorPosition{x * scale, y * scale};
    });
}

}  // namespace pb::shell::gtk
