/*
 * Turns the X server's screen saver notices into calls of the given handler. The constructor asks
 * the extension for its event base, puts a filter on GDK's whole event stream and selects the
 * notify on the root of each screen. From then on the filter calls the handler when a notice says
 * the saver went on. The destructor undoes both.
 */
#include "platform/ui/gtk/x11_screen_saver.hpp"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <utility>

#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

struct ScreenSaverFilter {
    static GdkFilterReturn run(GdkXEvent* xevent, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<ScreenSaverWatch*>(data);
        const auto* e = static_cast<const XEvent*>(xevent);
        // The server assigns extension event numbers at run time, so the type is compared with the
        // base it gave.
        if (e->type != self->m_event_base + ScreenSaverNotify) return GDK_FILTER_CONTINUE;
        const auto* notify = reinterpret_cast<const XScreenSaverNotifyEvent*>(e);
        if (notify->state == ScreenSaverOn && self->m_started) self->m_started();
        return GDK_FILTER_REMOVE;
    }
};

ScreenSaverWatch::ScreenSaverWatch(GdkDisplay* display, std::function<void()> started)
    : m_started(std::move(started)) {
    if (!is_x11_display(display) || x11_display_lost()) return;
    Display* x = GDK_DISPLAY_XDISPLAY(display);
    int base = 0, error = 0;
    if (!XScreenSaverQueryExtension(x, &base, &error)) return;
    m_display = display;
    m_event_base = base;
    gdk_window_add_filter(nullptr, &ScreenSaverFilter::run, this);
    gdk_x11_display_error_trap_push(display);
    for (int i = 0; i < ScreenCount(x); ++i)
        XScreenSaverSelectInput(x, RootWindow(x, i), ScreenSaverNotifyMask);
    XFlush(x);
    gdk_x11_display_error_trap_pop_ignored(display);
}

ScreenSaverWatch::~ScreenSaverWatch() {
    if (m_display == nullptr) return;
    // The filter holds `this`, so it is removed even when the display is lost; just the requests
    // to the server are skipped then.
    gdk_window_remove_filter(nullptr, &ScreenSaverFilter::run, this);
    if (x11_display_lost()) return;
    Display* x = GDK_DISPLAY_XDISPLAY(m_display);
    gdk_x11_display_error_trap_push(m_display);
    for (int i = 0; i < ScreenCount(x); ++i) XScreenSaverSelectInput(x, RootWindow(x, i), 0);
    gdk_x11_display_error_trap_pop_ignored(m_display);
}

}  // namespace pb::ui::gtk
