#include "platform/ui/gtk/x11_display_loss.hpp"

#include <X11/Xlib.h>
#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <errno.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/ui/gtk/x11_window.hpp"

namespace pb::ui::gtk {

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

}  // namespace pb::ui::gtk
