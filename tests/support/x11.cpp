/*
 * Drives and inspects an X server for tests: it injects pointer and key input through XTest, reads
 * back windows, shapes, properties and screen pixels, and stands in for other clients or a window
 * manager. The free functions share GDK's connection, so the server handles their requests in
 * order with those of GTK itself. MapWatch, BellWatch, ForeignWindow and OtherClients each open a
 * connection in the constructor, keep it in an Impl and close it in the destructor; if it cannot
 * be opened, their methods return a fallback value or do nothing. The watching methods first sync
 * and then drain the event queue, so their totals are current at each call and grow over the
 * object's life.
 */
#include "support/x11.hpp"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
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

// Looks up GDK's default display on each call and caches nothing. GDK must already have opened an
// X11 display before a function that uses this is called.
Display* xdisplay() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

}  // namespace

void pointer_to(double x, double y) {
    // Coordinates are rounded to the nearest pixel, so 10.6 becomes 11. Screen -1 means the screen
    // the pointer is on. The last argument of the XTest calls is a delay in milliseconds;
    // CurrentTime is 0, so the event happens without waiting.
    XTestFakeMotionEvent(xdisplay(), -1, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                         CurrentTime);
    // Xlib buffers requests; without the flush the motion could stay in this process until some
    // later call sends it.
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
    // A round trip on the connection that also carries the XTest requests, so motions sent earlier
    // have been handled by the time the answer comes.
    XQueryPointer(xdisplay(), DefaultRootWindow(xdisplay()), &root, &child, &x, &y, &wx, &wy, &mask);
    return {x, y};
}

