#include "platform/appkit/gtk/gtk_windows.hpp"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>
#include <vector>

#include "core/boundary.hpp"
#include "platform/ui/gtk/gtk_menu_builder.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "platform/ui/gtk/x11_overlay.hpp"
#include "platform/ui/gtk/x11_window.hpp"
#include "platform/ui/hosting_view.hpp"
#include "platform/ui/layout_text.hpp"
#include "platform/ui/node.hpp"

namespace pb::appkit::gtk {

namespace {

MouseButton button_of(int gdk_button) {
    if (gdk_button == 3) return MouseButton::right;
    if (gdk_button == 1) return MouseButton::left;
    return MouseButton::other;
}

// The modifier flags held now, in the platform's bits (Control only: the
// only one the overlay reads).
std::uint64_t modifier_flags_now() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return 0;
    const guint state = gdk_keymap_get_modifier_state(gdk_keymap_get_for_display(display));
    return (state & GDK_CONTROL_MASK) != 0 ? kModifierFlagControl : 0;
}

class GtkOverlayWindow;

// A material's fill where nothing blurs behind it: text behind it stays
// unreadable.
constexpr double kUnblurredMaterialAlpha = 0.96;

}  // namespace

struct GtkWindows::State : std::enable_shared_from_this<GtkWindows::State> {
    State(MainQueue& q, GtkScreens& s) : queue(q), screens(s) {}

    MainQueue& queue;
    GtkScreens& screens;
    int next_number = 1;
    std::vector<std::weak_ptr<GtkOverlayWindow>> windows;
    int key = 0;

    // The press in progress in one of our windows.
    std::optional<MouseButton> button;
    std::weak_ptr<GtkOverlayWindow> press_window;
    std::shared_ptr<View> press_view;
    // A button held anywhere on the desktop (from the raw events), and
    // whether it was pressed in one of our windows.
    std::optional<MouseButton> global_button;
    bool global_press_ours = false;

    struct Global {
        EventMask mask;
        GlobalHandler handler;
    };
    struct Local {
        EventMask mask;
        LocalHandler handler;
    };
    std::vector<Global> globals;
    std::vector<Local> locals;
    MonitorId next_monitor = 1;

    std::unique_ptr<ui::gtk::RawPointerWatch> raw;
    // Strips along the sensed edges: always where the X server sees the
    // pointer only over windows (XWayland); elsewhere only while raw motion
    // is not selected, to see the pointer reach an edge.
    std::unique_ptr<ui::gtk::EdgeStrips> strips;
    bool strips_always = false;
    // The pointer where the last raw event found it.
    std::optional<Point> raw_location;
    // The edges the client watches, and the areas near them; unknown until
    // it says.
    std::optional<std::vector<Rect>> sensed;
    std::optional<std::vector<Rect>> sensed_areas;
    const std::vector<Rect>& areas() const { return sensed_areas ? *sensed_areas : *sensed; }
    std::unique_ptr<ui::gtk::RootStackingWatch> stacking;
    // The key window's keyboard, where it is outside the window manager's
    // care (which never focuses such a window).
    std::unique_ptr<ui::gtk::KeyboardGrab> keyboard;
    ScreenSystem::ObserverId screens_observer = 0;
    guint ticker = 0;
    GtkWidget* menu = nullptr;
    // Raw motion is passed on at most once a display frame: the first at
    // once, those later in the frame as one at its end.
    guint motion_frame = 0;
    bool motion_pending = false;
    // Where the pointer is, while an event that just read it is delivered.
    std::optional<Point> pointer_now;
    struct PointerNow {
        PointerNow(State& s, Point p) : state(s), before(s.pointer_now) { s.pointer_now = p; }
        ~PointerNow() { state.pointer_now = before; }
        PointerNow(const PointerNow&) = delete;
        PointerNow& operator=(const PointerNow&) = delete;
        State& state;
        std::optional<Point> before;
    };

    std::shared_ptr<GtkOverlayWindow> find(int number) const;

    // The primary monitor's geometry in GDK's coordinates: global points are
    // measured from its bottom left.
    Rect primary() const {
        const auto monitors = screens.monitors();
        for (const auto& m : monitors)
            if (m.primary) return m.geometry;
        return monitors.empty() ? Rect{0, 0, 0, 0} : monitors.front().geometry;
    }
    // A pointer position is a device pixel: its global point is the pixel's
    // bottom-left corner, so every pixel row of a screen, the top one
    // included, lies inside the screen's half-open frame.
    Point to_global(ui::Point gdk) const {
        const Rect p = primary();
        return {gdk.x - p.x, p.max_y() - gdk.y - 1.0 / scale()};
    }
    // Device pixels a point (GDK's X11 backend has one scale for all).
    static int scale() {
        GdkDisplay* d = gdk_display_get_default();
        if (d == nullptr) return 1;
        if (GdkMonitor* m = gdk_display_get_primary_monitor(d))
            return std::max(1, gdk_monitor_get_scale_factor(m));
        if (gdk_display_get_n_monitors(d) > 0)
            return std::max(1, gdk_monitor_get_scale_factor(gdk_display_get_monitor(d, 0)));
        return 1;
    }
    ui::Point to_gdk_origin(const Rect& frame) const {
        const Rect p = primary();
        return {p.x + frame.x, p.max_y() - frame.max_y()};
    }

