/*
 * Shows content supplied as a draw list in an undecorated GTK 3 window and passes pointer input
 * back to the owner. Each draw signal asks the content function for its commands, paints them into
 * an offscreen image at device pixels, derives the window's shape or blur region from that image's
 * alpha, then copies it to the window. Setters mostly store state and queue a redraw, so shape,
 * blur and accessibility tree change only in the next paint. GTK callbacks receive a raw pointer
 * to the private state, so the destructor disconnects them before that state is freed.
 */
#include "platform/ui/gtk/view_window.hpp"

#include <gtk/gtk.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <variant>
#include <vector>

#include "core/boundary.hpp"
#include "platform/ui/gtk/desk_level.hpp"
#include "platform/ui/gtk/view_accessible.hpp"
#include "platform/ui/gtk/x11_compositing.hpp"
#include "platform/ui/gtk/x11_overlay.hpp"
#include "platform/ui/gtk/x11_showing_desktop.hpp"
#include "platform/ui/gtk/x11_window.hpp"
#include "platform/ui/painter.hpp"

namespace pb::ui::gtk {

namespace {

struct RegionDeleter {
    void operator()(cairo_region_t* region) const { cairo_region_destroy(region); }
};
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDeleter>;

struct SurfaceDeleter {
    void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The device pixels of an image that are at least half covered (alpha of
// one half or more), as runs of rectangles row by row: the outline the
// content's shapes draw, cut where their edge pixels are half in.
RegionPtr covered_region(cairo_surface_t* image) {
    RegionPtr region(cairo_region_create());
    // Pending drawing must reach the pixel buffer before it is read directly below.
    cairo_surface_flush(image);
    const int w = cairo_image_surface_get_width(image);
    const int h = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    for (int y = 0; y < h; ++y) {
        // The stride is in bytes and may exceed the width times four, so rows are found by byte
        // offset and only then read as 32-bit pixels.
        const auto* row =
            reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        int run = -1;
        // Going one step past the last column closes a run that touches the right edge. With a
        // width of 4 and alphas 0, 200, 255, 128, the run starts at 1 and is closed at x = 4 as a
        // rectangle 3 wide.
        for (int x = 0; x <= w; ++x) {
            // ARGB32 keeps alpha in the top byte of each native-endian word. The bound is tested
            // first, so the pixel at x = w is never read.
            const bool in = x < w && (row[x] >> 24) >= 128;
            if (in && run < 0) run = x;
            if (!in && run >= 0) {
                const cairo_rectangle_int_t r{run, y, x - run, 1};
                cairo_region_union_rectangle(region.get(), &r);
                run = -1;
            }
        }
    }
    return region;
}

// A shadow needs a compositor to blend with what lies below.
void drop_shadows(DrawList& list) {
    for (auto& command : list)
        if (auto* group = std::get_if<BeginGroupCommand>(&command)) group->shadow.reset();
}

// Rounds to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int to_int(double v) {
    return static_cast<int>(std::lround(v));
}

}  // namespace

// The window's state and its GTK callbacks. Signal handlers and the accessible click hold its
// address, so it lives on the heap and must not move while they are connected.
struct ViewWindow::Impl {
    GtkWidget* window = nullptr;
    ViewWindowOptions options;
    Content content;
    // Where the content is drawn inside the window, and its size (the
    // window's when none).
    Point content_offset;
    std::optional<Size> content_size;
    PointerHandler pointer;
    AccessibilityContent accessibility;
    // The size last asked for; painting uses the size GTK actually allocated, which can lag behind
    // it.
    Size size;
    // Counts finished paints only: a paint that returns early or throws does not raise it.
    std::uint64_t paints = 0;
    RegionPtr shape;  // the last shape set without a compositor
    // Where the content asks for the compositor's blur (points), and the
    // last region asked for (device pixels).
    std::vector<Rect> blur_areas;
    // Null means that no blur is currently asked for.
    RegionPtr blur;
    // Cached at construction and on each compositor change, rather than asked for in every call.
    bool blur_offered = false;