void move_to(int x, int y) {
    const RootPoint now = pointer();
    // Turns the target into an offset: from (100, 40) to (130, 20) it sends one motion by (30,
    // -20).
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

// Asks the server which buttons are down instead of remembering what button() pressed, so it also
// works when the test lost track. It looks at buttons 1 to 3.
void release_buttons() {
    Window root = 0, child = 0;
    int x = 0, y = 0, wx = 0, wy = 0;
    unsigned mask = 0;
    XQueryPointer(xdisplay(), DefaultRootWindow(xdisplay()), &root, &child, &x, &y, &wx, &wy, &mask);
    // Index b - 1 holds the mask bit of button b: with button 2 down, only held[1] matches and
    // only button 2 gets a release.
    const unsigned held[] = {Button1Mask, Button2Mask, Button3Mask};
    for (unsigned b = 1; b <= 3; ++b)
        if ((mask & held[b - 1]) != 0) XTestFakeButtonEvent(xdisplay(), b, False, CurrentTime);
    // Waits for the server, not just a flush, so the buttons are up before the next step begins.
    XSync(xdisplay(), False);
}

void letter_key() {
    // XTest takes keycodes, not symbols, so the key is looked up in the server's current keyboard
    // layout. The event then goes wherever the server sends keys, normally to the focus window.
    const KeyCode code = XKeysymToKeycode(xdisplay(), XK_a);
    XTestFakeKeyEvent(xdisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(xdisplay(), code, False, CurrentTime);
    XFlush(xdisplay());
}

void escape_key() {
    const KeyCode code = XKeysymToKeycode(xdisplay(), XK_Escape);
    XTestFakeKeyEvent(xdisplay(), code, True, CurrentTime);
    XTestFakeKeyEvent(xdisplay(), code, False, CurrentTime);
    XFlush(xdisplay());
}

// Fills the result in stages, so a partial answer is meaningful: all defaults for null or for a
// widget without a GdkWindow, exists and id once there is one, and the geometry only when the
// server answers.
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
    // The attributes give a position relative to the parent, which may be a window manager's
    // frame. Translating the window's own (0, 0) gives its place on the root whatever lies
    // between.
    XTranslateCoordinates(xdisplay(), id, DefaultRootWindow(xdisplay()), 0, 0, &out.x, &out.y, &child);
    // IsViewable also needs the ancestors to be mapped; a mapped window inside an unmapped frame
    // counts as not mapped here.
    out.mapped = a.map_state == IsViewable;
    out.width = a.width;
    out.height = a.height;
    return out;
}

int input_shape_rectangles(std::uint64_t id) {
    // Starts at -1 so that a query which returns without filling in a count can be told from an
    // empty shape, which gives 0. A window whose input shape was never set has the default region,
    // one rectangle.
    int n = -1, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(xdisplay(), static_cast<Window>(id), ShapeInput, &n, &ordering);
    if (rects) XFree(rects);
    return n;
}

std::optional<std::vector<ShapeRect>> bounding_shape(std::uint64_t id) {
    Display* d = xdisplay();
    Bool shaped = False, clip_shaped = False;
    int bx = 0, by = 0, cx = 0, cy = 0;
    unsigned bw = 0, bh = 0, cw = 0, ch = 0;
    // The extents are asked first because XShapeGetRectangles returns a default rectangle for an
    // unshaped window too, so the list alone could not tell the two apart. A shape that was set to
    // nothing passes this test and gives an empty vector, not nullopt.
    if (!XShapeQueryExtents(d, static_cast<Window>(id), &shaped, &bx, &by, &bw, &bh, &clip_shaped, &cx, &cy,
                            &cw, &ch) ||
        !shaped)
        return std::nullopt;
    int n = 0, ordering = 0;
    XRectangle* rects = XShapeGetRectangles(d, static_cast<Window>(id), ShapeBounding, &n, &ordering);
    std::vector<ShapeRect> out;
    for (int i = 0; i < n; ++i) out.push_back({rects[i].x, rects[i].y, rects[i].width, rects[i].height});
    if (rects) XFree(rects);
    return out;
}

bool in_shape(const std::vector<ShapeRect>& shape, int x, int y) {
    return std::any_of(shape.begin(), shape.end(), [x, y](const ShapeRect& r) {
        // Right and bottom edges are exclusive: x = 10 with width 5 covers 10 to 14. An empty list
        // contains no point.
        return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
    });
}

std::optional<std::vector<long>> cardinal_property(std::uint64_t id, const std::string& name) {
    Display* d = xdisplay();
    // True means the atom is only looked up, not created. A name the server has never seen cannot
    // be a property of a window, so None ends the search.
    const Atom atom = XInternAtom(d, name.c_str(), True);
    if (atom == None) return std::nullopt;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    // The length counts 32-bit units, so up to 65536 values are read. The call can succeed with a
    // property of another type, hence the checks on type and format.
    if (XGetWindowProperty(d, static_cast<Window>(id), atom, 0, 1 << 16, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) != Success ||
        type != XA_CARDINAL || format != 32) {
        if (data) XFree(data);
        return std::nullopt;
    }
    // Xlib hands out format 32 data as an array of C long, even where long has 64 bits; reading it
    // as 32-bit integers would give wrong values there.
    const auto* values = reinterpret_cast<const long*>(data);
    std::vector<long> out(values, values + count);
    XFree(data);
    return out;
}

std::size_t colours(int x, int y, int w, int h) {
    Display* d = xdisplay();
    const int sw = DisplayWidth(d, DefaultScreen(d));
    const int sh = DisplayHeight(d, DefaultScreen(d));
    // Clips to the screen, since XGetImage fails for a root area that reaches outside it. With x =
    // -10 and w = 30, x0 is 0 and x1 is 20, leaving 20 columns; a rectangle wholly outside gives 0
    // colours.
    const int x0 = std::max(0, x), y0 = std::max(0, y), x1 = std::min(sw, x + w), y1 = std::min(sh, y + h);
    if (x1 <= x0 || y1 <= y0) return 0;
    XImage* image = XGetImage(d, DefaultRootWindow(d), x0, y0, static_cast<unsigned>(x1 - x0),
                              static_cast<unsigned>(y1 - y0), AllPlanes, ZPixmap);
    if (image == nullptr) return 0;
    std::set<unsigned long> seen;
    // Image coordinates start at 0 at the clipped corner, not at the screen's origin. The set
    // keeps one entry per raw pixel value, so its size is the count of distinct ones.
    for (int j = 0; j < y1 - y0; ++j)
        for (int i = 0; i < x1 - x0; ++i) seen.insert(XGetPixel(image, i, j));
    XDestroyImage(image);
    return seen.size();
}

struct MapWatch::Impl {
    Display* display = nullptr;
    // First event code of the SHAPE extension, assigned by the server at run time; -1 when the
    // extension is missing, and shape changes are then not recorded.
    int shape_event = -1;
    std::vector<Mapped> maps;
    std::vector<Change> changes;
    // Last known position of each window, from its create and configure events. Needed because a
    // MapNotify carries no position.
    std::map<Window, std::pair<int, int>> at;
};

MapWatch::MapWatch() : m_impl(new Impl) {
    m_impl->display = XOpenDisplay(nullptr);
    if (m_impl->display) {
        // SubstructureNotifyMask on the root reports the creation, moves and maps of its direct
        // children. Several clients may select it at once, so a running window manager does not
        // get in the way.
        XSelectInput(m_impl->display, DefaultRootWindow(m_impl->display), SubstructureNotifyMask);
        int error = 0;
        if (!XShapeQueryExtension(m_impl->display, &m_impl->shape_event, &error)) m_impl->shape_event = -1;
        // Requests on different connections have no fixed order. Waiting here makes sure the
        // selection is in force before the test goes on to map windows through GDK's connection.
        XSync(m_impl->display, False);
    }
}

MapWatch::~MapWatch() {
    if (m_impl->display) XCloseDisplay(m_impl->display);
    delete m_impl;
}

// Drains the queue in arrival order, recording positions as they change and copying the current
// one when a window is mapped. A later move leaves recorded entries alone. The returned reference
// is to the live list, which later calls extend.
const std::vector<MapWatch::Mapped>& MapWatch::maps() {
    Display* d = m_impl->display;
    if (!d) return m_impl->maps;
    // False keeps the events that arrive during the sync in the queue; True would throw away what
    // the loop is about to read.
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (m_impl->shape_event >= 0 && e.type == m_impl->shape_event + ShapeNotify) {
            const auto& se = reinterpret_cast<const XShapeEvent&>(e);
            if (se.kind != ShapeBounding) continue;
            // The shaped flag is tested first, because an unshaped window reports its default
            // extents, which say nothing about a set shape. A shaped window with width or height 0
            // has been emptied; any other size means a shape was set.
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
                // The error for a vanished window arrives asynchronously, so it must be waited for
                // while the ignoring handler is still installed. Events read in during this sync
                // stay queued for the loop.
                XSync(d, False);
                XSetErrorHandler(previous);
            }
        } else if (e.type == ConfigureNotify) {
            m_impl->at[e.xconfigure.window] = {e.xconfigure.x, e.xconfigure.y};
        } else if (e.type == MapNotify) {
            // A window created at (0, 0) and configured to (40, 60) before its map is recorded at
            // (40, 60).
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
    // Lists direct children only, mapped or not, so callers that care about visibility must ask
    // info() for each.
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return out;
    for (unsigned i = 0; i < n; ++i) out.push_back(children[i]);
    if (children) XFree(children);
    return out;
}

XInfo info(std::uint64_t id) {
    XInfo out;
    Display* d = xdisplay();
    // The id may belong to a window that is already gone. The trap keeps the resulting X error
    // from ending the process; the attribute query waits for its reply, so the error falls inside
    // the trap and exists stays false.
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    XWindowAttributes a;
    if (XGetWindowAttributes(d, static_cast<Window>(id), &a)) {
        out.exists = true;
        out.mapped = a.map_state == IsViewable;
        out.input_only = a.c_class == InputOnly;
        out.override_redirect = a.override_redirect != 0;
        out.depth = a.depth;
        // Unlike in read(), the position is taken untranslated, relative to the parent. For a
        // child of the root, such as those from stacking(), that is its root position.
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
    // XKB uses one event code for all its events; the xkb_type field inside tells them apart.
    int xkb_event = -1;
    int bells = 0;
};

BellWatch::BellWatch() : m_impl(new Impl) {
    int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0, reason = 0;
    // Also checks that the server has a compatible XKB extension; if not, it gives null just as
    // for a failed connection, and bells() then returns -1.
    m_impl->display = XkbOpenDisplay(nullptr, &m_impl->xkb_event, &error, &major, &minor, &reason);
    if (!m_impl->display) return;
    // The first mask says which event kinds to change and the second what to set them to, so bell
    // notifications are turned on and the others left as they are.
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
        // Both tests are needed: the code alone would also match other XKB events, such as the
        // keyboard map changes a client may receive.
        if (e.type == m_impl->xkb_event && reinterpret_cast<const XkbAnyEvent&>(e).xkb_type == XkbBellNotify)
            ++m_impl->bells;
    }
    return m_impl->bells;
}

// Finds out by trying. The connection must be a new one, because a client that already holds the
// grab may grab again with success, which would hide a grab held through GDK's connection.
bool keyboard_grabbed() {
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr) return false;
    const int status =
        XGrabKeyboard(d, DefaultRootWindow(d), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    // Released at once so that the probe does not take the keyboard from the test. False is
    // returned for any status other than AlreadyGrabbed, and when no connection can be opened.
    if (status == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    XCloseDisplay(d);
    return status == AlreadyGrabbed;
}

struct ForeignWindow::Impl {
    Display* display = nullptr;
    Window window = 0;
    // Running total of the KeyPress events drained so far.
    int keys = 0;
};

ForeignWindow::ForeignWindow(int x, int y, int width, int height, State state) : m_impl(new Impl) {
    m_impl->display = XOpenDisplay(nullptr);
    if (!m_impl->display) return;
    Display* d = m_impl->display;
    m_impl->window = XCreateSimpleWindow(d, DefaultRootWindow(d), x, y, static_cast<unsigned>(width),
                                         static_cast<unsigned>(height), 0, BlackPixel(d, DefaultScreen(d)),
                                         WhitePixel(d, DefaultScreen(d)));
    XStoreName(d, m_impl->window, "a plain window");
    // Without this selection the server would not send key presses to this connection and
    // key_presses() would stay at 0.
    XSelectInput(d, m_impl->window, KeyPressMask);
    // Written before the map, since a window manager reads the initial state when the window is
    // mapped; afterwards the state is asked for by message, as in request_full_screen().
    if (state == State::full_screen) {
        Atom full = XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False);
        XChangeProperty(d, m_impl->window, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&full), 1);
    }
    XMapRaised(d, m_impl->window);
    XSync(d, False);
}

