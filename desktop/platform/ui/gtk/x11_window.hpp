#pragma once
// Windows on the X server itself, behind GDK's X11 accessors: the display's
// kind, window ids and shapes, and what the window manager says of itself
// and is asked of a window. The x11_* files beside it are the only files
// that speak X11. Every call checks at run time that the window lives on an
// X11 display and does nothing (or answers nothing) elsewhere.

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkDisplay GdkDisplay;
typedef struct _cairo_region cairo_region_t;
}

namespace pb::ui::gtk {

bool is_x11_display(GdkDisplay* display);

// The X window id of a realized GDK window on an X11 display.
std::optional<std::uint64_t> x11_window_id(GdkWindow* window);

// Sets the window's bounding shape to `region` (in points; `scale` device
// pixels a point), or removes it when `region` is null. GDK keeps a
// toplevel's bounding shape to itself on this backend, so it is set here.
void set_x11_bounding_shape(GdkWindow* window, const cairo_region_t* region, int scale);

// Whether the X server is XWayland: it offers the XWAYLAND extension or names
// its RandR outputs XWAYLAND…. There the server sees the pointer only while
// it is over an X window.
bool is_xwayland(GdkDisplay* display);

// A rectangle of the root window in device pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Whether a window manager runs on the display's screen.
bool window_manager_runs(GdkDisplay* display);

// The name the running window manager gives itself (the _NET_WM_NAME of its
// _NET_SUPPORTING_WM_CHECK window); none without one or off X11.
std::optional<std::string> window_manager_name(GdkDisplay* display);

// Asks the window manager to add or remove the _NET_WM_STATE atom `state` of
// a mapped window, by the client message EWMH has a client send.
enum class WmStateChange : std::uint8_t { add, remove };
void change_x11_wm_state(GdkWindow* window, WmStateChange change, const char* state);

}  // namespace pb::ui::gtk
