/*
 * Finds the display's main monitor and turns its refresh rate, which GDK gives in millihertz, into
 * a frame time, with 60 Hz as the fallback.
 */
#include "platform/ui/gtk/gdk_monitors.hpp"

#include <gdk/gdk.h>

#include <algorithm>

namespace pb::ui::gtk {

GdkMonitor* primary_monitor(GdkDisplay* display) {
    if (display == nullptr) return nullptr;
    if (GdkMonitor* m = gdk_display_get_primary_monitor(display)) return m;
    return gdk_display_get_n_monitors(display) > 0 ? gdk_display_get_monitor(display, 0) : nullptr;
}

unsigned frame_interval_ms(GdkDisplay* display) {
    int millihertz = 60000;
    if (GdkMonitor* m = primary_monitor(display); m && gdk_monitor_get_refresh_rate(m) > 0)
        millihertz = gdk_monitor_get_refresh_rate(m);
    // Whole division rounds down: 60000 gives 16 ms, 144000 gives 6.
    return static_cast<unsigned>(std::clamp(1000000 / std::max(1, millihertz), 4, 50));
}

}  // namespace pb::ui::gtk