ForeignWindow::~ForeignWindow() {
    // Closing the connection also destroys the window, because the server frees a client's
    // resources when it disconnects.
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

struct OtherClients::Impl {
    Display* display = nullptr;
};

OtherClients::OtherClients() : m_impl(new Impl) {
    m_impl->display = XOpenDisplay(nullptr);
}

OtherClients::~OtherClients() {
    if (m_impl->display) XCloseDisplay(m_impl->display);
    delete m_impl;
}

bool OtherClients::connected() const {
    return m_impl->display != nullptr;
}

namespace {

// A window's title; a window that went away meanwhile has none.
std::string title_of(Display* d, Window w) {
    std::string out;
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    // The length is in 4-byte units, so at most 4096 bytes of the title are read. The title is
    // used only if it is UTF-8 text in 8-bit format; otherwise the older WM_NAME is tried below.
    if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 1024, False, utf8, &type, &format,
                           &n, &after, &data) == Success &&
        data && type == utf8 && format == 8)
        out.assign(reinterpret_cast<const char*>(data), n);
    if (data) XFree(data);
    if (!out.empty()) return out;
    char* name = nullptr;
    if (XFetchName(d, w, &name) && name) out = name;
    if (name) XFree(name);
    return out;
}

// Xlib's default handler ends the process on an X error. This one drops it, and the failed call
// then shows only in its return value.
int ignore_errors(Display*, XErrorEvent*) {
    return 0;
}

}  // namespace

