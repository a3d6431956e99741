#pragma once
// Overlay windows on X11: outside the window manager's care, as menus and
// tooltips are, and given the keyboard only by an X grab while they hold it,
// so the focus never leaves the user's window. Off X11 every call does
// nothing (or answers nothing).

#include <cstdint>
#include <optional>

extern "C" {
typedef struct _GdkWindow GdkWindow;
typedef struct _GdkDisplay GdkDisplay;
}

namespace pb::ui::gtk {

// Makes a realized window override-redirect before it is mapped: no window
// manager places, decorates, restacks or focuses it, and it is on every
// workspace.
void set_x11_override_redirect(GdkWindow* window);
bool is_x11_override_redirect(GdkWindow* window);

// The keyboard of the display's seat for one window at a time: an active X
// grab, so key events go to that window while the input focus stays where
// it was and comes back to use when the grab ends.
class KeyboardGrab {
public:
    explicit KeyboardGrab(GdkDisplay* display);
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    // Grabs for `window` (a grab of another window moves to it). False when
    // the server refuses: the window is not viewable yet, or another client
    // holds the keyboard; a later call may succeed.
    bool take(GdkWindow* window);
    void release();
    // The X window that holds the grab.
    std::optional<std::uint64_t> holder() const;

private:
    GdkDisplay* m_display = nullptr;
    std::optional<std::uint64_t> m_holder;
};

}  // namespace pb::ui::gtk