    void run_globals(const Event& e) {
        const auto copy = globals;
        for (const auto& g : copy)
            if (mask_matches(g.mask, e.type)) g.handler(e);
    }

    // Local monitors, then the view; false when a monitor swallowed it.
    void deliver_local(const std::shared_ptr<GtkOverlayWindow>& target, Event e);
    void pointer_event(int number, const ui::gtk::PointerEvent& p);
    void raw_event(const ui::gtk::RawPointerEvent& r);
    void deliver_raw(const ui::gtk::RawPointerEvent& r);
    bool motion_wanted() const;
    // Selects raw motion while it is wanted, the strips standing in otherwise.
    void follow_pointer();
    static guint frame_interval_ms();
    bool over_our_window(Point p) const;
    void place_strips();
    // Raises our overlay-level windows (and the strips) above a window that
    // another client mapped or raised over them, where no window manager
    // keeps levels.
    void keep_above();
    // Grabs the keyboard for the key window while it is on screen and
    // override-redirect; lets go otherwise.
    void sync_keyboard();
    void set_key(int number) {
        key = number;
        sync_keyboard();
    }
    void start_ticker();
    bool tick();
};

namespace {

class GtkOverlayWindow final : public Window, public std::enable_shared_from_this<GtkOverlayWindow> {
public:
    GtkOverlayWindow(std::shared_ptr<GtkWindows::State> state, int number, WindowStyle style)
        : m_state(std::move(state)),
          m_number(number),
          m_style(std::move(style)),
          m_frame(m_style.content_rect) {
        ui::gtk::ViewWindowOptions o;
        o.title = m_style.title;
        o.level = m_style.level > 0 ? ui::gtk::WindowLevel::overlay : ui::gtk::WindowLevel::normal;
        o.click_through =
            m_style.ignores_mouse_events ? ui::gtk::ClickThrough::yes : ui::gtk::ClickThrough::no;
        o.keyboard = ui::gtk::Keyboard::refused;
        if (m_style.opaque && !m_style.clear_background) o.background = ui::Rgba{1, 1, 1, 1};
        m_view = std::make_unique<ui::gtk::ViewWindow>(size_of(m_frame), o,
                                                       [this](ui::Size size) { return draw(size); });
        m_view->set_accessibility([this] { return accessibility(); });
        gtk_widget_add_events(GTK_WIDGET(m_view->gtk_window()), GDK_KEY_PRESS_MASK);
        g_signal_connect(m_view->gtk_window(), "key-press-event", G_CALLBACK(&GtkOverlayWindow::on_key),
                         this);
        // A grab waits for the window to be viewable.
        g_signal_connect(m_view->gtk_window(), "map-event", G_CALLBACK(&GtkOverlayWindow::on_map), this);
    }

    ~GtkOverlayWindow() override {
        g_signal_handlers_disconnect_by_data(m_view->gtk_window(), this);
        if (m_state->key == m_number) m_state->set_key(0);
    }

    void attach() {
        const std::weak_ptr<GtkWindows::State> weak = m_state;
        const int number = m_number;
        m_view->set_pointer_handler([weak, number](const ui::gtk::PointerEvent& e) {
            if (auto s = weak.lock()) s->pointer_event(number, e);
        });
    }

    int number() const override { return m_number; }
    const WindowStyle& style() const override { return m_style; }

    Rect frame() const override {
        return m_frame_animation ? animated_value(*m_frame_animation, m_state->queue.uptime()) : m_frame;
    }
    void set_frame(const Rect& frame, bool) override {
        m_frame_animation.reset();
        m_frame = frame;
        apply();
    }
    double alpha() const override {
        return m_alpha_animation ? animated_value(*m_alpha_animation, m_state->queue.uptime()) : m_alpha;
    }
    void set_alpha(double alpha) override {
        m_alpha_animation.reset();
        m_alpha = alpha;
        apply();
    }

    void order_front() override { bring_front(); }
    void order_front_regardless() override { bring_front(); }
    void order_out() override {
        m_ordered = false;
        apply();
        if (m_state->key == m_number) m_state->set_key(0);
    }
    bool is_visible() const override { return m_ordered; }