    // Renders one frame. The offscreen image comes first because both the shape and the blur are
    // read from its finished pixels, before it is copied to the window.
    void paint(cairo_t* cr) {
        const int scale = std::max(1, gtk_widget_get_scale_factor(window));
        const Size now{static_cast<double>(gtk_widget_get_allocated_width(window)),
                       static_cast<double>(gtk_widget_get_allocated_height(window))};
        // A window 200 points wide at scale 2 gets an image 400 pixels wide.
        const int pw = static_cast<int>(std::ceil(now.width * scale));
        const int ph = static_cast<int>(std::ceil(now.height * scale));
        if (pw < 1 || ph < 1) return;
        const bool composited = gdk_screen_is_composited(gtk_widget_get_screen(window));
        // The content is painted into an image at device pixels exactly as the
        // PNG path paints it, then copied to the window.
        SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph));
        if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS) return;
        {
            cairo_t* ic = cairo_create(image.get());
            if (options.background) {
                cairo_set_source_rgba(ic, options.background->r, options.background->g, options.background->b,
                                      options.background->a);
                cairo_paint(ic);
            }
            // The content is laid out for its own size if one was placed, otherwise for the whole
            // window.
            const Size drawn = content_size.value_or(now);
            DrawList list = content ? content(drawn) : DrawList{};
            if (!composited) drop_shadows(list);
            // The image has no device scale yet, so the offset is converted by hand: 10 points at
            // scale 2 move the content by 20 pixels.
            cairo_translate(ic, content_offset.x * scale, content_offset.y * scale);
            (void)paint_to_cairo(ic, list, drawn, scale);
            cairo_destroy(ic);
        }
        // Asked for after the content function has run, so the tree can reflect the layout of this
        // same frame.
        if (accessibility) set_accessible_tree(window, accessibility());
        cairo_surface_flush(image.get());
        // Without a compositor the alpha cannot blend, so the window is cut to the outline of its
        // content and any earlier blur is withdrawn.
        if (!composited) {
            update_shape(image.get());
            update_blur(nullptr, scale);
        } else {
            if (shape) {
                // A compositor came: transparency is real again.
                set_x11_bounding_shape(gtk_widget_get_window(window), nullptr, 1);
                // Forgetting the shape makes update_shape set it again if the compositor later
                // goes away, even when the outline is unchanged.
                shape.reset();
            }
            update_blur(image.get(), scale);
        }
        // Set only now, after the drawing and the pixel reading that work in device pixels. It
        // makes a 400 pixel image cover 200 points at scale 2, so the copy is one to one.
        cairo_surface_set_device_scale(image.get(), scale, scale);
        cairo_save(cr);
        // SOURCE replaces the window's pixels including their alpha; the default operator would
        // blend transparent parts over what was there before.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, image.get(), 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        ++paints;
    }

    // Cuts the window to the image's covered pixels, and skips the X11 call when the outline is
    // the same as last time.
    void update_shape(cairo_surface_t* image) {
        RegionPtr region = covered_region(image);
        if (shape && cairo_region_equal(shape.get(), region.get())) return;
        set_x11_bounding_shape(gtk_widget_get_window(window), region.get(), 1);
        shape = std::move(region);
    }

    // The blur asked for where the content wants it and paints its outline;
    // none without an image (no compositor).
    void update_blur(cairo_surface_t* image, int scale) {
        RegionPtr region;
        if (image && !blur_areas.empty()) {
            region.reset(cairo_region_create());
            for (const Rect& a : blur_areas) {
                // Both edges are rounded and the width is their difference. At scale 1, edges at
                // 10.3 and 15.7 become 10 and 16, a width of 6; rounding the width of 5.4 alone
                // would give 5 and lose the last column.
                const int x0 = to_int(a.x * scale), y0 = to_int(a.y * scale);
                const cairo_rectangle_int_t r{x0, y0, to_int(a.max_x() * scale) - x0,
                                              to_int(a.max_y() * scale) - y0};
                cairo_region_union_rectangle(region.get(), &r);
            }
            // Limiting the areas to covered pixels keeps the blur out of transparent parts, such
            // as the outside of rounded corners.
            RegionPtr covered = covered_region(image);
            cairo_region_intersect(region.get(), covered.get());
        }
        // Nothing is wanted and nothing was asked for before. If only the new region is null, the
        // code goes on to withdraw the old blur.
        if (!region && !blur) return;
        if (region && blur && cairo_region_equal(region.get(), blur.get())) return;
        set_x11_blur_behind(gtk_widget_get_window(window), region.get());
        blur = std::move(region);
    }

    // Refreshes the cached blur answer and queues a draw, in which paint switches between a cut
    // shape and real transparency.
    static void on_composited_changed(GdkScreen* screen, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        self->blur_offered =
            gdk_screen_is_composited(screen) && x11_blur_behind_offered(gdk_screen_get_display(screen));
        gtk_widget_queue_draw(self->window);
    }

    void apply_click_through() {
        if (options.click_through == ClickThrough::yes) {
            // An empty input region lets pointer events fall through to what lies below, while a
            // null one, in the other branch, restores input for the whole window.
            RegionPtr empty(cairo_region_create());
            gtk_widget_input_shape_combine_region(window, empty.get());
        } else {
            gtk_widget_input_shape_combine_region(window, nullptr);
        }
    }

    void pointer_event(PointerEvent event) {
        if (!pointer) return;
        // The GTK callbacks that lead here are noexcept, so an exception from the handler that got
        // out of them would end the process.
        boundary_call({"ui gtk", "pointer handler failed"}, [&] { pointer(event); });
    }

    // An accessible click: the primary button pressed and released at `at`,
    // which, as a real click, cannot reach a window that is not shown.
    void click(Point at) {
        if (!gtk_widget_get_mapped(window)) return;
        gint ox = 0, oy = 0;
        // The origin turns the window position into a screen position: an origin of (100, 50) and
        // a click at (10, 20) give (110, 70).
        if (GdkWindow* gdk = gtk_widget_get_window(window)) gdk_window_get_origin(gdk, &ox, &oy);
        PointerEvent e;
        e.position = at;
        e.screen = {at.x + ox, at.y + oy};
        e.button = 1;
        for (const auto kind : {PointerEvent::Kind::press, PointerEvent::Kind::release}) {
            e.kind = kind;
            pointer_event(e);
        }
    }

    static gboolean on_draw(GtkWidget*, cairo_t* cr, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        boundary_call({"ui gtk", "paint failed"}, [&] { self->paint(cr); });
        // TRUE ends the signal here, so GTK's default drawing does not run over the copied image.
        return TRUE;
    }

    static gboolean on_button(GtkWidget*, GdkEventButton* event, gpointer data) noexcept {
        // GDK sends double and triple click events in addition to the plain presses, so leaving
        // them out makes a double click arrive as two presses and two releases.
        if (event->type != GDK_BUTTON_PRESS && event->type != GDK_BUTTON_RELEASE) return FALSE;
        PointerEvent e;
        e.kind = event->type == GDK_BUTTON_PRESS ? PointerEvent::Kind::press : PointerEvent::Kind::release;
        e.position = {event->x, event->y};
        e.screen = {event->x_root, event->y_root};
        e.button = static_cast<int>(event->button);
        static_cast<Impl*>(data)->pointer_event(e);
        return TRUE;
    }

    static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) noexcept {
        PointerEvent e;
        e.kind = PointerEvent::Kind::motion;
        e.position = {event->x, event->y};
        e.screen = {event->x_root, event->y_root};
        // Only the first three buttons count as held.
        e.buttons_held = (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
        static_cast<Impl*>(data)->pointer_event(e);
        return TRUE;
    }

    static gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer data) noexcept {
        PointerEvent e;
        e.kind = PointerEvent::Kind::leave;
        e.position = {event->x, event->y};
        e.screen = {event->x_root, event->y_root};
        // An ancestor detail means the pointer left the window towards a window that contains it.
        // Crossings caused by a grab starting or a widget state change are excluded, since the
        // pointer need not have moved.
        e.to_root = event->detail == GDK_NOTIFY_ANCESTOR && event->mode != GDK_CROSSING_GRAB &&
                    event->mode != GDK_CROSSING_GTK_GRAB && event->mode != GDK_CROSSING_STATE_CHANGED;
        static_cast<Impl*>(data)->pointer_event(e);
        return FALSE;
    }

    static gboolean on_enter(GtkWidget*, GdkEventCrossing* event, gpointer data) noexcept {
        // Ungrab is let through because the pointer may be inside when a grab ends. Leaves are
        // forwarded in every mode, so the handler can see a leave with no matching enter.
        if (event->mode != GDK_CROSSING_NORMAL && event->mode != GDK_CROSSING_UNGRAB) return FALSE;
        PointerEvent e;
        e.kind = PointerEvent::Kind::enter;
        e.position = {event->x, event->y};
        e.screen = {event->x_root, event->y_root};
        static_cast<Impl*>(data)->pointer_event(e);
        return FALSE;
    }

    // On X11 an overlay is no window manager's to place, stack or focus.
    static void on_realize(GtkWidget* widget, gpointer) noexcept {
        // The GDK window exists only once the widget is realized, and the flag must be set before
        // mapping, when the X server acts on it.
        set_x11_override_redirect(gtk_widget_get_window(widget));
    }

    // The window lives as long as its owner; the window manager's close only
    // asks.
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) noexcept { return TRUE; }

    // The window manager's policy hears that the window mapped.
    static gboolean on_policy_map(GtkWidget* widget, GdkEvent*, gpointer data) noexcept {
        // Connected only when a policy was given, so the pointer needs no test here.
        boundary_call({"view window", "window manager policy failed"},
                      [&] { static_cast<Impl*>(data)->options.policy->mapped(GTK_WINDOW(widget)); });
        return FALSE;
    }
};

