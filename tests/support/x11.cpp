#include "support/x11.hpp"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/shape.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace pb::testing::x11 {

namespace {

Display* xdisplay() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

}  // namespace

void pointer_to(double x, double y) {
    XTestFakeMotionEvent(xdisplay(), -1, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                         CurrentTime);
    XFlush(xdisplay());
}

void move_by(int dx, int dy) {
    XTestFakeRelativeMotionEvent(xdisplay(), dx, dy, CurrentTime);
    XFlush(xdisplay());
}

RootPoint pointer() {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(xdisplay(), DefaultRootWindow(xdisplay()), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

void move_to(int x, int y) {
    const RootPoint now = pointer();
    move_by(x - now.x, y - now.y);
}

std::uint64_t focus() {
    Window w = 0;
    int revert = 0;
    XGetInputFocus(xdisplay(), &w, &revert);
    return w;
}

void button(int b, bool down) {
    XTestFakeButtonEvent(xdisplay(), static_cast<unsigned>(b), down ? True : False, CurrentTime);
    XFlush(xdisplay());
}

void release_buttons() {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(xdisplay(), DefaultRootWindow(xdisplay()), &root, &child, &x, &y, &wx, &wy, &mask);
    const unsigned held[] = {Button1Mask, Button2Mask, Button3Mask};
    for (unsigned b = 1; b <= 3; ++b)
        if ((mask & held[b - 1]) != 0) XTestFakeButtonEvent(xdisplay(), b, False, CurrentTime);
    XSync(xdisplay(), False);
}

void escape_key() {
    const KeyCode code = XKeysymToKeycode(xdisplay(), XK_Escape);
    XTestFakeKeyEvent(xdisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(xdisplay(), code, False, CurrentTime);
    XFlush(xdisplay());
}

XWin read(GtkWindow* window) {
    XWin out;
    if (window == nullptr) return out;
    GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
    if (gdk == nullptr) return out;
    out.exists = true;
    const Window id = gdk_x11_window_get_xid(gdk);
    out.id = id;
    XWindowAttributes a;
    if (!XGetWindowAttributes(xdisplay(), id, &a)) return out;
    Window child = 0;
    XTranslateCoordinates(xdisplay(), id, DefaultRootWindow(xdisplay()), 0, 0, &out.x, &out.y, &child);
    out.mapped = a.map_state == IsViewable;
    out.width = a.width;
    out.height = a.height;
    return out;
}

int input_shape_rectangles(std::uint64_t id) {
    int n = -1, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(xdisplay(), static_cast<Window>(id), ShapeInput, &n, &ordering);
    if (rects) XFree(rects);
    return n;
}

std::size_t colours(int x, int y, int w, int h) {
    Display* d = xdisplay();
    const int sw = DisplayWidth(d, DefaultScreen(d));
    const int sh = DisplayHeight(d, DefaultScreen(d));
    const int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(sw, x + w), y1 = std::min(sh, y + h);
    if (x1 <= x0 || y1 <= y0) return 0;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    std::set<unsigned long> seen;
    for (int j = 0; j < y1 - y0; ++j)
        for (int i = 0; i < x1 - x0; ++i) seen.insert(XGetPixel(image, i, j));
    XDestroyImage(image);
    return seen.size();
}

struct MapWatch::Impl {
    Display* display = nullptr;
    int shape_event = -1;
    std::vector<Mapped> maps;
    std::vector<Change> changes;
    std::map<Window, std::pair<int, int>> at;
};

MapWatch::MapWatch() : m_impl(new Impl) {
    m_impl->display = XOpenDisplay(nullptr);
    if (m_impl->display) {
        XSelectInput(m_impl->display, DefaultRootWindow(m_impl->display), SubstructureNotifyMask);
        int error = 0;
        if (!XShapeQueryExtension(m_impl->display, &m_impl->shape_event, &error)) m_impl->shape_event = -1;
        XSync(m_impl->display, False);
    }
}

MapWatch::~MapWatch() {
    if (m_impl->display) XCloseDisplay(m_impl->display);
    delete m_impl;
}

const std::vector<MapWatch::Mapped>& MapWatch::maps() {
    Display* d = m_impl->display;
    if (!d) return m_impl->maps;
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (m_impl->shape_event >= 0 && e.type == m_impl->shape_event + ShapeNotify) {
            const auto& se = reinterpret_cast<const XShapeEvent&>(e);
            if (se.kind != ShapeBounding) continue;
            const auto kind = !se.shaped                        ? Change::Kind::shape_removed
                              : se.width == 0 || se.height == 0 ? Change::Kind::shape_emptied
                                                                : Change::Kind::shape_set;
            m_impl->changes.push_back({kind, se.window});
        } else if (e.type == CreateNotify) {
            m_impl->at[e.xcreatewindow.window] = {e.xcreatewindow.x, e.xcreatewindow.y};
            // Its shape's changes from now on; a window already gone is no
            // error (the handler is the process's: put back at once, and
            // nothing reads GDK's connection meanwhile).
            if (m_impl->shape_event >= 0) {
                const auto previous = XSetErrorHandler(+[](Display*, XErrorEvent*) { return 0; });
                XShapeSelectInput(d, e.xcreatewindow.window, ShapeNotifyMask);
                XSync(d, False);
                XSetErrorHandler(previous);
            }
        } else if (e.type == ConfigureNotify) {
            m_impl->at[e.xconfigure.window] = {e.xconfigure.x, e.xconfigure.y};
        } else if (e.type == MapNotify) {
            const auto p = m_impl->at[e.xmap.window];
            m_impl->maps.push_back({e.xmap.window, p.first, p.second});
            m_impl->changes.push_back({Change::Kind::map, e.xmap.window});
        }
    }
    return m_impl->maps;
}

const std::vector<MapWatch::Change>& MapWatch::changes() {
    (void)maps();
    return m_impl->changes;
}

std::vector<std::uint64_t> stacking() {
    Display* d = xdisplay();
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    std::vector<std::uint64_t> out;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) out.push_back(children[i]);
    if (children) XFree(children);
    return out;
}

XInfo info(std::uint64_t id) {
    XInfo out;
    Display* d = xdisplay();
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    XWindowAttributes a;
    if (XGetWindowAttributes(d, static_cast<Window>(id), &a)) {
        out.exists = true;
        out.mapped = a.map_state == IsViewable;
        out.input_only = a.c_class == InputOnly;
        out.override_redirect = a.override_redirect != 0;
        out.depth = a.depth;
        out.x = a.x;
        out.y = a.y;
        out.width = a.width;
        out.height = a.height;
    }
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return out;
}

struct BellWatch::Impl {
    Display* display = nullptr;
    int xkb_event = -1;
    int bells = 0;
};

BellWatch::BellWatch() : m_impl(new Impl) {
    int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0, reason = 0;
    m_impl->display = XkbOpenDisplay(nullptr, &m_impl->xkb_event, &error, &major, &minor, &reason);
    if (!m_impl->display) return;
    XkbSelectEvents(m_impl->display, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(m_impl->display, False);
}

BellWatch::~BellWatch() {
    if (m_impl->display) XCloseDisplay(m_impl->display);
    delete m_impl;
}

int BellWatch::bells() {
    Display* d = m_impl->display;
    if (!d) return -1;
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == m_impl->xkb_event && reinterpret_cast<const XkbAnyEvent&>(e).xkb_type == XkbBellNotify)
            ++m_impl->bells;
    }
    return m_impl->bells;
}

