#include "platform/appkit/gtk/gtk_windows.hpp"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/appkit/gtk/gtk_context_menu.hpp"
#include "platform/appkit/gtk/gtk_overlay_window.hpp"
#include "platform/appkit/gtk/gtk_pointer.hpp"
#include "platform/appkit/gtk/gtk_points.hpp"
#include "platform/ui/gtk/gdk_monitors.hpp"
#include "platform/ui/gtk/x11_edge_strips.hpp"
#include "platform/ui/gtk/x11_overlay.hpp"
#include "platform/ui/gtk/x11_raw_pointer.hpp"
#include "platform/ui/gtk/x11_screen_saver.hpp"
#include "platform/ui/gtk/x11_stacking.hpp"
#include "platform/ui/gtk/x11_window.hpp"

namespace pb::appkit::gtk {

struct GtkWindows::State final : WindowCore, GtkOverlayWindow::Host {
    State(MainQueue& q, GtkScreens& s) : WindowCore(q), screens(s), points(s) {}

    GtkScreens& screens;
    GtkPoints points;
    std::optional<GtkPointer> pointer;
    // Strips along the sensed edges: always where the X server sees the
    // pointer only over windows (XWayland); elsewhere only while raw motion
    // is not selected, to see the pointer reach an edge. Above every other
    // window but under our windows shown, which take the pointer there.
    std::unique_ptr<ui::gtk::EdgeStrips> strips;
    bool strips_always = false;
    // The edges the client watches, and the areas near them; unknown until
    // it says.
    std::optional<std::vector<Rect>> sensed;
    std::optional<std::vector<Rect>> sensed_areas;
    bool followed_while_shown = true;
    const std::vector<Rect>& areas() const { return sensed_areas ? *sensed_areas : *sensed; }
    std::unique_ptr<ui::gtk::RootStackingWatch> stacking;
    // The key window's keyboard, where it is outside the window manager's
    // care (which never focuses such a window), held only while the user is
    // at it: given up after `keyboard_idle_ms` with neither a key nor pointer
    // motion over our windows, and as the screen saver starts; taken again
    // at the next key or motion there.
    std::unique_ptr<ui::gtk::KeyboardGrab> keyboard;
    std::unique_ptr<ui::gtk::ScreenSaverWatch> screen_saver;
    guint keyboard_idle = 0;
    guint keyboard_idle_ms = 5000;
    gint64 keyboard_used_at = 0;
    bool keyboard_yielded = false;
    ScreenSystem::ObserverId screens_observer = 0;
    guint ticker = 0;
    GtkWidget* menu = nullptr;

    std::shared_ptr<GtkOverlayWindow> overlay(int number) const {
        return std::static_pointer_cast<GtkOverlayWindow>(find(number));
    }

    std::shared_ptr<CoreWindow> make_window(int number, const WindowStyle& style) override {
        auto window = std::make_shared<GtkOverlayWindow>(shared_from_this(), *this, number, style);
        const std::weak_ptr<WindowCore> weak = weak_from_this();
        window->view_window().set_pointer_handler([weak, this, number](const ui::gtk::PointerEvent& e) {
            auto s = weak.lock();
            if (!s || !pointer) return;
            if (e.kind != ui::gtk::PointerEvent::Kind::leave) user_at_keyboard();
            pointer->local_event(number, e);
        });
        return window;
    }

    // Grabs the keyboard for the key window while it is on screen and
    // override-redirect; lets go otherwise.
    void key_changed() override {
        if (!keyboard) return;
        keyboard_yielded = false;
        if (take_keyboard()) return;
        release_keyboard();
    }

    bool take_keyboard() {
        const auto k = overlay(key());
        if (!k || !k->view_window().is_visible() || !k->view_window().is_override_redirect() ||
            !keyboard->take(gtk_widget_get_window(GTK_WIDGET(k->view_window().gtk_window()))))
            return false;
        keyboard_yielded = false;
        restart_keyboard_idle();
        return true;
    }

    void release_keyboard() {
        keyboard->release();
        if (keyboard_idle != 0) g_source_remove(keyboard_idle);
        keyboard_idle = 0;
    }

    // Lets the keyboard go while the key window stays key, until the user
    // is back.
    void yield_keyboard() {
        if (!keyboard || !keyboard->holder()) return;
        release_keyboard();
        keyboard_yielded = true;
    }

