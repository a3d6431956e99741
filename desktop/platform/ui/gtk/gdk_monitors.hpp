#pragma once
// GDK's monitors as the backends read them.

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
typedef struct _GdkMonitor GdkMonitor;
}

namespace pb::ui::gtk {

// GDK's primary monitor, else the first; null on a display with none (or
// no display).
GdkMonitor* primary_monitor(GdkDisplay* display);

// A frame of that monitor in milliseconds (60 Hz where it tells no rate),
// kept within 4 and 50.
unsigned frame_interval_ms(GdkDisplay* display);

}  // namespace pb::ui::gtk