std::uint64_t OtherClients::titled(const std::string& title) {
    Display* d = m_impl->display;
    if (!d) return 0;
    // Windows of other clients may go while they are read.
    auto* before = XSetErrorHandler(ignore_errors);
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned n = 0;
    std::uint64_t found = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) {
        // Goes from the bottom of the stack upwards and stops at the first match, so of two
        // windows with the same title the lower one is returned.
        for (unsigned i = 0; i < n && found == 0; ++i)
            if (title_of(d, children[i]) == title) found = children[i];
    }
    if (children) XFree(children);
    // Collects errors still on their way before the old handler returns. The handler belongs to
    // the whole process, not to this connection, so it is replaced only for as long as needed.
    XSync(d, False);
    XSetErrorHandler(before);
    return found;
}

void OtherClients::move(std::uint64_t id, int x, int y) {
    Display* d = m_impl->display;
    if (!d) return;
    auto* before = XSetErrorHandler(ignore_errors);
    XMoveWindow(d, static_cast<Window>(id), x, y);
    // XMoveWindow has no reply, so an error for a window that has gone shows up only here.
    // Restoring the handler before this sync would let that error reach the old one.
    XSync(d, False);
    XSetErrorHandler(before);
}

bool OtherClients::viewable(std::uint64_t id) {
    Display* d = m_impl->display;
    if (!d) return false;
    auto* before = XSetErrorHandler(ignore_errors);
    XWindowAttributes a{};
    const bool known = XGetWindowAttributes(d, static_cast<Window>(id), &a) != 0;
    XSync(d, False);
    XSetErrorHandler(before);
    // The attributes mean something only if the query succeeded, so the map state is read only
    // then.
    return known && a.map_state == IsViewable;
}

