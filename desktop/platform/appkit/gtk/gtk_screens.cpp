/*
 * Turns GDK's monitors into the window system's screens and tells observers when they change.
 * Signals from the display, its monitors and the work area watch all end in changed(), which drops
 * the cached monitor facts and queues one idle callback to run the observers. Readers go through
 * monitors(), which refills that cache on demand, and screens(), which makes new screen objects
 * only when the facts differ. Without a display there are no monitors to read and nothing is
 * watched.
 */
#include "platform/appkit/gtk/gtk_screens.hpp"

#include <gdk/gdk.h>
#include <gtk/gtk.h>

#include <optional>
#include <utility>

#include "platform/ui/gtk/x11_window.hpp"
#include "platform/ui/gtk/x11_work_area.hpp"

namespace pb::appkit::gtk {

namespace {

Rect rect_of(const GdkRectangle& r) {
    return {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
            static_cast<double>(r.height)};
}

bool same(const ScreenFacts& a, const ScreenFacts& b) {
    return a.frame == b.frame && a.visible_frame == b.visible_frame && a.backing_scale == b.backing_scale &&
           a.name == b.name && a.display_id == b.display_id && a.builtin == b.builtin;
}

}  // namespace

struct GtkScreens::Impl {
    GtkScreens* owner = nullptr;
    GdkDisplay* display = nullptr;
    std::map<ObserverId, std::function<void()>> observers;
    ObserverId next = 1;
    // The pending notification's source id, 0 while none is queued; it is what folds a burst of
    // signals into one round.
    guint idle = 0;
    std::vector<gulong> display_handlers;
    // Each key holds a reference to its monitor, taken in watch_monitor and dropped in
    // unwatch_monitor, so the pointer stays valid while it is in the map.
    std::map<GdkMonitor*, std::vector<gulong>> monitor_handlers;
    // The last screens handed out, kept while the monitors stay the same so
    // that callers see the same objects.
    mutable std::vector<ScreenFacts> facts;
    // Runs parallel to facts: screens[k] was made from facts[k], and main_screen relies on the
    // shared index.
    mutable std::vector<ScreenRef> screens;
    // The monitors as last read, until a change is reported: GDK reads the
    // work area from the X server on every call.
    mutable std::optional<std::vector<MonitorFacts>> monitors;
    // GDK reports no change of the work area itself.
    std::unique_ptr<ui::gtk::WorkAreaWatch> workarea;

    void watch_monitor(GdkMonitor* m) {
        // A monitor already watched is left alone, as a second pass would connect each signal
        // twice and take a reference that no unwatch gives back.
        if (monitor_handlers.count(m) != 0) return;
        std::vector<gulong> ids;
        for (const char* signal : {"notify::geometry", "notify::workarea", "notify::scale-factor",
                                   "notify::model", "invalidate"}) {
            // The swapped connection passes Impl first, so one handler serves both the property
            // notifications and "invalidate", whatever arguments follow.
            ids.push_back(g_signal_connect_swapped(
                m, signal, G_CALLBACK(+[](Impl* self) { self->owner->changed(); }), this));
        }
        monitor_handlers.emplace(m, std::move(ids));
        g_object_ref(m);
    }

