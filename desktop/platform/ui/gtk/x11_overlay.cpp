/*
 * Sets and reads the override-redirect state of a window, and holds an active XInput 2 grab of the
 * seat's keyboard for one window. take() records the grabbing window in m_holder once the server
 * agrees; release(), which the destructor also calls, uses that record to know whether there is
 * anything to end.
 */
#include "platform/ui/gtk/x11_overlay.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

namespace {

bool on_x11(GdkWindow* window) {
    return window && is_x11_display(gdk_window_get_display(window));
}

}  // namespace

void set_x11_override_redirect(GdkWindow* window) {
    if (!on_x11(window)) return;
    gdk_window_set_override_redirect(window, TRUE);
}

bool is_x11_override_redirect(GdkWindow* window) {
    if (!on_x11(window)) return false;
    XWindowAttributes a;
    GdkDisplay* display = gdk_window_get_display(window);
    gdk_x11_display_error_trap_push(display);
    // The state is asked of the server, not of GDK. If the window no longer exists the call
    // returns 0 and the trap absorbs the error, so the answer is false and the unset attributes
    // are not read.
    const Status ok = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), gdk_x11_window_get_xid(window), &a);
    gdk_x11_display_error_trap_pop_ignored(display);
    return ok != 0 && a.override_redirect;
}

KeyboardGrab::KeyboardGrab(GdkDisplay* display) : m_display(is_x11_display(display) ? display : nullptr) {}

KeyboardGrab::~KeyboardGrab() {
    release();
}

namespace {

// The XInput 2 id of the seat's master keyboard; GDK reads its events
// through XInput 2, so the grab is taken there too.
std::optional<int> keyboard_id(GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    GdkDevice* keyboard = seat ? gdk_seat_get_keyboard(seat) : nullptr;
    if (keyboard == nullptr) return std::nullopt;
    return gdk_x11_device_get_id(keyboard);
}

}  // namespace

bool KeyboardGrab::take(GdkWindow* window) {
    if (m_display == nullptr || !on_x11(window) || x11_display_lost()) return false;
    const auto id = keyboard_id(m_display);
    if (!id) return false;
    // Taken again also when held: the server ends a grab whose window is
    // unmapped without a word.
    const Window xid = gdk_x11_window_get_xid(window);
    Display* x = GDK_DISPLAY_XDISPLAY(m_display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_KeyPress);
    XISetMask(bits, XI_KeyRelease);
    XIEventMask mask{*id, static_cast<int>(sizeof bits), bits};
    // Every key goes to the holder, also over another of our windows.
    gdk_x11_display_error_trap_push(m_display);
    // Both modes are asynchronous, so the grab freezes no input. Owner events are False, so keys
    // are reported to xid even when another window of this client would have received them. The
    // mask holds only key press and release.
    const Status status =
        XIGrabDevice(x, *id, xid, CurrentTime, None, XIGrabModeAsync, XIGrabModeAsync, False, &mask);
    gdk_x11_display_error_trap_pop_ignored(m_display);
    if (status != GrabSuccess) return false;
    m_holder = xid;
    return true;
}

void KeyboardGrab::release() {
    if (!m_holder) return;
    // Cleared before the checks below, so the holder is forgotten even when the connection is lost
    // and no ungrab can be sent.
    m_holder.reset();
    if (m_display == nullptr || x11_display_lost()) return;
    const auto id = keyboard_id(m_display);
    if (!id) return;
    Display* x = GDK_DISPLAY_XDISPLAY(m_display);
    gdk_x11_display_error_trap_push(m_display);
    XIUngrabDevice(x, *id, CurrentTime);
    // Sends the ungrab now; left in Xlib's buffer, it would keep the keyboard grabbed until
    // something else flushed.
    XFlush(x);
    gdk_x11_display_error_trap_pop_ignored(m_display);
}

std::optional<std::uint64_t> KeyboardGrab::holder() const {
    return m_holder;
}

}  // namespace pb::ui::gtk
