/*
 * Speaks to the X server directly for what is asked of a window or of the window manager. Each
 * public function first tests for an X11 display and gives false, nothing or no action elsewhere,
 * so callers need no test of their own. The window manager queries read the server's state afresh
 * on each call, and both go through supporting_wm_window to find a live manager first. Error traps
 * wrap the reads of windows and outputs that may vanish in between.
 */
#include "platform/ui/gtk/x11_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <string_view>
#include <vector>

#include "platform/ui/gtk/x11_display_loss.hpp"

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
        // A mask of None takes the shape away and the window is its full rectangle again. An empty
        // region is another case: it sets a shape of no rectangles, which leaves nothing of the
        // window visible.
        XShapeCombineMask(display, xid, ShapeBounding, 0, 0, None, ShapeSet);
        return;
    }
    std::vector<XRectangle> rects;
    const int n = cairo_region_num_rectangles(region);
    rects.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        // At scale 2 a rectangle at 10, 5 of 20 by 8 points becomes 20, 10 and 40 by 16 pixels.
        // XRectangle has 16-bit fields, so the scaled values must fit them.
        rects.push_back(XRectangle{static_cast<short>(r.x * scale), static_cast<short>(r.y * scale),
                                   static_cast<unsigned short>(r.width * scale),
                                   static_cast<unsigned short>(r.height * scale)});
    }
    // cairo gives the rectangles in rows, top to bottom and left to right.
    XShapeCombineRectangles(display, xid, ShapeBounding, 0, 0, rects.data(), static_cast<int>(rects.size()),
                            ShapeSet, YXBanded);
}

bool is_xwayland(GdkDisplay* display) {
    if (!is_x11_display(display)) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(x, "XWAYLAND", &opcode, &event, &error)) return true;
    // Servers without the extension (22.1 among them) name their RandR
    // outputs XWAYLAND0, XWAYLAND1, …; their vendor string is X.Org's.
    int major = 0, minor = 0;
    // XRRGetScreenResourcesCurrent came with RandR 1.3: version 1.2 returns false here, while 1.3
    // and 2.0 go on.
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

namespace {

// The window _NET_SUPPORTING_WM_CHECK names on the root, when it names
// itself too: it does while its manager lives.
std::optional<Window> supporting_wm_window(GdkDisplay* display) {
    // The callers have checked for an X11 display; this function does not.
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
    // A manager that died can leave its window id on the root. Reading from that destroyed window
    // raises BadWindow, which the trap ignores; itself is then empty and the id is rejected below.
    // An id since reused by an ordinary window is rejected too, unless that window names itself.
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
    // The length counts 32-bit units, so 256 asks for up to 1024 bytes and a longer name is cut
    // there. For format 8, count is in bytes.
    const int status =
        XGetWindowProperty(x, *wm, name, 0, 256, False, utf8, &type, &format, &count, &after, &data);
    gdk_x11_display_error_trap_pop_ignored(display);
    std::optional<std::string> out;
    if (status == Success && type == utf8 && format == 8 && data != nullptr)
        out = std::string(reinterpret_cast<const char*>(data), count);
    if (data != nullptr) XFree(data);
    return out;
}

void change_x11_wm_state(GdkWindow* window, WmStateChange change, const char* state) {
    if (!window || !is_x11_display(gdk_window_get_display(window)) || x11_display_lost()) return;
    GdkDisplay* display = gdk_window_get_display(window);
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    // Zeroed, so data.l[2], the second property EWMH allows in one message, stays empty and one
    // atom changes.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gdk_x11_window_get_xid(window);
    event.xclient.message_type = XInternAtom(x, "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = change == WmStateChange::add ? 1 : 0;  // _NET_WM_STATE_ADD, _REMOVE
    event.xclient.data.l[1] = static_cast<long>(XInternAtom(x, state, False));
    event.xclient.data.l[3] = 1;  // from an application
    // EWMH has this sent to the root, where the manager's redirect selection picks it up. It is a
    // request whose outcome is not reported here, and it may wait in Xlib's buffer until the next
    // flush.
    XSendEvent(x, DefaultRootWindow(x), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

}  // namespace pb::ui::gtk
