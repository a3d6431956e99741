#include "platform/appkit/gtk/gtk_overlay_window.hpp"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <variant>
#include <vector>

#include "core/boundary.hpp"
#include "platform/appkit/gtk/gtk_windows.hpp"
#include "platform/ui/gtk/gdk_monitors.hpp"
#include "platform/ui/gtk/x11_window.hpp"
#include "platform/ui/hosting_view.hpp"
#include "platform/ui/layout_text.hpp"
#include "platform/ui/node.hpp"

namespace pb::appkit::gtk {

namespace {

// A material's fill where nothing blurs behind it: text behind it stays
// unreadable.
constexpr double kUnblurredMaterialAlpha = 0.96;

ui::Size size_of(const Rect& r) {
    return {std::max(1.0, r.width), std::max(1.0, r.height)};
}

void collect_materials(const ui::LayoutNode& n, std::vector<ui::Rect>& areas, std::vector<ui::Rgba>& fills) {
    const auto* fx = n.source ? n.source->as<ui::node::VisualEffect>() : nullptr;
    if (fx && fx->options.blending_mode == ui::BlendingMode::behind_window && n.environment) {
        areas.push_back(n.frame);
        fills.push_back(ui::visual_effect_color(fx->options, *n.environment));
    }
    for (const auto& c : n.children) collect_materials(c, areas, fills);
}

}  // namespace

GtkOverlayWindow::GtkOverlayWindow(std::shared_ptr<WindowCore> core, Host& host, int number,
                                   WindowStyle style)
    : CoreWindow(std::move(core), number, std::move(style)),
      m_host(host),
      m_xwayland(ui::gtk::is_xwayland(gdk_display_get_default())) {
    const WindowStyle& s = this->style();
    ui::gtk::ViewWindowOptions o;
    o.title = s.title;
    o.level = s.level > 0 ? ui::gtk::WindowLevel::overlay : ui::gtk::WindowLevel::normal;
    o.click_through = s.ignores_mouse_events ? ui::gtk::ClickThrough::yes : ui::gtk::ClickThrough::no;
    o.keyboard = ui::gtk::Keyboard::refused;
    if (s.opaque && !s.clear_background) o.background = ui::Rgba{1, 1, 1, 1};
    m_view = std::make_unique<ui::gtk::ViewWindow>(size_of(s.content_rect), o,
                                                   [this](ui::Size size) { return draw(size); });
    m_view->set_accessibility([this] { return accessibility(); });
    gtk_widget_add_events(GTK_WIDGET(m_view->gtk_window()), GDK_KEY_PRESS_MASK);
    g_signal_connect(m_view->gtk_window(), "key-press-event", G_CALLBACK(&GtkOverlayWindow::on_key), this);
    // A grab waits for the window to be viewable.
    g_signal_connect(m_view->gtk_window(), "map-event", G_CALLBACK(&GtkOverlayWindow::on_map), this);
}

GtkOverlayWindow::~GtkOverlayWindow() {
    if (m_settle != 0) g_source_remove(m_settle);
    g_signal_handlers_disconnect_by_data(m_view->gtk_window(), this);
    resign_key();
}

bool GtkOverlayWindow::takes_pointer_at(Point p) const {
    return m_view->is_visible() && !style().ignores_mouse_events && frame().contains(p);
}

void GtkOverlayWindow::ordered_front(Ordering) {
    apply();
    // While the user works in one of our windows (a click made it key), the
    // keyboard follows to the window brought front, so Escape reaches it.
    if (const auto key = core().key_window(); key && key.get() != this && key->is_visible()) make_key();
    if (GdkWindow* w = gtk_widget_get_window(GTK_WIDGET(m_view->gtk_window()))) gdk_window_raise(w);
    m_host.raised(*this);
}

void GtkOverlayWindow::became_key(bool was_key) {
    m_view->set_keyboard(ui::gtk::Keyboard::allowed);
    // No window manager focuses an override-redirect window: the grab holds
    // the keyboard instead, and the focus stays with the user's window.
    if (m_view->is_override_redirect()) return;
    // A window becoming key takes the focus itself: where the X server gives
    // the keyboard to the window under the pointer (no window manager), GTK
    // counts the window active while the pointer is over it, and the
    // keyboard would leave with the pointer.
    if (m_view->is_visible() && (!was_key || !gtk_window_is_active(m_view->gtk_window())))
        gtk_window_present(m_view->gtk_window());
}

void GtkOverlayWindow::beep() {
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_beep(d);
}

ui::DrawList GtkOverlayWindow::draw(ui::Size size) {
    if (auto* hosting = dynamic_cast<ui::HostingView*>(content_view().get()))
        return with_materials(hosting->layout_result());
    if (auto* drawn = dynamic_cast<GtkDrawnContent*>(content_view().get())) return drawn->draw(size);
    return {};
}

// A material that blurs what lies behind the window: the compositor is asked
// for the blur behind it, and where none is offered its fill is made near
// opaque, so that nothing behind can be read through it.
ui::DrawList GtkOverlayWindow::with_materials(const ui::LayoutResult& result) {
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

ui::AccessibilityTree GtkOverlayWindow::accessibility() {
    if (auto* hosting = dynamic_cast<ui::HostingView*>(content_view().get()))
        return ui::accessibility_tree(hosting->layout_result());
    return {};
}

void GtkOverlayWindow::apply() {
    const Rect f = frame();
    const double a = alpha();
    if (!is_visible() || !(a > 0) || !(f.width > 0) || !(f.height > 0)) {
        if (m_view->is_visible()) {
            m_view->hide();
            if (!m_view->is_composited()) repaint_others();
            m_host.shown_or_hidden();
        }
        return;
    }
    // Under XWayland the compositor places the pointer on a surface by the
    // place it last heard of, which lags behind a window that moves or
    // resizes: a moving window stands still over all of its way and its
    // content moves inside it, and it keeps its place and size while what it
    // shows on the screens lies in it.
    Rect placed = f;
    if (m_xwayland) {
        const auto& moving = frame_animation();
        placed = moving ? bounding_union(moving->from, moving->to) : f;
        if (m_placed && m_host.shows_only(*m_placed, placed)) placed = *m_placed;
        m_placed = placed;
    }
    const std::optional<ui::Size> content_size =
        placed == f ? std::nullopt : std::optional<ui::Size>(size_of(f));
    const ui::Point origin = m_host.gdk_origin(placed);
    const ui::Point content_origin = m_host.gdk_origin(f);
    const ui::Size size = size_of(placed);
    const bool changed = !(m_view->size() == size) || !(origin == m_origin);
    if (!(m_view->size() == size)) m_view->resize(size);
    m_view->move_to(origin);
    m_view->place_content({content_origin.x - origin.x, content_origin.y - origin.y}, content_size);
    if (m_xwayland && changed) moved_under_compositor();
    m_origin = origin;
    gtk_widget_set_opacity(GTK_WIDGET(m_view->gtk_window()), std::clamp(a, 0.0, 1.0));
    if (!m_view->is_visible()) {
        m_view->show();
        m_host.shown_or_hidden();
    }
}

// Under XWayland the compositor finds the surface under a pointer that does
// not move again as a surface commits, not as a window moves or resizes: the
// window paints again once the compositor has its new place.
void GtkOverlayWindow::moved_under_compositor() {
    if (m_settle != 0) g_source_remove(m_settle);
    m_settle = g_timeout_add(
        2 * ui::gtk::frame_interval_ms(gdk_display_get_default()),
        +[](gpointer data) -> gboolean {
            auto* self = static_cast<GtkOverlayWindow*>(data);
            self->m_settle = 0;
            self->m_view->queue_repaint();
            return G_SOURCE_REMOVE;
        },
        this);
}

// Without a compositor what lay under the window is exposed when it goes:
// the process's other windows paint that part again.
void GtkOverlayWindow::repaint_others() {
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        auto* w = GTK_WIDGET(l->data);
        if (w != GTK_WIDGET(m_view->gtk_window()) && gtk_widget_get_mapped(w)) gtk_widget_queue_draw(w);
    }
    g_list_free(toplevels);
}

int GtkOverlayWindow::on_key(GtkWidget*, GdkEventKey* event, void* data) noexcept {
    auto* self = static_cast<GtkOverlayWindow*>(data);
    // Only the key window takes keys (the X server also sends them to the
    // window under the pointer when the focus follows it).
    if (!self->is_key()) return FALSE;
    self->m_host.key_pressed();
    if (event->keyval != GDK_KEY_Escape) return FALSE;
    boundary_call({"appkit gtk", "cancel operation failed"}, [&] { self->cancel(); });
    return TRUE;
}

int GtkOverlayWindow::on_map(GtkWidget*, GdkEvent*, void* data) noexcept {
    auto* self = static_cast<GtkOverlayWindow*>(data);
    if (self->is_key()) self->m_host.key_mapped();
    // The window raised itself as it mapped: what stays over ours goes over
    // it again.
    self->m_host.raised(*self);
    return FALSE;
}

}  // namespace pb::appkit::gtk
