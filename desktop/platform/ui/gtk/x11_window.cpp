#include "platform/ui/gtk/x11_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace pb::ui::gtk {

bool is_x11_display(GdkDisplay* display) {
    return display && GDK_IS_X11_DISPLAY(display);
}

std::optional<std::uint64_t> x11_window_id(GdkWindow* window) {
    if (!window || !is_x11_display(gdk_window_get_display(window))) return std::nullopt;
    return static_cast<std::uint64_t>(gdk_x11_window_get_xid(window));
}

void set_x11_bounding_shape(GdkWindow* window, const cairo_region_t* region, int scale) {
    if (!window || !is_x11_display(gdk_window_get_display(window))) return;
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    const Window xid = gdk_x11_window_get_xid(window);
    if (!region) {
        XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    std::vector<XRectangle> rects;
    const int n = cairo_region_num_rectangles(region);
    rects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        rects.push_back(XRectangle{static_cast<short>(r.x * scale), static_cast<short>(r.y * scale),
                                   static_cast<unsigned short>(r.width * scale),
                                   static_cast<unsigned short>(r.height * scale)});
    }
    // cairo gives the rectangles in rows, top to bottom and left to right.
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, YXBanded);
}

namespace {

struct DisplayLoss {
    Display* display = nullptr;
    std::string line;
    std::function<void()> lost;
    std::function<void()> last;
    std::atomic<bool> reported{false};
    std::thread::id gtk_thread;
    bool events_stopped = false;  // GTK thread only
};
DisplayLoss* g_display_loss = nullptr;

// After the loss GDK's events must not be dispatched again: translating
// and handling them makes X queries, which now answer without setting what
// they return, and GDK frees what they never set. GTK thread only.
void stop_gdk_events(DisplayLoss& loss) {
    if (std::exchange(loss.events_stopped, true)) return;
    // Whatever is still queued, or comes in the dispatch under way, is dropped.
    gdk_event_handler_set([](GdkEvent*, gpointer) {}, nullptr, nullptr);
    // GDK's X event source leaves the main loop. GLib lists no sources, so
    // the ids given so far are looked up; GDK names its source after the
    // display.
    GMainContext* context = g_main_context_default();
    GSource* probe = g_idle_source_new();
    const guint last_id = g_source_attach(probe, context);
    g_source_destroy(probe);
    g_source_unref(probe);
    constexpr std::string_view kGdkSource = "GDK X11 Event source";
    for (guint id = 1; id < last_id; ++id) {
        GSource* source = g_main_context_find_source_by_id(context, id);
        const char* name = source ? g_source_get_name(source) : nullptr;
        if (name && std::string_view(name).starts_with(kGdkSource)) g_source_destroy(source);
    }
}

// Xlib's handler of a broken connection, on whichever thread met it: the
// report, GDK's events stopped (on the GTK thread, or else first thing from
// the main loop) and a call from the main loop, nothing that needs the
// display.
int display_io_error(Display* broken) {
    DisplayLoss* loss = g_display_loss;
    if (!loss) return 0;
    const bool ours = broken == loss->display;
    if (loss->reported.exchange(true)) {
        if (!ours) {
            if (loss->last) loss->last();
            ::_exit(1);
        }
        return 0;
    }
    const int saved = errno;
    const char* at = loss->line.data();
    std::size_t left = loss->line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDERR_FILENO, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        at += n;
        left -= static_cast<std::size_t>(n);
    }
    errno = saved;
    // Xlib ends the process when this returns for a connection whose exit
    // handler is not ours.
    if (!ours) {
        if (loss->last) loss->last();
        ::_exit(1);
    }
    if (std::this_thread::get_id() == loss->gtk_thread) stop_gdk_events(*loss);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer data) -> gboolean {
            auto* l = static_cast<DisplayLoss*>(data);
            stop_gdk_events(*l);
            if (l->lost) l->lost();
            return G_SOURCE_REMOVE;
        },
        loss, nullptr);
    return 0;
}

