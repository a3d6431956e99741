#pragma once
// The pointer's raw events on X11, from XInput 2.

#include <functional>
#include <memory>

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
}

namespace pb::ui::gtk {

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

}  // namespace pb::ui::gtk