struct ForeignWindow::Impl {
    Display* display = nullptr;
    Window window = 0;
};

ForeignWindow::ForeignWindow(int x, int y, int width, int height) : m_impl(new Impl) {
    m_impl->display = XOpenDisplay(nullptr);
    if (!m_impl->display) return;
    Display* d = m_impl->display;
    m_impl->window = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, BlackPixel(d, DefaultScreen(d)),
                                         WhitePixel(d, DefaultScreen(d)));
    XStoreName(d, m_impl->window, "a plain window");
    XMapRaised(d, m_impl->window);
    XSync(d, False);
}

ForeignWindow::~ForeignWindow() {
    if (m_impl->display) XCloseDisplay(m_impl->display);
    delete m_impl;
}

std::uint64_t ForeignWindow::id() const {
    return m_impl->window;
}

void ForeignWindow::raise() {
    if (!m_impl->display) return;
    XRaiseWindow(m_impl->display, m_impl->window);
    XSync(m_impl->display, False);
}

WmClass wm_class(GtkWindow* window) {
    WmClass out;
    GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (gdk == nullptr) return out;
    XClassHint hint{};
    if (XGetClassHint(xdisplay(), gdk_x11_window_get_xid(gdk), &hint) == 0) return out;
    if (hint.res_name) out.instance = hint.res_name;
    if (hint.res_class) out.klass = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return out;
}

}  // namespace pb::testing::x11