void ForeignWindow::request_full_screen() {
    if (!m_impl->display) return;
    Display* d = m_impl->display;
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = m_impl->window;
    e.xclient.message_type = XInternAtom(d, "_NET_WM_STATE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = 1;  // _NET_WM_STATE_ADD
    e.xclient.data.l[1] = static_cast<long>(XInternAtom(d, "_NET_WM_STATE_FULLSCREEN", False));
    e.xclient.data.l[3] = 1;  // a normal application
    // Sent to the root with these two masks, as EWMH asks, so that the window manager receives it:
    // it is the client that holds SubstructureRedirect there. Without a manager the request has no
    // effect.
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    XSync(d, False);
}

void ForeignWindow::focus() {
    if (!m_impl->display) return;
    // The window must be viewable at this moment, or the server answers with a BadMatch error. If
    // the window later stops being viewable, the focus reverts to the pointer's root.
    XSetInputFocus(m_impl->display, m_impl->window, RevertToPointerRoot, CurrentTime);
    XSync(m_impl->display, False);
}

// Returns the total since construction, not since the last call, so a test compares two readings.
// -1 means there is no connection.
int ForeignWindow::key_presses() {
    Display* d = m_impl->display;
    if (!d) return -1;
    XSync(d, False);
    while (XPending(d) > 0) {
        XEvent e;
        XNextEvent(d, &e);
        if (e.type == KeyPress) ++m_impl->keys;
    }
    return m_impl->keys;
}

std::uint64_t ForeignWindow::frame() const {
    Display* d = m_impl->display;
    if (!d) return 0;
    Window at = m_impl->window;
    // Climbs one parent at a time and stops at the window just below the root. With client inside
    // frame inside root, the first pass moves to the frame and the second returns it; an unframed
    // window is returned at once.
    for (;;) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned n = 0;
        // Gives 0 when the tree cannot be read, which no real window has as its id.
        if (!XQueryTree(d, at, &root, &parent, &children, &n)) return 0;
        if (children) XFree(children);
        if (parent == root || parent == 0) return at;
        at = parent;
    }
}

WmClass wm_class(GtkWindow* window) {
    // Both parts stay empty for a null window, one without a GdkWindow, or one without the
    // property.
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

std::vector<std::string> atom_property(std::uint64_t id, const std::string& name) {
    Display* d = xdisplay();
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<std::string> out;
    // Reads at most 64 atoms, and a property of another type is treated as if it were absent.
    if (XGetWindowProperty(d, id, XInternAtom(d, name.c_str(), False), 0, 64, False, XA_ATOM, &type, &format,
                           &count, &after, &data) == Success &&
        type == XA_ATOM && format == 32 && data != nullptr) {
        // As with other format 32 data, each element has the size of a C long, which is what Atom
        // is.
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (unsigned long i = 0; i < count; ++i) {
            // Each name is allocated by Xlib and must be freed. An atom without a name still adds
            // an empty string, which keeps the positions in step with the property.
            char* atom = XGetAtomName(d, atoms[i]);
            out.emplace_back(atom != nullptr ? atom : "");
            if (atom != nullptr) XFree(atom);
        }
    }
    if (data != nullptr) XFree(data);
    return out;
}

WindowManagerCheck::WindowManagerCheck(const std::string& name) {
    Display* d = xdisplay();
    const Window root = DefaultRootWindow(d);
    // One pixel, outside the screen and never mapped: the window exists only to carry properties.
    const Window w = XCreateSimpleWindow(d, root, -10, -10, 1, 1, 0, 0, 0);
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False);
    XChangeProperty(d, w, check, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&w),
                    1);
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), XInternAtom(d, "UTF8_STRING", False), 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(name.data()),
                    static_cast<int>(name.size()));
    // The root property comes last, so a client that follows it finds a window that already names
    // itself and has its name. The reference from the window to itself is how clients tell a live
    // manager from a stale property.
    XChangeProperty(d, root, check, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&w), 1);
    XSync(d, False);
    m_window = w;
}