ViewWindow::ViewWindow(Size size, ViewWindowOptions options, Content content)
    : m_impl(std::make_unique<Impl>()) {
    Impl& d = *m_impl;
    d.options = std::move(options);
    d.content = std::move(content);
    d.size = size;
    d.window = new_accessible_window();
    // GTK holds its own reference to a toplevel; this one belongs to the object and is released in
    // the destructor.
    g_object_ref_sink(d.window);
    GtkWindow* window = GTK_WINDOW(d.window);
    if (!d.options.title.empty()) gtk_window_set_title(window, d.options.title.c_str());
    gtk_window_set_decorated(window, FALSE);
    // Keeps GTK from painting the theme's background, which would fill the transparent parts.
    gtk_widget_set_app_paintable(d.window, TRUE);
    // An alpha channel needs this visual, and it has to be chosen before the window is realized. A
    // screen without one leaves the default visual in place.
    if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(d.window)))
        gtk_widget_set_visual(d.window, rgba);
    // A window that is not resizable takes its size from the size request, which is why resize
    // changes the request.
    gtk_window_set_resizable(window, FALSE);
    gtk_widget_set_size_request(d.window, to_int(size.width), to_int(size.height));
    if (d.options.policy) {
        d.options.policy->before_map(window);
        g_signal_connect(d.window, "map-event", G_CALLBACK(Impl::on_policy_map), &d);
    }
    switch (d.options.level) {
        case WindowLevel::overlay:
            gtk_window_set_type_hint(window, GDK_WINDOW_TYPE_HINT_DOCK);
            gtk_window_set_keep_above(window, TRUE);
            break;
        case WindowLevel::desktop:
        case WindowLevel::normal:
            break;
    }
    // The window manager keeps the level; lowering or raising on map also
    // holds it where there is none.
    if (d.options.level != WindowLevel::normal)
        keep_at_desk_level(window,
                           d.options.level == WindowLevel::desktop ? DeskLevel::below : DeskLevel::above,
                           Workspaces::all);
    set_keyboard(d.options.keyboard);
    d.apply_click_through();
    gtk_widget_add_events(d.window, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK |
                                        GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK |
                                        GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(d.window, "draw", G_CALLBACK(Impl::on_draw), &d);
    g_signal_connect(d.window, "button-press-event", G_CALLBACK(Impl::on_button), &d);
    g_signal_connect(d.window, "button-release-event", G_CALLBACK(Impl::on_button), &d);
    g_signal_connect(d.window, "motion-notify-event", G_CALLBACK(Impl::on_motion), &d);
    g_signal_connect(d.window, "leave-notify-event", G_CALLBACK(Impl::on_leave), &d);
    g_signal_connect(d.window, "enter-notify-event", G_CALLBACK(Impl::on_enter), &d);
    g_signal_connect(d.window, "delete-event", G_CALLBACK(Impl::on_delete), &d);
    // Connected after the default handler, which is the one that creates the GDK window on_realize
    // needs.
    if (d.options.level == WindowLevel::overlay)
        g_signal_connect_after(d.window, "realize", G_CALLBACK(Impl::on_realize), &d);
    // A compositor that comes or goes changes how the edges are drawn.
    GdkScreen* screen = gtk_widget_get_screen(d.window);
    g_signal_connect(screen, "composited-changed", G_CALLBACK(Impl::on_composited_changed), &d);
    // The signal reports only later changes, so the starting value is read here.
    d.blur_offered =
        gdk_screen_is_composited(screen) && x11_blur_behind_offered(gdk_screen_get_display(screen));
}

