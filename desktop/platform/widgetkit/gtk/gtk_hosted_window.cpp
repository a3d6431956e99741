/*
 * Joins one widget's core to a GTK window. The window asks for a draw list when it paints and
 * hands back pointer events, while the core arms one-shot timers through the overrides here and is
 * called again when they fire. The timers and the one-time report carry a raw pointer to the
 * window, so the destructor removes those still pending. An id of zero means that nothing is
 * armed.
 */
#include "platform/widgetkit/gtk/gtk_hosted_window.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <utility>

#include "core/boundary.hpp"
#include "platform/widgetkit/gtk/desktop_level_policy.hpp"

namespace pb::widgetkit::gtk {

namespace {

// Owned by the GLib source and deleted by its destroy callback, whether the timer fires or is
// removed. `source` points at the window's own id field, so the window must outlive the timer.
struct ArmedTimer {
    guint* source;
    const char* failure;
    std::function<void()> due;
};

// Arms a one-shot GLib timer in `*source` that runs `due`, removing the one
// armed there before; none only removes it.
void rearm(guint* source, std::optional<std::uint32_t> milliseconds, const char* failure,
           std::function<void()> due) {
    if (*source) g_source_remove(*source);
    *source = 0;
    if (!milliseconds) return;
    *source = g_timeout_add_full(
        G_PRIORITY_DEFAULT, *milliseconds,
        [](gpointer data) noexcept -> gboolean {
            // The id is cleared before due() runs, so that a timer armed again from inside due()
            // keeps its new id.
            auto* armed = static_cast<ArmedTimer*>(data);
            *armed->source = 0;
            boundary_call({"widget host", armed->failure}, [&] { armed->due(); });
            return G_SOURCE_REMOVE;
        },
        new ArmedTimer{source, failure, std::move(due)},
        [](gpointer data) noexcept { delete static_cast<ArmedTimer*>(data); });
}

}  // namespace

HostedWindow::HostedWindow(WindowHost& host, HostReport& report, const HostedWidget& widget, ui::Rect frame,
                           DesktopSurfaces surfaces)
    : HostedWidgetCore(widget, frame, report), m_host(host) {
    ui::gtk::ViewWindowOptions options;
    options.title = title();
    options.level = ui::gtk::WindowLevel::desktop;
    options.policy = desktop_level_policy();
    m_window = std::make_unique<ui::gtk::ViewWindow>(window_size(), std::move(options),
                                                     [this](ui::Size) { return content(); });
    if (surfaces == DesktopSurfaces::layer_shell)
        place_on_bottom_layer(m_window->gtk_window(), window_origin());
    else
        m_window->move_to(window_origin());
    m_window->set_pointer_handler([this](const ui::gtk::PointerEvent& event) { pointer(event); });
    m_window->set_accessibility([this] { return accessibility(); });
    // Left to the end of this constructor: repaint() needs m_window, and during the base
    // constructor the timer and repaint overrides are not yet in place.
    reload();
}

HostedWindow::~HostedWindow() {
    if (m_entry_timer) g_source_remove(m_entry_timer);
    if (m_reload_timer) g_source_remove(m_reload_timer);
    if (m_report_idle) g_source_remove(m_report_idle);
}

void HostedWindow::arm_entry_timer(std::optional<std::uint32_t> milliseconds) {
    rearm(&m_entry_timer, milliseconds, "entry timer failed", [this] { entry_due(); });
}

void HostedWindow::arm_reload_timer(std::optional<std::uint32_t> milliseconds) {
    rearm(&m_reload_timer, milliseconds, "timeline reload failed", [this] { reload_due(); });
}

ui::DrawList HostedWindow::content() {
    // Before there are entries nothing is drawn, and m_reported stays false, so the report waits
    // for a list made from a real timeline.
    if (timeline().entries.empty()) return {};
    // Without a compositor a shadow cannot blend with what lies below; the
    // window's shape is cut to the widget then.
    ui::DrawList list =
        HostedWidgetCore::content(m_host.scheme(), m_host.measurer(), m_window->is_composited());
    if (!m_reported) {
        // Reported after the paint this list is for has been asked.
        m_report_idle = g_idle_add(
            [](gpointer data) noexcept -> gboolean {
                auto* self = static_cast<HostedWindow*>(data);
                self->m_report_idle = 0;
                boundary_call({"widget host", "report failed"}, [&] {
                    self->report_shown(self->m_window->scale_factor(), self->m_window->x11_id());
                });
                return G_SOURCE_REMOVE;
            },
            this);
        // Set when the report is queued, not when it runs, so a second paint before the idle
        // callback queues no other.
        m_reported = true;
    }
    return list;
}

void HostedWindow::pointer(const ui::gtk::PointerEvent& event) {
    if (event.button != 1 && event.kind != ui::gtk::PointerEvent::Kind::leave) return;
    if (event.kind == ui::gtk::PointerEvent::Kind::press) {
        // The stored point only marks that a press is pending; the link is looked up where the
        // button comes up. Leaving the window in between drops the press, and the release then
        // opens nothing.
        m_pressed = event.position;
        return;
    }
    if (event.kind == ui::gtk::PointerEvent::Kind::leave) {
        m_pressed.reset();
        return;
    }
    if (event.kind != ui::gtk::PointerEvent::Kind::release || !m_pressed) return;
    m_pressed.reset();
    if (auto url = link_at(event.position)) m_host.open(*url);
}

}  // namespace pb::widgetkit::gtk