WindowManagerCheck::~WindowManagerCheck() {
    Display* d = xdisplay();
    // Removed before the window is destroyed, so the root does not point at a window that no
    // longer exists.
    XDeleteProperty(d, DefaultRootWindow(d), XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", False));
    XDestroyWindow(d, m_window);
    XSync(d, False);
}

XSettingsManager::XSettingsManager() {
    Display* d = xdisplay();
    m_window = XCreateSimpleWindow(d, DefaultRootWindow(d), -10, -10, 1, 1, 0, 0, 0);
    // The settings are written before the selection is taken, so a client that finds the owner
    // also finds the property. It needs m_window, which is why the window is created first.
    publish();
    const Atom selection = XInternAtom(d, "_XSETTINGS_S0", False);
    XSetSelectionOwner(d, selection, m_window, CurrentTime);
    // The announcement that clients wait for (ICCCM's MANAGER message).
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = DefaultRootWindow(d);
    event.xclient.message_type = XInternAtom(d, "MANAGER", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = CurrentTime;
    event.xclient.data.l[1] = static_cast<long>(selection);
    event.xclient.data.l[2] = static_cast<long>(m_window);
    // StructureNotifyMask on the root is what clients select while they wait for a manager to
    // appear. The message names the selection and its owner window.
    XSendEvent(d, DefaultRootWindow(d), False, StructureNotifyMask, &event);
    XSync(d, False);
}

XSettingsManager::~XSettingsManager() {
    Display* d = xdisplay();
    // The server drops a selection when its owner window is destroyed, so no separate release is
    // needed.
    XDestroyWindow(d, m_window);
    XSync(d, False);
}

void XSettingsManager::set(const std::string& name, const std::string& value) {
    // A known name keeps its place and only gets the new value, so each name occurs once in the
    // list.
    auto same =
        std::find_if(m_settings.begin(), m_settings.end(), [&](const auto& s) { return s.first == name; });
    if (same == m_settings.end())
        m_settings.emplace_back(name, value);
    else
        same->second = value;
    publish();
    XSync(xdisplay(), False);
}

// Rebuilds the whole property from m_settings each time, because PropModeReplace discards the old
// content. Clients watching the window are told of the change by the server.
void XSettingsManager::publish() {
    // The property's layout: byte order, serial and count, then each
    // setting's type, name, last change and value, padded to 4 bytes.
    std::string data;
    auto card32 = [&](std::uint32_t v) {
        // Lowest byte first, whatever the machine's own order: 258 is written as 2, 1, 0, 0. This
        // must agree with the LSBFirst mark at the start of the data.
        for (int i = 0; i < 4; ++i) data.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto padded = [&](const std::string& text) {
        data += text;
        // The outer remainder avoids four needless bytes when the length already fits:
        // "Net/ThemeName" has 13 bytes and gets 3, while a text of 16 gets none.
        data.append((4 - text.size() % 4) % 4, '\0');
    };
    data.push_back(static_cast<char>(LSBFirst));
    data.append(3, '\0');
    card32(m_serial++);
    card32(static_cast<std::uint32_t>(m_settings.size()));
    for (const auto& [name, value] : m_settings) {
        data.push_back(1);  // a string
        data.push_back(0);
        // The name's length takes two bytes, so names are limited to 65535 bytes. It counts the
        // text without padding; readers work out the padding themselves.
        data.push_back(static_cast<char>(name.size() & 0xff));
        data.push_back(static_cast<char>((name.size() >> 8) & 0xff));
        padded(name);
        card32(m_serial);
        card32(static_cast<std::uint32_t>(value.size()));
        padded(value);
    }
    Display* d = xdisplay();
    const Atom property = XInternAtom(d, "_XSETTINGS_SETTINGS", False);
    // Format 8, because the buffer is already laid out byte by byte and Xlib must not swap it. The
    // property's type is the same atom as its name.
    XChangeProperty(d, m_window, property, property, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
}

}  // namespace pb::testing::x11