// The screen outlives the window, so its handler must be removed explicitly. The window's handlers
// go before the destroy, so signals raised by it cannot reach the state, and the object's own
// reference is dropped last.
ViewWindow::~ViewWindow() {
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(m_impl->window), m_impl.get());
    g_signal_handlers_disconnect_by_data(m_impl->window, m_impl.get());
    gtk_widget_destroy(m_impl->window);
    g_object_unref(m_impl->window);
}

void ViewWindow::set_pointer_handler(PointerHandler handler) {
    m_impl->pointer = std::move(handler);
}

void ViewWindow::set_accessibility(AccessibilityContent accessibility) {
    m_impl->accessibility = std::move(accessibility);
    // The click goes through Impl::click, so it reaches the current pointer handler even if that
    // is replaced later.
    set_accessible_click(m_impl->window, [impl = m_impl.get()](Point at) { impl->click(at); });
    // The tree is handed over only while painting, so a repaint is needed for it to appear.
    queue_repaint();
}

void ViewWindow::move_to(Point origin) {
    gtk_window_move(GTK_WINDOW(m_impl->window), to_int(origin.x), to_int(origin.y));
}

// size() gives the new value at once, while the allocation that paint uses follows when GTK has
// laid out the window again.
void ViewWindow::resize(Size size) {
    m_impl->size = size;
    gtk_widget_set_size_request(m_impl->window, to_int(size.width), to_int(size.height));
    queue_repaint();
}