    // A key in the key window, or the pointer over one of ours.
    void user_at_keyboard() {
        if (!keyboard) return;
        if (keyboard->holder())
            restart_keyboard_idle();
        else if (keyboard_yielded)
            take_keyboard();
    }

    // Motion comes many times a second: the timer is armed once and, when
    // it fires, armed again for what is left after the last use.
    void restart_keyboard_idle() {
        keyboard_used_at = g_get_monotonic_time();
        if (keyboard_idle == 0) arm_keyboard_idle(keyboard_idle_ms);
    }

    void arm_keyboard_idle(guint ms) {
        auto* weak = new std::weak_ptr<WindowCore>(weak_from_this());
        keyboard_idle = g_timeout_add_full(
            G_PRIORITY_DEFAULT, ms,
            +[](gpointer data) -> gboolean {
                auto s =
                    std::static_pointer_cast<State>(static_cast<std::weak_ptr<WindowCore>*>(data)->lock());
                if (!s) return G_SOURCE_REMOVE;
                s->keyboard_idle = 0;
                const gint64 idle_ms = (g_get_monotonic_time() - s->keyboard_used_at) / 1000;
                if (idle_ms < static_cast<gint64>(s->keyboard_idle_ms)) {
                    s->arm_keyboard_idle(static_cast<guint>(s->keyboard_idle_ms - idle_ms));
                    return G_SOURCE_REMOVE;
                }
                s->yield_keyboard();
                // A pointer that jumped away without moving (a tablet, a
                // remote desktop) is seen now, as motion there would be.
                if (s->pointer) s->pointer->raw_event({ui::gtk::RawPointerEvent::Kind::motion, 0});
                return G_SOURCE_REMOVE;
            },
            weak, +[](gpointer data) { delete static_cast<std::weak_ptr<WindowCore>*>(data); });
    }

    // A timer at the display's rate, only while an animation runs.
    void animations_started() override {
        if (ticker != 0) return;
        auto* weak = new std::weak_ptr<WindowCore>(weak_from_this());
        ticker = g_timeout_add_full(
            G_PRIORITY_DEFAULT, ui::gtk::frame_interval_ms(gdk_display_get_default()),
            +[](gpointer data) -> gboolean {
                auto s =
                    std::static_pointer_cast<State>(static_cast<std::weak_ptr<WindowCore>*>(data)->lock());
                if (!s) return G_SOURCE_REMOVE;
                if (s->step_animations()) return G_SOURCE_CONTINUE;
                s->ticker = 0;
                return G_SOURCE_REMOVE;
            },
            weak, +[](gpointer data) { delete static_cast<std::weak_ptr<WindowCore>*>(data); });
    }

    ui::Point gdk_origin(const Rect& frame) const override { return points.gdk_origin(frame); }
    bool shows_only(const Rect& window, const Rect& content) const override {
        const auto inside = [](const Rect& a, const Rect& b) {
            return a.min_x() >= b.min_x() && a.max_x() <= b.max_x() && a.min_y() >= b.min_y() &&
                   a.max_y() <= b.max_y();
        };
        if (!inside(content, window)) return false;
        for (const auto& s : screens.screens()) {
            const Rect f = s->frame();
            const double x0 = std::max(window.min_x(), f.min_x()), x1 = std::min(window.max_x(), f.max_x());
            const double y0 = std::max(window.min_y(), f.min_y()), y1 = std::min(window.max_y(), f.max_y());
            if (x1 > x0 && y1 > y0 && !inside({x0, y0, x1 - x0, y1 - y0}, content)) return false;
        }
        return true;
    }
    void raised(const GtkOverlayWindow& window) override {
        // Each window keeps its level: those above it go over it again,
        // the lowest first.
        std::vector<std::shared_ptr<GtkOverlayWindow>> over;
        for (const auto& w : windows()) {
            auto o = std::static_pointer_cast<GtkOverlayWindow>(w);
            if (o->style().level > window.style().level && o->view_window().is_visible())
                over.push_back(std::move(o));
        }
        std::stable_sort(over.begin(), over.end(),
                         [](const auto& a, const auto& b) { return a->style().level < b->style().level; });
        for (const auto& o : over)
            if (GdkWindow* g = gtk_widget_get_window(GTK_WIDGET(o->view_window().gtk_window())))
                gdk_window_raise(g);
        if (strips) strips->raise(shown_above_normal());
    }
    void key_mapped() override { key_changed(); }
    void shown_or_hidden() override { follow_pointer(); }
    void key_pressed() override { user_at_keyboard(); }