    void unwatch_monitor(GdkMonitor* m) {
        const auto it = monitor_handlers.find(m);
        if (it == monitor_handlers.end()) return;
        // The handlers go before the reference does, since dropping it may free the monitor.
        for (gulong id : it->second) g_signal_handler_disconnect(m, id);
        monitor_handlers.erase(it);
        g_object_unref(m);
    }
};

GtkScreens::GtkScreens() : m_impl(std::make_unique<Impl>()) {
    m_impl->owner = this;
    m_impl->display = gdk_display_get_default();
    // Leaves display null, which monitors(), main_screen() and the destructor each check for.
    if (m_impl->display == nullptr) return;
    g_object_ref(m_impl->display);
    Impl* impl = m_impl.get();
    m_impl->display_handlers.push_back(g_signal_connect_swapped(m_impl->display, "monitor-added",
                                                                G_CALLBACK(+[](Impl* self, GdkMonitor* m) {
                                                                    self->watch_monitor(m);
                                                                    self->owner->changed();
                                                                }),
                                                                impl));
    m_impl->display_handlers.push_back(g_signal_connect_swapped(m_impl->display, "monitor-removed",
                                                                G_CALLBACK(+[](Impl* self, GdkMonitor* m) {
                                                                    self->unwatch_monitor(m);
                                                                    self->owner->changed();
                                                                }),
                                                                impl));
    // "monitor-added" tells only of later arrivals, so the monitors already present are watched
    // here.
    const int n = gdk_display_get_n_monitors(m_impl->display);
    for (int i = 0; i < n; ++i) m_impl->watch_monitor(gdk_display_get_monitor(m_impl->display, i));

    m_impl->workarea =
        std::make_unique<ui::gtk::WorkAreaWatch>(m_impl->display, [impl] { impl->owner->changed(); });
}

GtkScreens::~GtkScreens() {
    // The queued callback holds a bare pointer to Impl and must not outlive it.
    if (m_impl->idle != 0) g_source_remove(m_impl->idle);
    if (m_impl->display == nullptr) return;
    m_impl->workarea.reset();
    for (gulong id : m_impl->display_handlers) g_signal_handler_disconnect(m_impl->display, id);
    // unwatch_monitor erases the entry it is given, so the loop takes the first one until the map
    // is empty.
    while (!m_impl->monitor_handlers.empty())
        m_impl->unwatch_monitor(m_impl->monitor_handlers.begin()->first);
    g_object_unref(m_impl->display);
}

std::vector<MonitorFacts> GtkScreens::monitors() const {
    // Filled until changed() clears it; callers get their own copy.
    if (m_impl->monitors) return *m_impl->monitors;
    std::vector<MonitorFacts> out;
    GdkDisplay* d = m_impl->display;
    if (d == nullptr) return out;
    const int n = gdk_display_get_n_monitors(d);
    for (int i = 0; i < n; ++i) {
        GdkMonitor* m = gdk_display_get_monitor(d, i);
        MonitorFacts f;
        GdkRectangle g;
        gdk_monitor_get_geometry(m, &g);
        f.geometry = rect_of(g);
        GdkRectangle w;
        gdk_monitor_get_workarea(m, &w);
        f.workarea = rect_of(w);
        f.scale_factor = gdk_monitor_get_scale_factor(m);
        if (const char* model = gdk_monitor_get_model(m)) f.model = model;
        // On X11 GDK names a monitor by its output, which is the connector.
        if (ui::gtk::is_x11_display(d)) f.connector = f.model;
        f.primary = gdk_monitor_is_primary(m) != FALSE;
        out.push_back(std::move(f));
    }
    m_impl->monitors = out;
    return out;
}

std::vector<ScreenRef> GtkScreens::screens() const {
    // Compares the fresh facts with the last ones in order, so monitors that merely swap places
    // also count as a change. One difference rebuilds the whole list, and callers holding earlier
    // screens then keep objects that are no longer in it.
    std::vector<ScreenFacts> now = screens_from_monitors(monitors());
    bool unchanged = now.size() == m_impl->facts.size();
    for (std::size_t i = 0; unchanged && i < now.size(); ++i) unchanged = same(now[i], m_impl->facts[i]);
    if (!unchanged) {
        m_impl->screens.clear();
        for (const auto& f : now) m_impl->screens.push_back(make_screen(f));
        m_impl->facts = std::move(now);
    }
    return m_impl->screens;
}

ScreenRef GtkScreens::main_screen() const {
    // Comes first because it also brings facts up to date for the lookup by index below.
    const auto all = screens();
    if (all.empty()) return nullptr;
    // The screen of the active toplevel, else the first.
    GList* toplevels = gtk_window_list_toplevels();
    GdkWindow* active = nullptr;
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        auto* w = GTK_WINDOW(l->data);
        // A toplevel that is not realized has no GdkWindow to locate, so it is passed over.
        if (gtk_window_is_active(w) && gtk_widget_get_window(GTK_WIDGET(w)) != nullptr) {
            active = gtk_widget_get_window(GTK_WIDGET(w));
            break;
        }
    }
    // Frees only the list; the windows in it belong to GTK.
    g_list_free(toplevels);
    if (active == nullptr || m_impl->display == nullptr) return all.front();
    GdkMonitor* m = gdk_display_get_monitor_at_window(m_impl->display, active);
    const int n = gdk_display_get_n_monitors(m_impl->display);
    for (int i = 0; i < n; ++i) {
        if (gdk_display_get_monitor(m_impl->display, i) != m) continue;
        // Display ids are matched as GDK's index plus one: the monitor at index 1 is sought as
        // display_id 2. If no screen carries that id, the first screen is the answer.
        for (std::size_t k = 0; k < m_impl->facts.size(); ++k)
            if (m_impl->facts[k].display_id == static_cast<std::uint32_t>(i + 1)) return all[k];
    }
    return all.front();
}

// Calls screens() only to refresh the facts searched here; an unknown id counts as not built in.
bool GtkScreens::display_is_builtin(std::uint32_t display_id) const {
    (void)screens();
    for (const auto& f : m_impl->facts)
        if (f.display_id == display_id) return f.builtin;
    return false;
}

OsVersion GtkScreens::operating_system_version() const {
    // Read as the platform's current release: the version-12 members are
    // answered (with no camera housing).
    return {14, 0, 0};
}

ScreenSystem::ObserverId GtkScreens::add_screen_parameters_observer(std::function<void()> fn) {
    // Ids start at 1 and count up, so removing an observer does not free its id for the next one.
    const ObserverId id = m_impl->next++;
    m_impl->observers.emplace(id, std::move(fn));
    return id;
}

void GtkScreens::remove_screen_parameters_observer(ObserverId id) {
    m_impl->observers.erase(id);
}

// The cache is dropped at once, even with a callback already queued, so a read before the
// observers run sees the new monitors. A resize that changes both geometry and work area still
// gives one round.
void GtkScreens::changed() {
    m_impl->monitors.reset();
    if (m_impl->idle != 0) return;
    m_impl->idle = g_idle_add(
        +[](gpointer data) -> gboolean {
            auto* impl = static_cast<Impl*>(data);
            // Cleared before the observers run, so a change reported during the round queues
            // another.
            impl->idle = 0;
            // Observers may add or remove others while running, so the loop walks a copy. One
            // removed during the round is skipped by the lookup, and one added waits for the next
            // round.
            const auto observers = impl->observers;
            for (const auto& [id, fn] : observers)
                if (impl->observers.count(id) != 0) fn();
            return G_SOURCE_REMOVE;
        },
        m_impl.get());
}

}  // namespace pb::appkit::gtk