    void make_key() override {
        if (!m_style.can_become_key) return;
        const bool was_key = m_state->key == m_number;
        m_state->set_key(m_number);
        m_view->set_keyboard(ui::gtk::Keyboard::allowed);
        // No window manager focuses an override-redirect window: the grab
        // above holds the keyboard instead, and the focus stays with the
        // user's window.
        if (m_view->is_override_redirect()) return;
        // A window becoming key takes the focus itself: where the X server
        // gives the keyboard to the window under the pointer (no window
        // manager), GTK counts the window active while the pointer is over
        // it, and the keyboard would leave with the pointer.
        if (m_view->is_visible() && (!was_key || !gtk_window_is_active(m_view->gtk_window())))
            gtk_window_present(m_view->gtk_window());
    }
    bool is_key() const override { return m_state->key == m_number; }

    void set_content_view(std::shared_ptr<View> view) override {
        m_content = std::move(view);
        m_view->queue_repaint();
    }
    std::shared_ptr<View> content_view() const override { return m_content; }
    void set_cancel_operation(std::function<void()> fn) override { m_cancel = std::move(fn); }

    void animate(const AnimationGroup& group, const std::optional<std::pair<Rect, bool>>& frame,
                 const std::optional<double>& alpha) {
        const double now = m_state->queue.uptime();
        if (frame) {
            const Rect from = this->frame();
            m_frame = frame->first;
            m_frame_animation = Animation<Rect>{from, frame->first, now, group.duration, group.timing};
        }
        if (alpha) {
            const double from = this->alpha();
            m_alpha = *alpha;
            m_alpha_animation = Animation<double>{from, *alpha, now, group.duration, group.timing};
        }
        apply();
    }

    // Applies the animations' values now; false once none runs.
    bool step() {
        const double now = m_state->queue.uptime();
        if (m_frame_animation && now - m_frame_animation->start >= m_frame_animation->duration)
            m_frame_animation.reset();
        if (m_alpha_animation && now - m_alpha_animation->start >= m_alpha_animation->duration)
            m_alpha_animation.reset();
        apply();
        return m_frame_animation || m_alpha_animation;
    }

    // Whether the window is on screen and takes the pointer at `p`.
    bool takes_pointer_at(Point p) const {
        return m_view->is_visible() && !m_style.ignores_mouse_events && frame().contains(p);
    }

    ui::gtk::ViewWindow& view_window() { return *m_view; }

private:
    static ui::Size size_of(const Rect& r) { return {std::max(1.0, r.width), std::max(1.0, r.height)}; }

    ui::DrawList draw(ui::Size size) {
        if (auto* hosting = dynamic_cast<ui::HostingView*>(m_content.get()))
            return with_materials(hosting->layout_result());
        if (auto* drawn = dynamic_cast<GtkDrawnContent*>(m_content.get())) return drawn->draw(size);
        return {};
    }

    // A material that blurs what lies behind the window: the compositor is
    // asked for the blur behind it, and where none is offered its fill is
    // made near opaque, so that nothing behind can be read through it.
    ui::DrawList with_materials(const ui::LayoutResult& result) {
        std::vector<ui::Rect> areas;
        std::vector<ui::Rgba> fills;
        collect_materials(result.root, areas, fills);
        m_view->set_blur_behind(areas);
        ui::DrawList draws = result.draws;
        if (areas.empty() || m_view->blurs_behind()) return draws;
        for (auto& command : draws) {
            auto* fill = std::get_if<ui::FillCommand>(&command);
            if (fill == nullptr) continue;
            for (std::size_t i = 0; i < areas.size(); ++i)
                if (fill->color == fills[i] && fill->path.bounds() == areas[i])
                    fill->color.a = std::max(fill->color.a, kUnblurredMaterialAlpha);
        }
        return draws;
    }

    static void collect_materials(const ui::LayoutNode& n, std::vector<ui::Rect>& areas,
                                  std::vector<ui::Rgba>& fills) {
        const auto* fx = n.source ? n.source->as<ui::node::VisualEffect>() : nullptr;
        if (fx && fx->options.blending_mode == ui::BlendingMode::behind_window && n.environment) {
            areas.push_back(n.frame);
            fills.push_back(ui::visual_effect_color(fx->options, *n.environment));
        }
        for (const auto& c : n.children) collect_materials(c, areas, fills);
    }

    ui::AccessibilityTree accessibility() {
        if (auto* hosting = dynamic_cast<ui::HostingView*>(m_content.get()))
            return ui::accessibility_tree(hosting->layout_result());
        return {};
    }