    // Motion outside a press matters while a window of ours is shown (unless
    // the client said it needs none then), the pointer is on an edge the
    // client watches (until it leaves it), or the client never said which
    // edges it watches.
    bool motion_wanted() const {
        if (!sensed) return true;
        if (const auto at = pointer->raw_location())
            for (const Rect& r : areas())
                if (r.contains(*at)) return true;
        if (!followed_while_shown) return false;
        for (const auto& w : windows())
            if (std::static_pointer_cast<GtkOverlayWindow>(w)->view_window().is_visible()) return true;
        return false;
    }

    // Selects raw motion while it is wanted, the strips standing in otherwise.
    void follow_pointer() {
        if (!pointer || !pointer->watching_raw()) return;
        using Motion = ui::gtk::RawPointerWatch::Motion;
        const Motion motion = pointer->motion_wanted() ? Motion::selected : Motion::unselected;
        if (motion == pointer->motion()) return;
        pointer->select_motion(motion);
        place_strips();
    }

    void place_strips() {
        if (!strips) return;
        if (!strips_always && (!sensed || pointer->motion() == ui::gtk::RawPointerWatch::Motion::selected)) {
            strips->set({});
            return;
        }
        std::vector<ui::gtk::PixelRect> rects;
        if (sensed)
            for (const Rect& r : strips_always ? *sensed : areas()) rects.push_back(points.root_pixels(r));
        const std::size_t before = strips->ids().size();
        strips->set(rects);
        // A new strip maps on top: under our windows shown.
        if (strips->ids().size() > before) strips->raise(shown_above_normal());
    }

    // Raises our overlay-level windows (and the strips) above a window that
    // another client mapped or raised over them, where no window manager
    // keeps levels.
    void keep_above() {
        // An open menu stays over the tab it came from.
        if (menu != nullptr) return;
        const auto ours = shown_above_normal();
        ui::gtk::raise_above_others(gdk_display_get_default(), ours);
        if (strips) strips->raise(ours);
    }

