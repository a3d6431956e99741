/*
 * Tells a handler when a root window property that feeds the monitors' work areas changes. The
 * constructor looks up the two fixed atoms, adds property changes to the root's event mask and
 * installs a filter there. The filter matches each PropertyNotify by its atom and runs the
 * handler, which gets no details and has to query the work areas itself.
 */
#include "platform/ui/gtk/x11_work_area.hpp"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <string_view>
#include <utility>

#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

struct WorkAreaWatch::Impl {
    Handler changed;
    GdkDisplay* display = nullptr;
    GdkWindow* root = nullptr;
    Atom net_workarea = 0;
    Atom net_current_desktop = 0;

    // The work areas and the current desktop, whose work area GDK reports.
    bool is_workarea_property(Atom atom) const {
        if (atom == net_workarea || atom == net_current_desktop) return true;
        // GDK keeps the names it looked up: no round trip after the first.
        const char* name = gdk_x11_get_xatom_name_for_display(display, atom);
        // The names for each desktop end in a number, as in _GTK_WORKAREAS_D0, so they are matched
        // by prefix.
        return name != nullptr && std::string_view(name).starts_with("_GTK_WORKAREAS_D");
    }

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        const auto* e = static_cast<XEvent*>(xevent);
        // No value is compared: a rewrite with the same contents runs the handler too.
        if (e->type == PropertyNotify && self->is_workarea_property(e->xproperty.atom)) self->changed();
        return GDK_FILTER_CONTINUE;
    }
};

WorkAreaWatch::WorkAreaWatch(GdkDisplay* display, Handler changed) : m_impl(std::make_unique<Impl>()) {
    if (!is_x11_display(display)) return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    m_impl->changed = std::move(changed);
    m_impl->display = display;
    m_impl->net_workarea = XInternAtom(x, "_NET_WORKAREA", False);
    m_impl->net_current_desktop = XInternAtom(x, "_NET_CURRENT_DESKTOP", False);
    m_impl->root = gdk_screen_get_root_window(gdk_display_get_default_screen(display));
    // The mask is set as a whole, so the bits already there are joined in.
    gdk_window_set_events(m_impl->root, static_cast<GdkEventMask>(gdk_window_get_events(m_impl->root) |
                                                                  GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(m_impl->root, &Impl::filter, m_impl.get());
}

WorkAreaWatch::~WorkAreaWatch() {
    if (m_impl->root != nullptr) gdk_window_remove_filter(m_impl->root, &Impl::filter, m_impl.get());
}

}  // namespace pb::ui::gtk