    void bring_front() {
        m_ordered = true;
        apply();
        // While the user works in one of our windows (a click made it key),
        // the keyboard follows to the window brought front, so Escape
        // reaches it.
        if (m_state->key != 0 && m_state->key != m_number) {
            const auto key = m_state->find(m_state->key);
            if (key && key->is_visible()) make_key();
        }
        if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(m_view->gtk_window()))) gdk_window_raise(w);
        if (m_state->strips) m_state->strips->raise();
    }

    // Puts the GTK window where the frame and alpha say.
    void apply() {
        const Rect f = frame();
        const double a = alpha();
        if (!m_ordered || !(a > 0) || !(f.width > 0) || !(f.height > 0)) {
            if (m_view->is_visible()) {
                m_view->hide();
                if (!m_view->is_composited()) repaint_others();
                m_state->follow_pointer();
            }
            return;
        }
        const ui::Size size = size_of(f);
        if (!(m_view->size() == size)) m_view->resize(size);
        m_view->move_to(m_state->to_gdk_origin(f));
        gtk_widget_set_opacity(GTK_WIDGET(m_view->gtk_window()), std::clamp(a, 0.0, 1.0));
        if (!m_view->is_visible()) {
            m_view->show();
            m_state->follow_pointer();
        }
    }

    // Without a compositor what lay under the window is exposed when it
    // goes: the process's other windows paint that part again.
    void repaint_others() {
        GList* toplevels = gtk_window_list_toplevels();
        for (GList* l = toplevels; l != nullptr; l = l->next) {
            auto* w = GTK_WIDGET(l->data);
            if (w != GTK_WIDGET(m_view->gtk_window()) && gtk_widget_get_mapped(w)) gtk_widget_queue_draw(w);
        }
        g_list_free(toplevels);
    }

    static gboolean on_key(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
        auto* self = static_cast<GtkOverlayWindow*>(data);
        // Only the key window takes keys (the X server also sends them to
        // the window under the pointer when the focus follows it).
        if (event->keyval != GDK_KEY_Escape || !self->is_key()) return FALSE;
        boundary_call({"appkit gtk", "cancel operation failed"}, [&] {
            if (self->m_cancel) {
                const auto fn = self->m_cancel;
                fn();
            } else if (GdkDisplay* d = gdk_display_get_default()) {
                gdk_display_beep(d);
            }
        });
        return TRUE;
    }

    static gboolean on_map(GtkWidget*, GdkEvent*, gpointer data) noexcept {
        auto* self = static_cast<GtkOverlayWindow*>(data);
        if (self->is_key()) self->m_state->sync_keyboard();
        // The window raised itself as it mapped: the strips go over it again.
        if (self->m_state->strips) self->m_state->strips->raise();
        return FALSE;
    }

    std::shared_ptr<GtkWindows::State> m_state;
    int m_number;
    WindowStyle m_style;
    Rect m_frame;
    double m_alpha = 1;
    bool m_ordered = false;
    std::optional<Animation<Rect>> m_frame_animation;
    std::optional<Animation<double>> m_alpha_animation;
    std::shared_ptr<View> m_content;
    std::function<void()> m_cancel;
    std::unique_ptr<ui::gtk::ViewWindow> m_view;
};

}  // namespace

std::shared_ptr<GtkOverlayWindow> GtkWindows::State::find(int number) const {
    if (number < 1 || static_cast<std::size_t>(number) > windows.size()) return nullptr;
    return windows[static_cast<std::size_t>(number - 1)].lock();
}

void GtkWindows::State::deliver_local(const std::shared_ptr<GtkOverlayWindow>& target, Event e) {
    e.window = target->number();
    const auto copy = locals;
    std::optional<Event> event = e;
    for (const auto& l : copy) {
        if (!mask_matches(l.mask, e.type)) continue;
        event = l.handler(*event);
        if (!event) return;
    }
    // The press's view, kept from the press on, also when the content changed.
    std::shared_ptr<View> view = is_mouse_down(event->type) ? target->content_view() : press_view;
    if (is_mouse_down(event->type)) press_view = view;
    if (view && (is_mouse_down(event->type) || button)) deliver_mouse_event(*view, *event);
}

