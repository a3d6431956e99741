#pragma once
// Override-redirect strips at bare screen edges on X11, that show nothing
// and let the X server see the pointer there.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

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

}  // namespace pb::ui::gtk
