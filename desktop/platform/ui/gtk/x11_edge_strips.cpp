/*
 * Keeps one bare X window per given rectangle and turns pointer events on them into calls of one
 * handler. The constructor picks a visual and installs an event filter, set() matches windows to
 * rectangles by index, and raise() restacks them. They share the window list: set() changes it,
 * the filter uses it to recognise its own events, and raise() and ids() read it. Off X11 the
 * object stays inactive and the list empty.
 */
#include "platform/ui/gtk/x11_edge_strips.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/ui/gtk/x11_display_loss.hpp"

namespace pb::ui::gtk {

struct EdgeStrips::Impl {
    GdkDisplay* display = nullptr;
    Handler handler;
    Pixels pixels = Pixels::transparent;
    bool active = false;
    std::vector<Window> windows;
    std::vector<PixelRect> rects;
    // The screen's visual with alpha and its colormap, when it has one.
    Visual* visual = nullptr;
    Colormap colormap = None;

    Display* x() const { return GDK_DISPLAY_XDISPLAY(display); }

    Window create(const PixelRect& r, unsigned width, unsigned height) const {
        Display* d = x();
        XSetWindowAttributes a{};
        a.override_redirect = True;
        a.event_mask = EnterWindowMask | LeaveWindowMask | PointerMotionMask;
        // An InputOnly window has no pixels, so it must have depth 0 and takes no background,
        // border or colormap.
        if (visual == nullptr) {
            return XCreateWindow(d, DefaultRootWindow(d), r.x, r.y, width, height, 0, 0, InputOnly,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        }
        // Fully transparent pixels rather than none: XWayland gives a window
        // without pixels no Wayland surface, and the compositor sends the
        // pointer only to surfaces.
        a.background_pixel = 0;
        // Border and colormap must be given: a window whose depth or visual differs from the
        // root's cannot inherit them, and the server would answer BadMatch.
        a.border_pixel = 0;
        a.colormap = colormap;
        return XCreateWindow(d, DefaultRootWindow(d), r.x, r.y, width, height, 0, 32, InputOutput, visual,
                             CWOverrideRedirect | CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &a);
    }

    bool ours(Window w) const { return std::find(windows.begin(), windows.end(), w) != windows.end(); }

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        auto* e = static_cast<XEvent*>(xevent);
        if (e->type != EnterNotify && e->type != LeaveNotify && e->type != MotionNotify)
            return GDK_FILTER_CONTINUE;
        if (!self->ours(e->xany.window)) return GDK_FILTER_CONTINUE;
        // Motion counts like entry, so the handler is called repeatedly while the pointer moves on
        // a strip. A leave counts only with detail NotifyAncestor: a strip's parent is the root
        // window, so the pointer went there and not to a sibling window. Mode NotifyGrab is left
        // out because a grab starting, not a move, causes that event.
        if (e->type != LeaveNotify) {
            if (self->handler) self->handler(Crossing::over);
        } else if (e->xcrossing.detail == NotifyAncestor && e->xcrossing.mode != NotifyGrab) {
            if (self->handler) self->handler(Crossing::to_root);
        }
        // GDK knows nothing of these windows.
        return GDK_FILTER_REMOVE;
    }
};

EdgeStrips::EdgeStrips(GdkDisplay* display, Handler handler, Pixels pixels)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->display = display;
    m_impl->handler = std::move(handler);
    m_impl->pixels = pixels;
    if (!is_x11_display(display)) return;
    Display* x = m_impl->x();
    XVisualInfo info{};
    if (pixels == Pixels::transparent && XMatchVisualInfo(x, DefaultScreen(x), 32, TrueColor, &info)) {
        m_impl->visual = info.visual;
        m_impl->colormap = XCreateColormap(x, DefaultRootWindow(x), info.visual, AllocNone);
    }
    // With a null window the filter sees the events of the whole application, which is needed
    // because the strips have no GdkWindow to attach it to. It holds the address of Impl, so it
    // has to be removed before Impl is freed.
    gdk_window_add_filter(nullptr, &Impl::filter, m_impl.get());
    m_impl->active = true;
}

EdgeStrips::~EdgeStrips() {
    if (!m_impl->active) return;
    set({});
    gdk_window_remove_filter(nullptr, &Impl::filter, m_impl.get());
    if (m_impl->colormap != None) XFreeColormap(m_impl->x(), m_impl->colormap);
}

void EdgeStrips::set(const std::vector<PixelRect>& rects) {
    Impl& d = *m_impl;
    if (!d.active || rects == d.rects) return;
    Display* x = d.x();
    // Surplus windows go from the back, so window i still belongs to rectangle i: with three
    // windows and one rectangle, the last two are destroyed and the first is moved.
    while (d.windows.size() > rects.size()) {
        XDestroyWindow(x, d.windows.back());
        d.windows.pop_back();
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PixelRect& r = rects[i];
        // X refuses a width or height of zero with BadValue, so an empty rectangle still gets a
        // strip one pixel wide or high.
        const auto width = static_cast<unsigned>(std::max(1, r.width));
        const auto height = static_cast<unsigned>(std::max(1, r.height));
        if (i < d.windows.size()) {
            XMoveResizeWindow(x, d.windows[i], r.x, r.y, width, height);
            continue;
        }
        const Window w = d.create(r, width, height);
        XStoreName(x, w, "plumeboard edge");
        XMapRaised(x, w);
        d.windows.push_back(w);
    }
    d.rects = rects;
    XFlush(x);
}

void EdgeStrips::raise(const std::vector<std::uint64_t>& over) {
    if (!m_impl->active || m_impl->windows.empty() || x11_display_lost()) return;
    Display* x = m_impl->x();
    // The lowest of `over` that is mapped, in the root window's stacking.
    Window lowest = None;
    if (!over.empty()) {
        Window root = None, parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(x, DefaultRootWindow(x), &root, &parent, &children, &count) != 0) {
            // XQueryTree lists children from bottom to top, so the first match is the lowest: with
            // children 5, 9, 7 and over holding 7 and 9, the result is 9.
            for (unsigned i = 0; i < count && lowest == None; ++i)
                if (std::find(over.begin(), over.end(), children[i]) != over.end()) lowest = children[i];
            if (children != nullptr) XFree(children);
        }
    }
    for (Window w : m_impl->windows) {
        if (lowest == None) {
            XRaiseWindow(x, w);
            continue;
        }
        // Each strip is put directly under the sibling, so a later strip ends up above an earlier
        // one. The sibling belongs to others and may be gone since the query; the trap keeps that
        // X error from ending the program.
        XWindowChanges c{};
        c.sibling = lowest;
        c.stack_mode = Below;
        gdk_x11_display_error_trap_push(m_impl->display);
        XConfigureWindow(x, w, CWSibling | CWStackMode, &c);
        gdk_x11_display_error_trap_pop_ignored(m_impl->display);
    }
    XFlush(x);
}

std::vector<std::uint64_t> EdgeStrips::ids() const {
    return {m_impl->windows.begin(), m_impl->windows.end()};
}

}  // namespace pb::ui::gtk
