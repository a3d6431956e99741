/*
 * Notices when other windows may have come to lie over ours, and puts ours back on top.
 * RootStackingWatch selects SubstructureNotify on the root and filters GDK's event stream for maps
 * and restacks of its children, calling a handler that gets no details. raise_above_others reads
 * the current stacking from the server itself, so it relies on nothing the watch saw.
 */
#include "platform/ui/gtk/x11_stacking.hpp"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

struct RootStackingWatch::Impl {
    GdkDisplay* display = nullptr;
    Handler changed;
    Watched watched = Watched::maps_and_restacks;
    bool active = false;
    bool selected = false;

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        auto* e = static_cast<XEvent*>(xevent);
        const Window root = DefaultRootWindow(GDK_DISPLAY_XDISPLAY(self->display));
        bool restacked = false;
        switch (e->type) {
            case MapNotify:
                // The filter sees the events of every window. Where event is the root, the notice
                // came through the root's selection; a window's own StructureNotify copy names the
                // window itself and is passed over, so one map does not run the handler twice.
                restacked = e->xmap.event == root && !e->xmap.override_redirect;
                break;
            case ConfigureNotify:
                restacked = self->watched == Watched::maps_and_restacks && e->xconfigure.event == root &&
                            !e->xconfigure.override_redirect;
                break;
            case CirculateNotify:
                // A window sent to the bottom cannot cover ours, so that direction is ignored.
                restacked = self->watched == Watched::maps_and_restacks && e->xcirculate.event == root &&
                            e->xcirculate.place == PlaceOnTop;
                break;
            default:
                break;
        }
        if (restacked && self->changed) self->changed();
        return GDK_FILTER_CONTINUE;
    }
};

RootStackingWatch::RootStackingWatch(GdkDisplay* display, Handler changed, Watched watched)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->display = display;
    m_impl->changed = std::move(changed);
    m_impl->watched = watched;
    if (!is_x11_display(display)) return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(x, root, &attributes)) return;
    // Added to what GDK selects on the root; left as it was at the end.
    if ((attributes.your_event_mask & SubstructureNotifyMask) == 0) {
        // XSelectInput replaces this client's whole mask for the window, so the new bit is joined
        // to the current ones.
        XSelectInput(x, root, attributes.your_event_mask | SubstructureNotifyMask);
        XFlush(x);
        m_impl->selected = true;
    }
    gdk_window_add_filter(nullptr, &Impl::filter, m_impl.get());
    m_impl->active = true;
}

RootStackingWatch::~RootStackingWatch() {
    if (!m_impl->active) return;
    gdk_window_remove_filter(nullptr, &Impl::filter, m_impl.get());
    if (!m_impl->selected) return;
    Display* x = GDK_DISPLAY_XDISPLAY(m_impl->display);
    const Window root = DefaultRootWindow(x);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x, root, &attributes)) {
        XSelectInput(x, root, attributes.your_event_mask & ~SubstructureNotifyMask);
        XFlush(x);
    }
}

void raise_above_others(GdkDisplay* display, const std::vector<std::uint64_t>& ours) {
    if (ours.empty() || !is_x11_display(display)) return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    Window root_return = None, parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, DefaultRootWindow(x), &root_return, &parent, &children, &count)) return;
    const auto is_ours = [&](Window w) { return std::find(ours.begin(), ours.end(), w) != ours.end(); };
    // Ours bottom to top, and whether another's window lies above the lowest.
    std::vector<Window> order;
    bool covered = false;
    gdk_x11_display_error_trap_push(display);
    // XQueryTree lists children from bottom to top. With ours A and C and another's B stacked A,
    // B, C, order becomes A, C and B sets covered; raising A and then C gives B, A, C. A further
    // call then finds nothing above A and raises nothing, so a handler that calls this on restacks
    // settles.
    for (unsigned int i = 0; i < count; ++i) {
        if (is_ours(children[i])) {
            order.push_back(children[i]);
            continue;
        }
        if (order.empty() || covered) continue;
        XWindowAttributes a;
        // The window may be gone since the tree was read: the call then returns 0 and the trap
        // swallows the error.
        if (XGetWindowAttributes(x, children[i], &a) && a.map_state == IsViewable && !a.override_redirect &&
            a.c_class == InputOutput)
            covered = true;
    }
    if (covered)
        for (Window w : order) XRaiseWindow(x, w);
    XFlush(x);
    gdk_x11_display_error_trap_pop_ignored(display);
    if (children != nullptr) XFree(children);
}

}  // namespace pb::ui::gtk