void GtkWindows::State::pointer_event(int number, const ui::gtk::PointerEvent& p) {
    // A handler may drop the last reference to the window system's state.
    const auto keep = shared_from_this();
    std::shared_ptr<GtkOverlayWindow> target = find(number);
    Event e;
    e.location = to_global(p.screen);
    e.modifier_flags = modifier_flags_now();
    e.click_count = 1;
    const PointerNow now(*this, e.location);
    switch (p.kind) {
        case ui::gtk::PointerEvent::Kind::press: {
            // A press while another button is held (its release went
            // elsewhere) ends that one first.
            if (button) {
                Event up = e;
                up.button = *button;
                up.type = mouse_up_type(*button);
                if (auto held = press_window.lock()) deliver_local(held, up);
                button.reset();
                press_window.reset();
                press_view.reset();
            }
            if (!target) return;
            e.button = button_of(p.button);
            e.type = mouse_down_type(e.button);
            button = e.button;
            press_window = target;
            press_view = target->content_view();
            global_press_ours = true;
            // A click in a window that may become key gives it the keyboard
            // (not a right click: a context menu takes the keyboard then).
            if (e.button == MouseButton::left) target->make_key();
            deliver_local(target, e);
            return;
        }
        case ui::gtk::PointerEvent::Kind::release: {
            if (!button || button_of(p.button) != *button) return;
            target = press_window.lock();
            e.button = *button;
            e.type = mouse_up_type(*button);
            if (target) deliver_local(target, e);
            button.reset();
            press_window.reset();
            press_view.reset();
            return;
        }
        case ui::gtk::PointerEvent::Kind::motion: {
            if (button) {
                target = press_window.lock();
                e.button = *button;
                e.type = mouse_dragged_type(*button);
            } else {
                // The drags of a press elsewhere are the global monitors'
                // (where no client grabbed the pointer for it, X sends
                // them to the window under the pointer).
                if (p.buttons_held) return;
                e.type = EventType::mouse_moved;
                e.click_count = 0;
            }
            if (target) deliver_local(target, e);
            return;
        }
        case ui::gtk::PointerEvent::Kind::leave:
            return;
    }
}

bool GtkWindows::State::over_our_window(Point p) const {
    for (const auto& w : windows)
        if (auto s = w.lock(); s && s->takes_pointer_at(p)) return true;
    return false;
}

guint GtkWindows::State::frame_interval_ms() {
    int millihertz = 60000;
    if (GdkDisplay* d = gdk_display_get_default()) {
        if (GdkMonitor* m = gdk_display_get_primary_monitor(d); m && gdk_monitor_get_refresh_rate(m) > 0)
            millihertz = gdk_monitor_get_refresh_rate(m);
    }
    return static_cast<guint>(std::clamp(1000000 / std::max(1, millihertz), 4, 50));
}

// Motion matters while a window of ours is shown, a button is held, the
// pointer is on an edge the client watches (until it leaves it), or the
// client never said which edges it watches.
bool GtkWindows::State::motion_wanted() const {
    if (!sensed || button || global_button) return true;
    if (raw_location)
        for (const Rect& r : areas())
            if (r.contains(*raw_location)) return true;
    for (const auto& w : windows)
        if (auto s = w.lock(); s && s->view_window().is_visible()) return true;
    return false;
}

void GtkWindows::State::follow_pointer() {
    if (!raw || !raw->active()) return;
    using Motion = ui::gtk::RawPointerWatch::Motion;
    const Motion motion = motion_wanted() ? Motion::selected : Motion::unselected;
    if (motion == raw->motion()) return;
    raw->select_motion(motion);
    place_strips();
}

