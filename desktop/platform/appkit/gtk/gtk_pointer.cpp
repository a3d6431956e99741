#include "platform/appkit/gtk/gtk_pointer.hpp"

#include <gdk/gdk.h>

#include <cmath>

#include "platform/ui/gtk/gdk_monitors.hpp"
#include "platform/ui/gtk/x11_display_loss.hpp"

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

// Where the pointer is while the X server sees it over no window of any
// client: off every screen, far from every window.
constexpr Point kOutsideEverything{-1.0e6, -1.0e6};

// The timer's hold on the pointer: valid while the core lives.
struct FrameData {
    std::weak_ptr<WindowCore> core;
    GtkPointer* pointer;
};

}  // namespace

struct GtkPointer::PointerNow {
    PointerNow(GtkPointer& p, Point at) : pointer(p), before(p.m_now) { p.m_now = at; }
    ~PointerNow() { pointer.m_now = before; }
    PointerNow(const PointerNow&) = delete;
    PointerNow& operator=(const PointerNow&) = delete;
    GtkPointer& pointer;
    std::optional<Point> before;
};

GtkPointer::GtkPointer(WindowCore& core, const GtkPoints& points, Hooks hooks)
    : m_core(core),
      m_points(points),
      m_hooks(std::move(hooks)),
      m_xwayland(ui::gtk::is_xwayland(gdk_display_get_default())) {}

GtkPointer::~GtkPointer() {
    stop();
}

void GtkPointer::watch_raw() {
    const std::weak_ptr<WindowCore> weak = m_core.weak_from_this();
    m_raw = std::make_unique<ui::gtk::RawPointerWatch>(gdk_display_get_default(),
                                                       [weak, this](const ui::gtk::RawPointerEvent& e) {
                                                           if (auto s = weak.lock()) raw_event(e);
                                                       });
}

void GtkPointer::stop() {
    m_raw.reset();
    if (m_motion_frame != 0) g_source_remove(m_motion_frame);
    m_motion_frame = 0;
}

bool GtkPointer::watching_raw() const {
    return m_raw && m_raw->active();
}

ui::gtk::RawPointerWatch::Motion GtkPointer::motion() const {
    return m_raw ? m_raw->motion() : ui::gtk::RawPointerWatch::Motion::unselected;
}

void GtkPointer::select_motion(ui::gtk::RawPointerWatch::Motion motion) {
    if (m_raw) m_raw->select_motion(motion);
}

Point GtkPointer::location() const {
    return m_now ? *m_now : query();
}

std::optional<ui::Point> GtkPointer::gdk_position() {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr || ui::gtk::x11_display_lost()) return std::nullopt;
    double x = 0, y = 0;
    gdk_device_get_position_double(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x,
                                   &y);
    return ui::Point{x, y};
}

Point GtkPointer::query() const {
    const auto at = gdk_position();
    if (!at) return {};
    if (m_gone_from) {
        if (std::abs(m_gone_from->x - at->x) < 1 && std::abs(m_gone_from->y - at->y) < 1)
            return kOutsideEverything;
        m_gone_from.reset();
    }
    return m_points.pointer_to_global(*at);
}

void GtkPointer::seen_over_window() {
    m_gone_from.reset();
}

void GtkPointer::left_for_root(std::optional<ui::Point> at) {
    // A held button keeps the pointer with the window that took it.
    if (!m_xwayland || m_core.held_button() || m_global_button) return;
    // The leave's own place: by now the pointer may be in another window.
    if (!at) at = gdk_position();
    if (!at) return;
    m_gone_from = *at;
    m_raw_location = kOutsideEverything;
    const auto keep = m_core.shared_from_this();
    Event e;
    e.type = EventType::mouse_moved;
    e.location = kOutsideEverything;
    e.modifier_flags = modifier_flags_now();
    const PointerNow now(*this, e.location);
    m_core.deliver_global(e);
    if (m_hooks.handled) m_hooks.handled();
}

void GtkPointer::local_event(int number, const ui::gtk::PointerEvent& p) {
    // A handler may drop the last reference to the window system's state.
    const auto keep = m_core.shared_from_this();
    const auto target = m_core.find(number);
    Event e;
    e.location = m_points.pointer_to_global(p.screen);
    e.modifier_flags = modifier_flags_now();
    e.click_count = 1;
    const PointerNow now(*this, e.location);
    const auto held = m_core.held_button();
    switch (p.kind) {
        case ui::gtk::PointerEvent::Kind::press:
            // A press while another button is held (its release went
            // elsewhere) ends that one first. A window ordered out takes no
            // press (an accessible click kept from before).
            if (!target || !target->is_visible()) return m_core.release(e);
            e.button = button_of(p.button);
            m_global_press_ours = true;
            return m_core.press(target, e);
        case ui::gtk::PointerEvent::Kind::release:
            if (held && button_of(p.button) == *held) m_core.release(e);
            return;
        case ui::gtk::PointerEvent::Kind::motion:
            // The X server sees the pointer over this window.
            m_gone_from.reset();
            m_over = number;
            if (held) return m_core.drag(e);
            // The drags of a press elsewhere are the global monitors' (where
            // no client grabbed the pointer for it, X sends them to the
            // window under the pointer).
            if (p.buttons_held || !target) return;
            e.click_count = 0;
            return m_core.move(target, e);
        case ui::gtk::PointerEvent::Kind::leave:
            if (m_over == number) m_over = 0;
            if (p.to_root) left_for_root(p.screen);
            return;
        case ui::gtk::PointerEvent::Kind::enter:
            // Under XWayland a compositor may take the pointer from a window
            // and give it back (as the window moves under it) with no motion
            // between: the enter tells where it is again.
            if (!m_xwayland) return;
            m_gone_from.reset();
            if (held || !target) return;
            e.click_count = 0;
            return m_core.move(target, e);
    }
}

