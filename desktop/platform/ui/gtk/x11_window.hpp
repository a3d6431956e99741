#pragma once
// The one place that speaks to the X server itself, behind GDK's X11
// accessors. Every call checks at run time that the window lives on an X11
// display and does nothing (or answers nothing) elsewhere.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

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

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pb::ui::gtk
