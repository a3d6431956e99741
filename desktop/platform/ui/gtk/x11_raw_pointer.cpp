/*
 * Reports raw pointer motion and button events from the whole screen, whichever window they happen
 * over, by selecting XInput 2 raw events on the root window. The constructor selects them and adds
 * a GDK filter, which turns each matching event into a RawPointerEvent for the handler.
 * select_motion() can later drop or restore motion while buttons stay selected.
 */
#include "platform/ui/gtk/x11_raw_pointer.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <utility>

#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

struct RawPointerWatch::Impl {
    GdkDisplay* display = nullptr;
    Handler handler;
    int opcode = -1;
    bool active = false;
    Motion motion = Motion::selected;

    void select() const {
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        if (motion == Motion::selected) XISetMask(bits, XI_RawMotion);
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
        XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
        // This replaces the client's earlier mask for the same window and device id, so a repeated
        // call without the motion bit stops motion events.
        XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
        XFlush(x);
    }

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        auto* e = static_cast<XEvent*>(xevent);
        // XInput 2 events arrive as GenericEvent with the extension's major opcode, which the
        // constructor queried; other extensions may use the same event type.
        if (e->type != GenericEvent || e->xcookie.extension != self->opcode) return GDK_FILTER_CONTINUE;
        // GDK fetched the cookie's data before the filters run.
        const auto* raw = static_cast<const XIRawEvent*>(e->xcookie.data);
        if (raw == nullptr) return GDK_FILTER_CONTINUE;
        RawPointerEvent out;
        switch (e->xcookie.evtype) {
            case XI_RawMotion:
                out.kind = RawPointerEvent::Kind::motion;
                break;
            case XI_RawButtonPress:
            case XI_RawButtonRelease:
                // X reports wheel steps as presses and releases of buttons 4 to 7, so those are
                // not passed on as clicks: detail 5 is dropped, while 3 and 8 reach the handler
                // with their number.
                if (raw->detail >= 4 && raw->detail <= 7) return GDK_FILTER_CONTINUE;
                out.kind = e->xcookie.evtype == XI_RawButtonPress ? RawPointerEvent::Kind::press
                                                                  : RawPointerEvent::Kind::release;
                out.button = raw->detail;
                break;
            default:
                return GDK_FILTER_CONTINUE;
        }
        if (self->handler) self->handler(out);
        // The event is only observed, so GDK goes on handling it.
        return GDK_FILTER_CONTINUE;
    }
};

RawPointerWatch::RawPointerWatch(GdkDisplay* display, Handler handler) : m_impl(std::make_unique<Impl>()) {
    m_impl->display = display;
    m_impl->handler = std::move(handler);
    // Each early return leaves active false, with no events selected and no filter added, so the
    // destructor has nothing to undo.
    if (!is_x11_display(display)) return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    int event = 0, error = 0;
    if (!XQueryExtension(x, "XInputExtension", &m_impl->opcode, &event, &error)) return;
    // GDK has already announced its XInput 2 version on this connection
    // (announcing another one is an error), so only the extension is checked.
    if (!gdk_display_get_default_seat(display)) return;
    m_impl->select();
    gdk_window_add_filter(nullptr, &Impl::filter, m_impl.get());
    m_impl->active = true;
}

RawPointerWatch::~RawPointerWatch() {
    if (!m_impl->active) return;
    gdk_window_remove_filter(nullptr, &Impl::filter, m_impl.get());
    Display* x = GDK_DISPLAY_XDISPLAY(m_impl->display);
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    // The mask has no bit set, which ends this client's selection for the master devices on the
    // root window.
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
    XFlush(x);
}

bool RawPointerWatch::active() const {
    return m_impl->active;
}

void RawPointerWatch::select_motion(Motion motion) {
    if (motion == m_impl->motion) return;
    // Stored even when the watch is inactive or the display is lost, so motion() returns the last
    // choice and not what the server has selected.
    m_impl->motion = motion;
    if (m_impl->active && !x11_display_lost()) m_impl->select();
}

RawPointerWatch::Motion RawPointerWatch::motion() const {
    return m_impl->motion;
}

}  // namespace pb::ui::gtk