Size ViewWindow::size() const {
    return m_impl->size;
}

void ViewWindow::show() {
    // The policy is consulted again before each showing of an unmapped window, in addition to the
    // call in the constructor, so before_map must bear being repeated.
    if (m_impl->options.policy && !gtk_widget_get_mapped(m_impl->window))
        m_impl->options.policy->before_map(GTK_WINDOW(m_impl->window));
    gtk_widget_show(m_impl->window);
}

void ViewWindow::hide() {
    gtk_widget_hide(m_impl->window);
}

// Tells whether the window has been shown in GTK's sense, not whether it is mapped yet or covered
// by others.
bool ViewWindow::is_visible() const {
    return gtk_widget_get_visible(m_impl->window);
}

void ViewWindow::place_content(Point offset, std::optional<Size> size) {
    // An unchanged placement costs no repaint, so this can be called freely with the same values.
    if (m_impl->content_offset == offset && m_impl->content_size == size) return;
    m_impl->content_offset = offset;
    m_impl->content_size = size;
    queue_repaint();
}

void ViewWindow::queue_repaint() {
    gtk_widget_queue_draw(m_impl->window);
}

void ViewWindow::set_click_through(ClickThrough click_through) {
    m_impl->options.click_through = click_through;
    m_impl->apply_click_through();
}

void ViewWindow::set_keyboard(Keyboard keyboard) {
    m_impl->options.keyboard = keyboard;
    // Governs both taking focus at all and being given it when the window maps.
    const gboolean allowed = keyboard == Keyboard::allowed;
    gtk_window_set_accept_focus(GTK_WINDOW(m_impl->window), allowed);
    gtk_window_set_focus_on_map(GTK_WINDOW(m_impl->window), allowed);
}

int ViewWindow::scale_factor() const {
    return std::max(1, gtk_widget_get_scale_factor(m_impl->window));
}

bool ViewWindow::is_composited() const {
    return gdk_screen_is_composited(gtk_widget_get_screen(m_impl->window));
}

void ViewWindow::set_blur_behind(std::vector<Rect> areas) {
    if (areas == m_impl->blur_areas) return;
    m_impl->blur_areas = std::move(areas);
    queue_repaint();
}

bool ViewWindow::blurs_behind() const {
    // Both are needed: the cached answer changes only when the signal is handled, while the
    // compositor's presence is read live.
    return m_impl->blur_offered && is_composited();
}

std::uint64_t ViewWindow::paint_count() const {
    return m_impl->paints;
}

std::optional<std::uint64_t> ViewWindow::x11_id() const {
    // GTK has no GDK window before the widget is realized, so null is passed on until then.
    return x11_window_id(gtk_widget_get_window(m_impl->window));
}

bool ViewWindow::is_override_redirect() const {
    return is_x11_override_redirect(gtk_widget_get_window(m_impl->window));
}

// The pointer is borrowed: the caller must not unref it, and needs a reference of its own to keep
// it past this object's life.
GtkWindow* ViewWindow::gtk_window() const {
    return GTK_WINDOW(m_impl->window);
}

}  // namespace pb::ui::gtk
