#pragma once
// The connection to the X server breaking: reported once, and the program
// left to end through its own exit path.

#include <functional>

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
}

namespace pb::ui::gtk {

// When the connection to the X server of `display` breaks: one line naming
// the display on standard error ("PROGRAM: lost the connection to the
// display NAME"), then `lost` once from the main loop. Xlib and GDK would
// end the process at once; instead every later X call returns at once, so
// the program can end through its own exit path, and GDK's events are not
// dispatched again (what GDK makes of them on a dead display is garbage). Another connection of the
// process (a library's own) that breaks ends the process at once, with
// status 1 after `last` (which must not need the main loop): Xlib gives no
// way to keep those. Does nothing off X11. Once per process.
void on_x11_display_lost(GdkDisplay* display, std::function<void()> lost, std::function<void()> last = {});

// Whether the connection watched above has broken: X queries then answer
// nothing (GDK's own may free what they never set).
bool x11_display_lost();

}  // namespace pb::ui::gtk