// Returning, instead of exiting, leaves the display marked broken: Xlib
// answers every later call at once without the server.
void display_io_exit(Display*, void*) {}

}  // namespace

bool x11_display_lost() {
    return g_display_loss && g_display_loss->reported.load();
}

void on_x11_display_lost(GdkDisplay* display, std::function<void()> lost, std::function<void()> last) {
    if (!is_x11_display(display) || g_display_loss) return;
    const char* name = gdk_display_get_name(display);
    g_display_loss = new DisplayLoss();
    g_display_loss->line = std::string(program_invocation_short_name) +
                           ": lost the connection to the display " + (name ? name : "") + "\n";
    g_display_loss->lost = std::move(lost);
    g_display_loss->last = std::move(last);
    g_display_loss->display = GDK_DISPLAY_XDISPLAY(display);
    g_display_loss->gtk_thread = std::this_thread::get_id();
    XSetIOErrorHandler(display_io_error);
    XSetIOErrorExitHandler(g_display_loss->display, display_io_exit, nullptr);
}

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
        XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
        XFlush(x);
    }

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) {
        auto* self = static_cast<Impl*>(data);
        auto* e = static_cast<XEvent*>(xevent);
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
                if (raw->detail >= 4 && raw->detail <= 7) return GDK_FILTER_CONTINUE;
                out.kind = e->xcookie.evtype == XI_RawButtonPress ? RawPointerEvent::Kind::press
                                                                  : RawPointerEvent::Kind::release;
                out.button = raw->detail;
                break;
            default:
                return GDK_FILTER_CONTINUE;
        }
        if (self->handler) self->handler(out);
        return GDK_FILTER_CONTINUE;
    }
};

RawPointerWatch::RawPointerWatch(GdkDisplay* display, Handler handler) : m_impl(std::make_unique<Impl>()) {
    m_impl->display = display;
    m_impl->handler = std::move(handler);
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
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
    XFlush(x);
}

bool RawPointerWatch::active() const {
    return m_impl->active;
}

void RawPointerWatch::select_motion(Motion motion) {
    if (motion == m_impl->motion) return;
    m_impl->motion = motion;
    if (m_impl->active && !x11_display_lost()) m_impl->select();
}

RawPointerWatch::Motion RawPointerWatch::motion() const {
    return m_impl->motion;
}

bool is_xwayland(GdkDisplay* display) {
    if (!is_x11_display(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(x, "XWAYLAND", &opcode, &event, &error)) return true;
    // Servers without the extension (22.1 among them) name their RandR
    // outputs XWAYLAND0, XWAYLAND1, …; their vendor string is X.Org's.
    int major = 0, minor = 0;
    if (!XRRQueryExtension(x, &event, &error) || !XRRQueryVersion(x, &major, &minor) ||
        (major == 1 && minor < 3))
        return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
    if (resources == nullptr) return false;
    bool found = false;
    gdk_x11_display_error_trap_push(display);
    for (int i = 0; i < resources->noutput && !found; ++i) {
        XRROutputInfo* output = XRRGetOutputInfo(x, resources, resources->outputs[i]);
        if (output == nullptr) continue;
        found =
            std::string_view(output->name, static_cast<std::size_t>(output->nameLen)).starts_with("XWAYLAND");
        XRRFreeOutputInfo(output);
    }
    gdk_x11_display_error_trap_pop_ignored(display);
    XRRFreeScreenResources(resources);
    return found;
}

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
        if (visual == nullptr) {
            return XCreateWindow(d, DefaultRootWindow(d), r.x, r.y, width, height, 0, 0, InputOnly,
                                 CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
        }
        // Fully transparent pixels rather than none: XWayland gives a window
        // without pixels no Wayland surface, and the compositor sends the
        // pointer only to surfaces.
        a.background_pixel = 0;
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
    while (d.windows.size() > rects.size()) {
        XDestroyWindow(x, d.windows.back());
        d.windows.pop_back();
    }
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const PixelRect& r = rects[i];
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
        return name != nullptr && std::string_view(name).starts_with("_GTK_WORKAREAS_D");
    }

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        const auto* e = static_cast<XEvent*>(xevent);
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
    gdk_window_set_events(m_impl->root, static_cast<GdkEventMask>(gdk_window_get_events(m_impl->root) |
                                                                  GDK_PROPERTY_CHANGE_MASK));
    gdk_window_add_filter(m_impl->root, &Impl::filter, m_impl.get());
}