// Over a window of ours that is shown its own motion tells the moves (and
// its leave comes after the raw motion that left it, so the frame's motion
// is judged at the frame's end).
bool GtkPointer::over_ours() {
    if (m_over == 0 || m_global_button || m_core.held_button()) return false;
    if (const auto w = m_core.find(m_over); w && w->is_visible()) return true;
    m_over = 0;
    return false;
}

// Motion matters while a button is held, or where the hooks say.
bool GtkPointer::motion_wanted() const {
    return m_core.held_button() || m_global_button || m_hooks.motion_wanted();
}

void GtkPointer::raw_event(const ui::gtk::RawPointerEvent& r) {
    if (r.kind != ui::gtk::RawPointerEvent::Kind::motion) {
        // The frame's motion comes before the press or release.
        if (m_motion_pending) {
            m_motion_pending = false;
            deliver_raw({ui::gtk::RawPointerEvent::Kind::motion, 0});
        }
        deliver_raw(r);
        return;
    }
    if (m_motion_frame != 0) {
        m_motion_pending = true;
        return;
    }
    // Raw motion comes only while wanted (and the one that ends it), a
    // strip's only at an edge.
    if (over_ours())
        m_motion_pending = true;
    else
        deliver_raw(r);
    m_motion_frame = g_timeout_add_full(
        G_PRIORITY_DEFAULT, ui::gtk::frame_interval_ms(gdk_display_get_default()),
        +[](gpointer data) -> gboolean {
            auto* d = static_cast<FrameData*>(data);
            const auto core = d->core.lock();
            if (!core) return G_SOURCE_REMOVE;
            GtkPointer& self = *d->pointer;
            if (!self.m_motion_pending) {
                self.m_motion_frame = 0;
                return G_SOURCE_REMOVE;
            }
            self.m_motion_pending = false;
            if (!self.over_ours()) self.deliver_raw({ui::gtk::RawPointerEvent::Kind::motion, 0});
            return G_SOURCE_CONTINUE;
        },
        new FrameData{m_core.weak_from_this(), this},
        +[](gpointer data) { delete static_cast<FrameData*>(data); });
}

void GtkPointer::deliver_raw(const ui::gtk::RawPointerEvent& r) {
    // No pointer query reaches a display that is gone.
    if (ui::gtk::x11_display_lost() || gdk_display_get_default() == nullptr) return;
    // A press the X server sees is over one of its windows.
    if (r.kind == ui::gtk::RawPointerEvent::Kind::press) m_gone_from.reset();
    Event e;
    e.location = query();
    e.modifier_flags = modifier_flags_now();
    m_raw_location = e.location;
    // Selected as the event is handled, after it: the motion that leaves an
    // edge is the last.
    struct Handled {
        const Hooks& hooks;
        ~Handled() {
            if (hooks.handled) hooks.handled();
        }
    } const handled{m_hooks};
    // Whether the event is a drag or the release of a press under way.
    bool of_press = false;
    switch (r.kind) {
        case ui::gtk::RawPointerEvent::Kind::motion:
            if (m_global_button) {
                of_press = true;
                e.type = mouse_dragged_type(*m_global_button);
                e.button = *m_global_button;
                e.click_count = 1;
            } else {
                e.type = EventType::mouse_moved;
            }
            break;
        case ui::gtk::RawPointerEvent::Kind::press:
            e.button = button_of(r.button);
            e.type = mouse_down_type(e.button);
            e.click_count = 1;
            m_global_button = e.button;
            m_global_press_ours = m_core.held_button().has_value() || m_core.window_at(e.location) != nullptr;
            // A press in another client's window gives the keyboard back to
            // the user's window; ours takes it again as it becomes key.
            if (!m_global_press_ours) m_hooks.pressed_elsewhere();
            break;
        case ui::gtk::RawPointerEvent::Kind::release:
            if (!m_global_button) return;
            of_press = true;
            e.button = *m_global_button;
            e.type = mouse_up_type(*m_global_button);
            e.click_count = 1;
            m_global_button.reset();
            break;
    }
    // A press in one of our windows, its drags and its release arrive through
    // GTK as local events, as does motion over our windows. The drags and the
    // release of a press elsewhere belong to the window that took it (the X
    // server grabs the pointer for it), also over ours.
    if (m_core.held_button()) return;
    if (of_press ? m_global_press_ours : m_core.window_at(e.location) != nullptr) return;
    // The handlers ask where the pointer is: it was just read.
    const auto keep = m_core.shared_from_this();
    const PointerNow now(*this, e.location);
    m_core.deliver_global(e);
}

}  // namespace pb::appkit::gtk
