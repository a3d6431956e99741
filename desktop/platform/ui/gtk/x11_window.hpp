#pragma once
// Windows on the X server itself, behind GDK's X11 accessors. With
// x11_overlay and x11_compositing beside it, the only files that speak X11.
// Every call checks at run time that the window lives on an X11 display and
// does nothing (or answers nothing) elsewhere.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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

// The pointer's raw events anywhere on the display, whichever client's window
// is under it, from XInput 2 raw events on the root window: no polling.
struct RawPointerEvent {
    enum class Kind { motion, press, release };
    Kind kind = Kind::motion;
    // 1 primary, 2 middle, 3 secondary, …; 0 for motion. Wheel steps (4 to
    // 7) are not passed on.
    int button = 0;
};

class RawPointerWatch {
public:
    using Handler = std::function<void(const RawPointerEvent&)>;

    // Selects the raw events on the root window of `display`; inactive off
    // X11 or without the XInput extension.
    RawPointerWatch(GdkDisplay* display, Handler handler);
    ~RawPointerWatch();
    RawPointerWatch(const RawPointerWatch&) = delete;
    RawPointerWatch& operator=(const RawPointerWatch&) = delete;

    bool active() const;

    // Whether motion is selected; presses and releases always are. Selected
    // from the start. Motion not selected wakes the program for nothing.
    enum class Motion { selected, unselected };
    void select_motion(Motion motion);
    Motion motion() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Whether the X server is XWayland: it offers the XWAYLAND extension or names
// its RandR outputs XWAYLAND…. There the server sees the pointer only while
// it is over an X window.
bool is_xwayland(GdkDisplay* display);

// A rectangle of the root window in device pixels.
struct PixelRect {
    int x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// Windows over parts of the screen that show nothing (fully transparent
// pixels, or none), above every other
// window and outside the window manager's care (override-redirect: never in a
// taskbar or pager, on every workspace), that report the pointer entering or
// moving over them, and leaving one for the root window (over no other
// window). They make the X server see the pointer at a bare screen edge.
class EdgeStrips {
public:
    enum class Crossing { over, to_root };
    using Handler = std::function<void(Crossing)>;

    // What a strip is made of: fully transparent pixels where the screen
    // has a visual with alpha (XWayland gives a window without pixels no
    // surface, so no pointer), or no pixels at all (an input-only window,
    // which shows nothing also without a compositor).
    enum class Pixels { transparent, none };

    // Inactive off X11.
    EdgeStrips(GdkDisplay* display, Handler handler, Pixels pixels = Pixels::transparent);
    ~EdgeStrips();
    EdgeStrips(const EdgeStrips&) = delete;
    EdgeStrips& operator=(const EdgeStrips&) = delete;

    // One strip per rectangle, made, moved or removed to match.
    void set(const std::vector<PixelRect>& rects);
    // Raises every strip to the top of the stack, but under the lowest of
    // the mapped windows `over` (X window ids): what those show at an edge
    // takes the pointer there, a click at the edge included.
    void raise(const std::vector<std::uint64_t>& over = {});
    std::vector<std::uint64_t> ids() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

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

// The root window's work-area properties (_NET_WORKAREA, the
// _GTK_WORKAREAS_Dn of each desktop, and _NET_CURRENT_DESKTOP, whose work
// area GDK reports): GDK reads the monitors' work areas from them but
// reports no change of them, so `changed` runs when one changes. Does
// nothing off X11.
class WorkAreaWatch {
public:
    using Handler = std::function<void()>;

    WorkAreaWatch(GdkDisplay* display, Handler changed);
    ~WorkAreaWatch();
    WorkAreaWatch(const WorkAreaWatch&) = delete;
    WorkAreaWatch& operator=(const WorkAreaWatch&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Whether a window manager runs on the display's screen.
bool window_manager_runs(GdkDisplay* display);

// The name the running window manager gives itself (the _NET_WM_NAME of its
// _NET_SUPPORTING_WM_CHECK window); none without one or off X11.
std::optional<std::string> window_manager_name(GdkDisplay* display);

// The root window's _NET_SHOWING_DESKTOP: whether the window manager shows
// the desktop, with the windows above it out of sight. `changed` runs with
// the new value when it changes. Reads `windows` and does nothing off X11.
class ShowingDesktopWatch {
public:
    enum class Showing : std::uint8_t { windows, desktop };
    using Handler = std::function<void(Showing)>;

    ShowingDesktopWatch(GdkDisplay* display, Handler changed);
    ~ShowingDesktopWatch();
    ShowingDesktopWatch(const ShowingDesktopWatch&) = delete;
    ShowingDesktopWatch& operator=(const ShowingDesktopWatch&) = delete;

    Showing showing() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Asks the window manager to add or remove the _NET_WM_STATE atom `state` of
// a mapped window, by the client message EWMH has a client send.
enum class WmStateChange : std::uint8_t { add, remove };
void change_x11_wm_state(GdkWindow* window, WmStateChange change, const char* state);

// Keeps windows outside the window manager's care above the others: when a
// client or the window manager maps or restacks a top-level window (a
// full-screen one included; override-redirect popups aside), `changed` runs,
// from the root window's SubstructureNotify events. Watching `maps` only,
// `changed` runs for the maps alone.
class RootStackingWatch {
public:
    using Handler = std::function<void()>;
    enum class Watched : std::uint8_t { maps_and_restacks, maps };

    RootStackingWatch(GdkDisplay* display, Handler changed, Watched watched = Watched::maps_and_restacks);
    ~RootStackingWatch();
    RootStackingWatch(const RootStackingWatch&) = delete;
    RootStackingWatch& operator=(const RootStackingWatch&) = delete;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Raises `ours` (X window ids; each kept in its current order among them)
// above every other mapped top-level window that is not override-redirect,
// when one of those lies above any of ours. A window manager restacks only
// the windows it manages, so this holds with one as without.
void raise_above_others(GdkDisplay* display, const std::vector<std::uint64_t>& ours);

}  // namespace pb::ui::gtk
