#include "platform/widgetkit/gtk/reload_marker_watch.hpp"

#include <gio/gio.h>

#include <utility>

#include "core/boundary.hpp"
#include "core/files.hpp"

namespace pb::widgetkit::gtk {

namespace {

// Reload-all requests this close together are handled once.
constexpr guint kReloadSettleMs = 150;

void on_marker_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) noexcept {
    if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_DELETED ||
        event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT || event == G_FILE_MONITOR_EVENT_UNMOUNTED)
        return;
    boundary_call({"widget host", "reload failed"}, [&] { static_cast<ReloadMarkerWatch*>(data)->heard(); });
}

}  // namespace

ReloadMarkerWatch::ReloadMarkerWatch(const std::filesystem::path& marker, std::function<void()> changed,
                                     const std::function<void(const std::string&)>& diagnostic)
    : m_changed(std::move(changed)) {
    (void)files::create_directories(marker.parent_path());
    GFile* file = g_file_new_for_path(marker.c_str());
    GError* error = nullptr;
    m_monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, &error);
    g_object_unref(file);
    if (!m_monitor) {
        diagnostic(std::string("cannot watch the reload marker: ") + (error ? error->message : "unknown"));
        g_clear_error(&error);
        return;
    }
    g_signal_connect(m_monitor, "changed", G_CALLBACK(on_marker_changed), this);
}

ReloadMarkerWatch::~ReloadMarkerWatch() {
    if (m_settle) g_source_remove(m_settle);
    if (m_monitor) {
        g_signal_handlers_disconnect_by_data(m_monitor, this);
        g_file_monitor_cancel(m_monitor);
        g_object_unref(m_monitor);
    }
}

void ReloadMarkerWatch::heard() {
    if (m_settle) return;
    m_settle = g_timeout_add(
        kReloadSettleMs,
        [](gpointer data) noexcept -> gboolean {
            auto* self = static_cast<ReloadMarkerWatch*>(data);
            self->m_settle = 0;
            boundary_call({"widget host", "reload failed"}, [&] { self->m_changed(); });
            return G_SOURCE_REMOVE;
        },
        this);
}

}  // namespace pb::widgetkit::gtk