void GtkWindows::State::raw_event(const ui::gtk::RawPointerEvent& r) {
    if (r.kind != ui::gtk::RawPointerEvent::Kind::motion) {
        // The frame's motion comes before the press or release.
        if (motion_pending) {
            motion_pending = false;
            deliver_raw({ui::gtk::RawPointerEvent::Kind::motion, 0});
        }
        deliver_raw(r);
        return;
    }
    if (motion_frame != 0) {
        motion_pending = true;
        return;
    }
    // Raw motion comes only while wanted (and the one that ends it), a
    // strip's only at an edge.
    deliver_raw(r);
    auto* weak = new std::weak_ptr<State>(weak_from_this());
    motion_frame = g_timeout_add_full(
        G_PRIORITY_DEFAULT, frame_interval_ms(),
        +[](gpointer data) -> gboolean {
            auto s = static_cast<std::weak_ptr<State>*>(data)->lock();
            if (!s) return G_SOURCE_REMOVE;
            if (!s->motion_pending) {
                s->motion_frame = 0;
                return G_SOURCE_REMOVE;
            }
            s->motion_pending = false;
            s->deliver_raw({ui::gtk::RawPointerEvent::Kind::motion, 0});
            return G_SOURCE_CONTINUE;
        },
        weak, +[](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
}

void GtkWindows::State::deliver_raw(const ui::gtk::RawPointerEvent& r) {
    // No pointer query reaches a display that is gone.
    if (ui::gtk::x11_display_lost()) return;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) return;
    double x = 0, y = 0;
    gdk_device_get_position_double(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x,
                                   &y);
    Event e;
    e.location = to_global({x, y});
    e.modifier_flags = modifier_flags_now();
    raw_location = e.location;
    // Selected as the event is handled, after it: the motion that leaves an
    // edge is the last.
    struct Follow {
        State& state;
        ~Follow() { state.follow_pointer(); }
    } const follow{*this};
    // Whether the event is a drag or the release of a press under way.
    bool of_press = false;
    switch (r.kind) {
        case ui::gtk::RawPointerEvent::Kind::motion:
            if (global_button) {
                of_press = true;
                e.type = mouse_dragged_type(*global_button);
                e.button = *global_button;
                e.click_count = 1;
            } else {
                e.type = EventType::mouse_moved;
            }
            break;
        case ui::gtk::RawPointerEvent::Kind::press:
            e.button = button_of(r.button);
            e.type = mouse_down_type(e.button);
            e.click_count = 1;
            global_button = e.button;
            global_press_ours = button.has_value() || over_our_window(e.location);
            // A press in another client's window gives the keyboard back to
            // the user's window; ours takes it again as it becomes key.
            if (!global_press_ours && keyboard) keyboard->release();
            break;
        case ui::gtk::RawPointerEvent::Kind::release:
            if (!global_button) return;
            of_press = true;
            e.button = *global_button;
            e.type = mouse_up_type(*global_button);
            e.click_count = 1;
            global_button.reset();
            break;
    }
    // A press in one of our windows, its drags and its release arrive through
    // GTK as local events, as does motion over our windows. The drags and the
    // release of a press elsewhere belong to the window that took it (the X
    // server grabs the pointer for it), also over ours.
    if (button) return;
    if (of_press ? global_press_ours : over_our_window(e.location)) return;
    // The handlers ask where the pointer is: it was just read.
    const auto keep = shared_from_this();
    const PointerNow now(*this, e.location);
    run_globals(e);
}

void GtkWindows::State::place_strips() {
    if (!strips) return;
    if (!strips_always && (!sensed || raw->motion() == ui::gtk::RawPointerWatch::Motion::selected)) {
        strips->set({});
        return;
    }
    // Global points, y up, to the root window's device pixels.
    const int scale = State::scale();
    std::vector<ui::gtk::PixelRect> rects;
    const std::vector<Rect> none;
    for (const Rect& r : !sensed ? none : strips_always ? *sensed : areas()) {
        const ui::Point origin = to_gdk_origin(r);
        rects.push_back({static_cast<int>(std::lround(origin.x * scale)),
                         static_cast<int>(std::lround(origin.y * scale)),
                         std::max(1, static_cast<int>(std::lround(r.width * scale))),
                         std::max(1, static_cast<int>(std::lround(r.height * scale)))});
    }
    strips->set(rects);
}

void GtkWindows::State::keep_above() {
    // An open menu stays over the tab it came from.
    if (menu != nullptr) return;
    std::vector<std::uint64_t> ours;
    for (const auto& w : windows) {
        auto s = w.lock();
        if (!s || s->style().level <= 0 || !s->view_window().is_visible()) continue;
        if (auto id = s->view_window().x11_id()) ours.push_back(*id);
    }
    ui::gtk::raise_above_others(gdk_display_get_default(), ours);
    if (strips) strips->raise();
}

void GtkWindows::State::sync_keyboard() {
    if (!keyboard) return;
    const auto k = key != 0 ? find(key) : nullptr;
    if (k && k->view_window().is_visible() && k->view_window().is_override_redirect() &&
        keyboard->take(gtk_widget_get_window(GTK_WIDGET(k->view_window().gtk_window()))))
        return;
    keyboard->release();
}

void GtkWindows::State::start_ticker() {
    if (ticker != 0) return;
    // A timer at the display's rate, only while an animation runs.
    const guint interval = frame_interval_ms();
    auto* weak = new std::weak_ptr<State>(weak_from_this());
    ticker = g_timeout_add_full(
        G_PRIORITY_DEFAULT, interval,
        +[](gpointer data) -> gboolean {
            auto s = static_cast<std::weak_ptr<State>*>(data)->lock();
            if (!s) return G_SOURCE_REMOVE;
            return s->tick() ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
        },
        weak, +[](gpointer data) { delete static_cast<std::weak_ptr<State>*>(data); });
}

bool GtkWindows::State::tick() {
    bool running = false;
    for (const auto& w : windows)
        if (auto s = w.lock()) running = s->step() || running;
    if (!running) ticker = 0;
    return running;
}

GtkWindows::GtkWindows(MainQueue& queue, GtkScreens& screens, GtkWindowsOptions options)
    : m_state(std::make_shared<State>(queue, screens)) {
    const std::weak_ptr<State> weak = m_state;
    GdkDisplay* display = gdk_display_get_default();
    if (options.raw_pointer) {
        m_state->raw =
            std::make_unique<ui::gtk::RawPointerWatch>(display, [weak](const ui::gtk::RawPointerEvent& e) {
                if (auto s = weak.lock()) s->raw_event(e);
            });
    }
    // The pointer over a strip: the same path as a raw motion.
    const auto strip_event = [weak] {
        if (auto s = weak.lock()) s->raw_event({ui::gtk::RawPointerEvent::Kind::motion, 0});
    };
    if (options.edge_strips == GtkWindowsOptions::EdgeStrips::always || ui::gtk::is_xwayland(display)) {
        m_state->strips = std::make_unique<ui::gtk::EdgeStrips>(display, strip_event);
        m_state->strips_always = true;
    } else if (m_state->raw && m_state->raw->active()) {
        // No pixels: a strip of transparent ones would be black without a
        // compositor.
        m_state->strips =
            std::make_unique<ui::gtk::EdgeStrips>(display, strip_event, ui::gtk::EdgeStrips::Pixels::none);
    }
    m_state->keyboard = std::make_unique<ui::gtk::KeyboardGrab>(display);
    m_state->stacking = std::make_unique<ui::gtk::RootStackingWatch>(display, [weak] {
        if (auto s = weak.lock()) s->keep_above();
    });
    // The strips follow the screens (the edges are in global points).
    m_state->screens_observer = screens.add_screen_parameters_observer([weak] {
        if (auto s = weak.lock()) s->place_strips();
    });
}

GtkWindows::~GtkWindows() {
    m_state->screens.remove_screen_parameters_observer(m_state->screens_observer);
    m_state->stacking.reset();
    m_state->keyboard.reset();
    m_state->strips.reset();
    m_state->raw.reset();
    if (m_state->ticker != 0) g_source_remove(m_state->ticker);
    if (m_state->motion_frame != 0) g_source_remove(m_state->motion_frame);
    if (m_state->menu != nullptr) gtk_widget_destroy(m_state->menu);
}

std::vector<WindowRef> GtkWindows::windows() const {
    std::vector<WindowRef> out;
    for (const auto& w : m_state->windows)
        if (auto s = w.lock()) out.push_back(std::move(s));
    return out;
}

bool GtkWindows::menu_open() const {
    return m_state->menu != nullptr;
}

bool GtkWindows::watching_pointer() const {
    return m_state->raw && m_state->raw->active();
}

bool GtkWindows::following_motion() const {
    return watching_pointer() && m_state->raw->motion() == ui::gtk::RawPointerWatch::Motion::selected;
}

std::vector<std::uint64_t> GtkWindows::edge_strips() const {
    return m_state->strips ? m_state->strips->ids() : std::vector<std::uint64_t>{};
}

void GtkWindows::set_sensed_edges(std::vector<Rect> edges) {
    m_state->sensed = std::move(edges);
    m_state->follow_pointer();
    m_state->place_strips();
}

void GtkWindows::set_sensed_areas(std::vector<Rect> areas) {
    m_state->sensed_areas = std::move(areas);
    m_state->follow_pointer();
    m_state->place_strips();
}

WindowRef GtkWindows::create_window(const WindowStyle& style) {
    const int number = m_state->next_number++;
    auto window = std::make_shared<GtkOverlayWindow>(m_state, number, style);
    window->attach();
    m_state->windows.push_back(window);
    return window;
}

WindowRef GtkWindows::key_window() const {
    return m_state->key != 0 ? m_state->find(m_state->key) : nullptr;
}

Point GtkWindows::mouse_location() const {
    if (m_state->pointer_now) return *m_state->pointer_now;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || ui::gtk::x11_display_lost()) return {};
    double x = 0, y = 0;
    gdk_device_get_position_double(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x,
                                   &y);
    return m_state->to_global({x, y});
}