WorkAreaWatch::~WorkAreaWatch() {
    if (m_impl->root != nullptr) gdk_window_remove_filter(m_impl->root, &Impl::filter, m_impl.get());
}

namespace {

// The window _NET_SUPPORTING_WM_CHECK names on the root, when it names
// itself too: it does while its manager lives.
std::optional<Window> supporting_wm_window(GdkDisplay* display) {
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const Atom check = XInternAtom(x, "_NET_SUPPORTING_WM_CHECK", False);
    const auto named_by = [&](Window on) -> std::optional<Window> {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const int status =
            XGetWindowProperty(x, on, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data);
        std::optional<Window> out;
        if (status == Success && type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
            out = *reinterpret_cast<Window*>(data);
        if (data != nullptr) XFree(data);
        return out;
    };
    gdk_x11_display_error_trap_push(display);
    const auto supporting = named_by(DefaultRootWindow(x));
    const auto itself = supporting ? named_by(*supporting) : std::nullopt;
    gdk_x11_display_error_trap_pop_ignored(display);
    if (supporting && itself && *itself == *supporting) return supporting;
    return std::nullopt;
}

}  // namespace

bool window_manager_runs(GdkDisplay* display) {
    if (!is_x11_display(display) || x11_display_lost()) return false;
    return supporting_wm_window(display).has_value();
}

std::optional<std::string> window_manager_name(GdkDisplay* display) {
    if (!is_x11_display(display) || x11_display_lost()) return std::nullopt;
    const auto wm = supporting_wm_window(display);
    if (!wm) return std::nullopt;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    const Atom name = XInternAtom(x, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(x, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    gdk_x11_display_error_trap_push(display);
    const int status =
        XGetWindowProperty(x, *wm, name, 0, 256, False, utf8, &type, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::optional<std::string> out;
    if (status == Success && type == utf8 && format == 8 && data != nullptr)
        out = std::string(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return out;
}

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
    m_impl->showing = m_impl->read();
}

ShowingDesktopWatch::~ShowingDesktopWatch() {
    if (m_impl->root != nullptr) gdk_window_remove_filter(m_impl->root, &Impl::filter, m_impl.get());
}

ShowingDesktopWatch::Showing ShowingDesktopWatch::showing() const {
    return m_impl->showing;
}

void change_x11_wm_state(GdkWindow* window, WmStateChange change, const char* state) {
    if (!window || !is_x11_display(gdk_window_get_display(window)) || x11_display_lost()) return;
    GdkDisplay* display = gdk_window_get_display(window);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gdk_x11_window_get_xid(window);
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = change == WmStateChange::add ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, state, False));
    event.xclient.data.l[3] = 1;  // from an application
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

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
                restacked = e->xmap.event == root && !e->xmap.override_redirect;
                break;
            case ConfigureNotify:
                restacked = self->watched == Watched::maps_and_restacks && e->xconfigure.event == root &&
                            !e->xconfigure.override_redirect;
                break;
            case CirculateNotify:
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
    for (unsigned int i = 0; i < count; ++i) {
        if (is_ours(children[i])) {
            order.push_back(children[i]);
            continue;
        }
        if (order.empty() || covered) continue;
        XWindowAttributes a;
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
