/*
 * Follows one property of the root window and tells the handler when its meaning flips. The
 * constructor interns the atom, selects property events on the root, installs a filter and takes a
 * first reading. Each later PropertyNotify for that atom leads to a fresh read, which is compared
 * with the stored value. showing() answers from that stored value without asking the server.
 */
#include "platform/ui/gtk/x11_showing_desktop.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <utility>

#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

struct ShowingDesktopWatch::Impl {
    Handler changed;
    GdkDisplay* display = nullptr;
    GdkWindow* root = nullptr;
    Atom net_showing_desktop = 0;
    Showing showing = Showing::windows;

    Showing read() const {
        if (x11_display_lost()) return Showing::windows;
        Display* x = GDK_DISPLAY_XDISPLAY(display);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        gdk_x11_display_error_trap_push(display);
        const int status = XGetWindowProperty(x, DefaultRootWindow(x), net_showing_desktop, 0, 1, False,
                                              XA_CARDINAL, &type, &format, &count, &after, &data);
        gdk_x11_display_error_trap_pop_ignored(display);
        Showing out = Showing::windows;
        // Xlib hands back format 32 items as long, even where long has 64 bits, hence the cast. A
        // missing property comes with type None and count 0, and so reads as windows.
        if (status == Success && type == XA_CARDINAL && format == 32 && count == 1 && data != nullptr &&
            *reinterpret_cast<const long*>(data) != 0)
            out = Showing::desktop;
        if (data != nullptr) XFree(data);
        return out;
    }

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        const auto* e = static_cast<XEvent*>(xevent);
        if (e->type != PropertyNotify || e->xproperty.atom != self->net_showing_desktop)
            return GDK_FILTER_CONTINUE;
        const Showing now = self->read();
        if (now != self->showing) {
            // Stored before the handler runs, so showing() called from inside it gives the new
            // value.
            self->showing = now;
            if (self->changed) self->changed(now);
        }
        return GDK_FILTER_CONTINUE;
    }
};

ShowingDesktopWatch::ShowingDesktopWatch(GdkDisplay* display, Handler changed)
    : m_impl(std::make_unique<Impl>()) {
    if (!is_x11_display(display)) return;
    m_impl->changed = std::move(changed);
    m_impl->display = display;
    m_impl->net_showing_desktop = XInternAtom(GDK_DISPLAY_XDISPLAY(display), "_NET_SHOWING_DESKTOP", False);
    m_impl->root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    gdk_window_set_events(m_impl->root, static_cast<GdkEventMask>(gdk_window_get_events(m_impl->root) |
                                                                  GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(m_impl->root, &Impl::filter, m_impl.get());
    // Read after the events are selected, so a later change still arrives as an event. This first
    // value does not run the handler.
    m_impl->showing = m_impl->read();
}

ShowingDesktopWatch::~ShowingDesktopWatch() {
    // root stays null off X11, where no filter was installed.
    if (m_impl->root != nullptr) gdk_window_remove_filter(m_impl->root, &Impl::filter, m_impl.get());
}

ShowingDesktopWatch::Showing ShowingDesktopWatch::showing() const {
    return m_impl->showing;
}

}  // namespace pb::ui::gtk
