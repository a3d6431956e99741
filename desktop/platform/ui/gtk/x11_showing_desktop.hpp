#pragma once
// The window manager's showing-desktop mode on X11.

#include <cstdint>
#include <functional>
#include <memory>

extern "C" {
typedef struct _GdkDisplay GdkDisplay;
}

namespace pb::ui::gtk {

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

}  // namespace pb::ui::gtk