WindowSystem::MonitorId GtkWindows::add_global_monitor(EventMask mask, GlobalHandler handler) {
    m_state->globals.push_back({mask, std::move(handler)});
    return m_state->next_monitor++;
}

WindowSystem::MonitorId GtkWindows::add_local_monitor(EventMask mask, LocalHandler handler) {
    m_state->locals.push_back({mask, std::move(handler)});
    return m_state->next_monitor++;
}

void GtkWindows::run_animation_group(const AnimationGroup& group,
                                     const std::function<void(Animator&)>& changes,
                                     std::function<void()> completion) {
    CollectingAnimator<GtkOverlayWindow> animator;
    if (changes) changes(animator);
    for (const auto& c : animator.changes) c.window->animate(group, c.frame, c.alpha);
    if (!animator.changes.empty() && group.duration > 0) m_state->start_ticker();
    if (completion) m_state->queue.post_after(group.duration > 0 ? group.duration : 0, std::move(completion));
}

namespace {

// What one open menu keeps until it closes.
struct OpenMenu {
    std::weak_ptr<GtkWindows::State> state;
    std::vector<MenuItem> items;
    std::function<void()> completion;
    bool closed = false;
};

}  // namespace

void GtkWindows::pop_up_context_menu(Menu menu, const Event& event, View& view,
                                     std::function<void()> completion) {
    // The menu takes the pointer: the release of the press that opened it
    // goes to the menu.
    m_state->button.reset();
    m_state->press_window.reset();
    m_state->press_view.reset();
    // One menu at a time: an earlier one is dismissed first.
    if (m_state->menu != nullptr) gtk_menu_shell_deactivate(GTK_MENU_SHELL(m_state->menu));

    std::shared_ptr<GtkOverlayWindow> owner;
    for (const auto& w : m_state->windows) {
        auto s = w.lock();
        if (s && s->content_view().get() == &view) owner = s;
    }
    GdkWindow* anchor =
        owner ? gtk_widget_get_window(GTK_WIDGET(owner->view_window().gtk_window())) : nullptr;
    if (anchor == nullptr) anchor = gdk_get_default_root_window();

    auto* open = new OpenMenu{m_state, std::move(menu.items), std::move(completion)};
    std::vector<ui::gtk::GtkMenuItemSpec> specs;
    for (std::size_t i = 0; i < open->items.size(); ++i) {
        const MenuItem& item = open->items[i];
        ui::gtk::GtkMenuItemSpec spec;
        spec.kind = item.separator ? ui::gtk::GtkMenuItemKind::Separator : ui::gtk::GtkMenuItemKind::Item;
        spec.label = item.title;
        spec.enabled =
            !item.separator && (menu.autoenables_items ? static_cast<bool>(item.action) : item.enabled);
        // The menu owns `open`, so an item's action never outlives it.
        spec.on_activate = [open, i](GtkWidget*) {
            const MenuItem chosen = open->items[i];
            if (chosen.action) chosen.action(chosen);
        };
        specs.push_back(std::move(spec));
    }
    GtkWidget* gtk_menu = ui::gtk::build_gtk_menu(specs, {"appkit gtk", "menu action failed"});
    g_object_ref_sink(gtk_menu);
    m_state->menu = gtk_menu;
    // GTK deactivates the menu before it activates the chosen item: the
    // completion waits for the main loop, after the item's action.
    g_signal_connect(gtk_menu, "deactivate", G_CALLBACK(+[](GtkMenuShell* shell, gpointer data) {
                         auto* o = static_cast<OpenMenu*>(data);
                         if (o->closed) return;
                         o->closed = true;
                         if (auto s = o->state.lock(); s && s->menu == GTK_WIDGET(shell)) s->menu = nullptr;
                         g_idle_add(
                             +[](gpointer d) -> gboolean {
                                 auto* om = static_cast<OpenMenu*>(d);
                                 boundary_call({"appkit gtk", "menu completion failed"}, [&] {
                                     if (om->completion) om->completion();
                                 });
                                 return G_SOURCE_REMOVE;
                             },
                             o);
                         g_object_ref(shell);
                         g_idle_add(
                             +[](gpointer d) -> gboolean {
                                 auto* w = static_cast<GtkWidget*>(d);
                                 gtk_widget_destroy(w);
                                 g_object_unref(w);
                                 return G_SOURCE_REMOVE;
                             },
                             shell);
                     }),
                     open);
    g_object_set_data_full(
        G_OBJECT(gtk_menu), "pb-open-menu", open, +[](gpointer d) { delete static_cast<OpenMenu*>(d); });

    // The event's place in the anchor window's coordinates.
    const ui::Point at = [&] {
        const Rect p = m_state->primary();
        ui::Point gdk{p.x + event.location.x, p.max_y() - event.location.y};
        int ox = 0, oy = 0;
        if (anchor != gdk_get_default_root_window()) gdk_window_get_origin(anchor, &ox, &oy);
        return ui::Point{gdk.x - ox, gdk.y - oy};
    }();
    const GdkRectangle rect{static_cast<int>(std::lround(at.x)), static_cast<int>(std::lround(at.y)), 1, 1};
    GdkEvent* trigger = gtk_get_current_event();
    gtk_menu_popup_at_rect(GTK_MENU(gtk_menu), anchor, &rect, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST,
                           trigger);
    if (trigger != nullptr) gdk_event_free(trigger);
    g_object_unref(gtk_menu);
}

GtkWindow* gtk_window_of(const Window& window) {
    const auto* w = dynamic_cast<const GtkOverlayWindow*>(&window);
    return w ? const_cast<GtkOverlayWindow*>(w)->view_window().gtk_window() : nullptr;
}

void queue_repaint(Window& window) {
    if (auto* w = dynamic_cast<GtkOverlayWindow*>(&window)) w->view_window().queue_repaint();
}

}  // namespace pb::appkit::gtk