    // The X windows of ours above the normal level that are on screen.
    std::vector<std::uint64_t> shown_above_normal() const {
        std::vector<std::uint64_t> ours;
        for (const auto& w : windows()) {
            auto& view = std::static_pointer_cast<GtkOverlayWindow>(w)->view_window();
            if (w->style().level <= 0 || !view.is_visible()) continue;
            if (auto id = view.x11_id()) ours.push_back(*id);
        }
        return ours;
    }
};

GtkWindows::GtkWindows(MainQueue& queue, GtkScreens& screens, GtkWindowsOptions options)
    : GtkWindows(std::make_shared<State>(queue, screens), options) {}

GtkWindows::GtkWindows(std::shared_ptr<State> state, GtkWindowsOptions options)
    : CoreWindowSystem(state), m_state(std::move(state)) {
    const std::weak_ptr<State> weak = m_state;
    GdkDisplay* display = gdk_display_get_default();
    State& s = *m_state;
    s.pointer.emplace(s, s.points,
                      GtkPointer::Hooks{[&s] { return s.motion_wanted(); },
                                        [&s] {
                                            if (!s.keyboard) return;
                                            s.keyboard_yielded = false;
                                            s.release_keyboard();
                                        },
                                        [&s] { s.follow_pointer(); }});
    if (options.raw_pointer) s.pointer->watch_raw();
    // The pointer over a strip: the same path as a raw motion.
    const auto strip_event = [weak](ui::gtk::EdgeStrips::Crossing crossing) {
        auto st = weak.lock();
        if (!st) return;
        if (crossing == ui::gtk::EdgeStrips::Crossing::to_root) return st->pointer->left_for_root();
        st->pointer->seen_over_window();
        st->pointer->raw_event({ui::gtk::RawPointerEvent::Kind::motion, 0});
    };
    if (options.edge_strips == GtkWindowsOptions::EdgeStrips::always || ui::gtk::is_xwayland(display)) {
        s.strips = std::make_unique<ui::gtk::EdgeStrips>(display, strip_event);
        s.strips_always = true;
    } else if (s.pointer->watching_raw()) {
        // No pixels: a strip of transparent ones would be black without a
        // compositor.
        s.strips =
            std::make_unique<ui::gtk::EdgeStrips>(display, strip_event, ui::gtk::EdgeStrips::Pixels::none);
    }
    s.keyboard = std::make_unique<ui::gtk::KeyboardGrab>(display);
    s.keyboard_idle_ms = options.keyboard_idle_ms;
    s.screen_saver = std::make_unique<ui::gtk::ScreenSaverWatch>(display, [weak] {
        if (auto st = weak.lock()) st->yield_keyboard();
    });
    s.stacking = std::make_unique<ui::gtk::RootStackingWatch>(display, [weak] {
        if (auto st = weak.lock()) st->keep_above();
    });
    // The strips follow the screens (the edges are in global points).
    s.screens_observer = s.screens.add_screen_parameters_observer([weak] {
        if (auto st = weak.lock()) st->place_strips();
    });
}

GtkWindows::~GtkWindows() {
    m_state->screens.remove_screen_parameters_observer(m_state->screens_observer);
    m_state->stacking.reset();
    m_state->screen_saver.reset();
    m_state->release_keyboard();
    m_state->keyboard.reset();
    m_state->strips.reset();
    m_state->pointer->stop();
    if (m_state->ticker != 0) g_source_remove(m_state->ticker);
    m_state->ticker = 0;
    if (m_state->menu != nullptr) gtk_widget_destroy(m_state->menu);
}

bool GtkWindows::menu_open() const {
    return m_state->menu != nullptr;
}

bool GtkWindows::watching_pointer() const {
    return m_state->pointer->watching_raw();
}

bool GtkWindows::following_motion() const {
    return watching_pointer() && m_state->pointer->motion() == ui::gtk::RawPointerWatch::Motion::selected;
}

std::vector<std::uint64_t> GtkWindows::edge_strips() const {
    return m_state->strips ? m_state->strips->ids() : std::vector<std::uint64_t>{};
}

void GtkWindows::set_sensed_edges(std::vector<Rect> edges) {
    m_state->sensed = std::move(edges);
    m_state->follow_pointer();
    m_state->place_strips();
}

void GtkWindows::set_pointer_followed_while_shown(bool followed) {
    m_state->followed_while_shown = followed;
    m_state->follow_pointer();
}

void GtkWindows::set_sensed_areas(std::vector<Rect> areas) {
    m_state->sensed_areas = std::move(areas);
    m_state->follow_pointer();
    m_state->place_strips();
}

Point GtkWindows::mouse_location() const {
    return m_state->pointer->location();
}

void GtkWindows::pop_up_context_menu(Menu menu, const Event& event, View& view,
                                     std::function<void()> completion) {
    // The menu takes the pointer: the release of the press that opened it
    // goes to the menu.
    m_state->end_press();
    // One menu at a time: an earlier one is dismissed first.
    if (m_state->menu != nullptr) gtk_menu_shell_deactivate(GTK_MENU_SHELL(m_state->menu));

    std::shared_ptr<GtkOverlayWindow> owner;
    for (const auto& w : m_state->windows())
        if (w->content_view().get() == &view) owner = std::static_pointer_cast<GtkOverlayWindow>(w);
    GdkWindow* anchor =
        owner ? gtk_widget_get_window(GTK_WIDGET(owner->view_window().gtk_window())) : nullptr;
    if (anchor == nullptr) anchor = gdk_get_default_root_window();

    // The event's place in the anchor window's coordinates.
    ui::Point at = m_state->points.to_gdk(event.location);
    if (anchor != gdk_get_default_root_window()) {
        int ox = 0, oy = 0;
        gdk_window_get_origin(anchor, &ox, &oy);
        at = {at.x - ox, at.y - oy};
    }
    const std::weak_ptr<State> weak = m_state;
    pop_up_gtk_menu(std::move(menu), anchor, at, std::move(completion), [weak](GtkWidget* m, bool open) {
        auto s = weak.lock();
        if (!s) return;
        if (open)
            s->menu = m;
        else if (s->menu == m)
            s->menu = nullptr;
    });
}

GtkWindow* gtk_window_of(const Window& window) {
    const auto* w = dynamic_cast<const GtkOverlayWindow*>(&window);
    return w ? const_cast<GtkOverlayWindow*>(w)->view_window().gtk_window() : nullptr;
}

void queue_repaint(Window& window) {
    if (auto* w = dynamic_cast<GtkOverlayWindow*>(&window)) w->view_window().queue_repaint();
}

}  // namespace pb::appkit::gtk
