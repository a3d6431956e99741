// The desktop calendar window's first paint: a desktop-level window maps
// only once its webview holds the page's first frame.

#include <cstddef>
#include <cstdint>

#include "core/boundary.hpp"
#include "platform/shell/gtk/gtk_window_parts.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::shell::gtk {
namespace {

// Whether the webview's own drawing holds a frame of its page: WebKit draws
// nothing for a view until the web process has sent it one.
bool view_has_frame(GtkWidget* view) {
    const int width = gtk_widget_get_allocated_width(view);
    const int height = gtk_widget_get_allocated_height(view);
    if (width < 1 || height < 1) return false;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(view, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    bool painted = false;
    for (int y = 0; y < height && !painted && data != nullptr; ++y) {
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < width && !painted; ++x) painted = (row[x] >> 24) != 0;
    }
    cairo_surface_destroy(surface);
    return painted;
}

// Shows a desktop-level window once its page has painted, where it was
// placed (its position is set before the load ends), never empty at the
// origin. WebKit paints nothing for a view that is not mapped, so when the
// load ends the window maps with an empty shape (on screen, showing nothing
// and taking no clicks) and keeps it until the webview's drawing holds the
// page's first frame. Off X11 it shows once the page has loaded.
class FirstPaint {
public:
    static void watch(GtkWidget* window, WebKitWebView* view) {
        auto* self = new FirstPaint(window, view);
        // Freed with the window.
        g_object_set_data_full(
            G_OBJECT(window), "pb-first-paint", self,
            +[](gpointer d) { delete static_cast<FirstPaint*>(d); });
        g_signal_connect(view, "load-changed", G_CALLBACK(&FirstPaint::load_changed), self);
        // The X window exists from now on, unmapped until the load ends.
        gtk_widget_realize(window);
    }

private:
    FirstPaint(GtkWidget* window, WebKitWebView* view)
        : m_window(window), m_view(WEBKIT_WEB_VIEW(g_object_ref(view))) {}
    ~FirstPaint() {
        if (m_check != 0) g_source_remove(m_check);
        g_signal_handlers_disconnect_by_data(m_view, this);
        g_object_unref(m_view);
    }

    static void load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) noexcept {
        if (event != WEBKIT_LOAD_FINISHED) return;
        auto* self = static_cast<FirstPaint*>(data);
        g_signal_handlers_disconnect_by_func(view, reinterpret_cast<gpointer>(&FirstPaint::load_changed),
                                             data);
        gtk_widget_realize(self->m_window);
        GdkWindow* gdk = gtk_widget_get_window(self->m_window);
        if (gdk != nullptr && ui::gtk::is_x11_display(gdk_window_get_display(gdk))) {
            cairo_region_t* nothing = cairo_region_create();
            ui::gtk::set_x11_bounding_shape(gdk, nothing, 1);
            cairo_region_destroy(nothing);
            self->m_shaped = true;
            // Each frame WebKit receives draws the view.
            g_signal_connect_after(view, "draw", G_CALLBACK(&FirstPaint::drawn), self);
        }
        gtk_widget_show(self->m_window);
        if (gdk != nullptr) gdk_window_lower(gdk);
    }

    // Looks at the view outside its paint; drawing it to look is no frame.
    static gboolean drawn(GtkWidget*, cairo_t*, gpointer data) noexcept {
        auto* self = static_cast<FirstPaint*>(data);
        if (self->m_check != 0 || self->m_looking || !self->m_shaped) return FALSE;
        self->m_check = g_idle_add(&FirstPaint::look, self);
        return FALSE;
    }

    static gboolean look(gpointer data) noexcept {
        auto* self = static_cast<FirstPaint*>(data);
        self->m_check = 0;
        self->m_looking = true;
        const bool painted = view_has_frame(GTK_WIDGET(self->m_view));
        self->m_looking = false;
        if (painted && self->m_shaped) {
            self->m_shaped = false;
            g_signal_handlers_disconnect_by_func(self->m_view, reinterpret_cast<gpointer>(&FirstPaint::drawn),
                                                 self);
            if (GdkWindow* gdk = gtk_widget_get_window(self->m_window))
                ui::gtk::set_x11_bounding_shape(gdk, nullptr, 1);
        }
        return G_SOURCE_REMOVE;
    }

    GtkWidget* m_window;
    WebKitWebView* m_view;
    guint m_check = 0;
    bool m_looking = false;
    bool m_shaped = false;
};

}  // namespace

namespace window_detail {

void show_once_painted(GtkWidget* window, WebKitWebView* view) {
    FirstPaint::watch(window, view);
}

}  // namespace window_detail
}  // namespace pb::shell::gtk
