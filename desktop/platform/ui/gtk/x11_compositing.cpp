/*
 * Asks an X11 compositor for blur through one window property, and looks for the same name on the
 * root window to learn whether blur is announced. Both functions check for an X11 display and then
 * for a lost connection before they make any X request. Nothing is cached: each call looks the
 * atom up again.
 */
#include "platform/ui/gtk/x11_compositing.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <vector>

#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

namespace {

constexpr const char* kBlurBehind = "_KDE_NET_WM_BLUR_BEHIND_REGION";

}  // namespace

bool x11_blur_behind_offered(GdkDisplay* display) {
    if (!is_x11_display(display) || x11_display_lost()) return false;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    // With only-if-exists set, None means that no client has interned the name yet, so no root
    // property can carry it.
    const Atom atom = XInternAtom(x, kBlurBehind, True);
    if (atom == None) return false;
    int count = 0;
    Atom* names = XListProperties(x, DefaultRootWindow(x), &count);
    bool found = false;
    for (int i = 0; i < count && !found; ++i) found = names[i] == atom;
    if (names) XFree(names);
    return found;
}

void set_x11_blur_behind(GdkWindow* window, const cairo_region_t* region) {
    if (!window || !is_x11_display(gdk_window_get_display(window)) || x11_display_lost()) return;
    Display* x = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    const Window xid = gdk_x11_window_get_xid(window);
    const Atom atom = XInternAtom(x, kBlurBehind, False);
    if (!region) {
        XDeleteProperty(x, xid, atom);
        return;
    }
    // x, y, width, height of each rectangle; no rectangle at all would ask
    // for the whole window, so an empty region removes the request.
    std::vector<long> data;
    const int n = cairo_region_num_rectangles(region);
    for (int i = 0; i < n; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        data.insert(data.end(), {r.x, r.y, r.width, r.height});
    }
    if (data.empty()) {
        XDeleteProperty(x, xid, atom);
        return;
    }
    // Xlib takes format 32 data as an array of long, also where long has 64 bits, hence the
    // vector's type. The count is in elements, not rectangles: two rectangles give 8.
    XChangeProperty(x, xid, atom, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(data.data()), static_cast<int>(data.size()));
}

}  // namespace pb::ui::gtk
