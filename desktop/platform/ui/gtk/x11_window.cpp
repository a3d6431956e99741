#include "platform/ui/gtk/x11_window.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/shape.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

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

struct RawPointerWatch::Impl {
    GdkDisplay* display = nullptr;
    Handler handler;
    int opcode = -1;
    bool active = false;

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
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
    XISelectEvents(x, DefaultRootWindow(x), &mask, 1);
    XFlush(x);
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

}  // namespace pb::ui::gtk
