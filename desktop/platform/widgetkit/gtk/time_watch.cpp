#include "platform/widgetkit/gtk/time_watch.hpp"

#include <gio/gio.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "core/boundary.hpp"
#include "core/files.hpp"
#include "platform/foundation/calendar.hpp"
#include "platform/foundation/environment.hpp"

namespace pb::widgetkit::gtk {

namespace {

// Bursts of events (a link removed, then made) are read once settled.
constexpr guint kZoneSettleMs = 100;
constexpr guint kClockCheckSeconds = 1;

// Wall time minus monotonic time: constant while nobody sets the clock.
double clock_offset() {
    const auto clock = foundation::clock();
    return clock->now() - clock->uptime();
}

GFileMonitor* monitor_path(const std::filesystem::path& path, GCallback changed, gpointer data) {
    GFile* file = g_file_new_for_path(path.c_str());
    GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor) g_signal_connect(monitor, "changed", changed, data);
    return monitor;
}

void drop_monitor(GFileMonitor*& monitor, gpointer data) {
    if (!monitor) return;
    g_signal_handlers_disconnect_by_data(monitor, data);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
    monitor = nullptr;
}

}  // namespace

struct TimeWatch::Impl {
    TimeWatchOptions options;
    Handler changed;
    bool system_link = true;
    std::string zone;
    double offset = 0;
    GFileMonitor* link_monitor = nullptr;
    GFileMonitor* timezone_monitor = nullptr;
    guint settle = 0;
    guint clock_timer = 0;

    std::string read_zone() const {
        return foundation::device_time_zone_id(foundation::process_environment(), options.zone_link);
    }

    void zone_settled() {
        std::string now = read_zone();
        if (now == zone) return;
        zone = std::move(now);
        if (!system_link) foundation::install_device_time_zone(zone);
        changed(Change::zone);
    }

    static void on_zone_event(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        if (self->settle) return;
        self->settle = g_timeout_add(kZoneSettleMs, on_zone_settled, self);
    }

    static gboolean on_zone_settled(gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        self->settle = 0;
        boundary_call({"widget host", "time zone change failed"}, [&] { self->zone_settled(); });
        return G_SOURCE_REMOVE;
    }

    static gboolean on_clock_timer(gpointer data) noexcept {
        auto* self = static_cast<Impl*>(data);
        boundary_call({"widget host", "clock check failed"}, [&] { self->check_clock(); });
        return G_SOURCE_CONTINUE;
    }

    void check_clock() {
        const double now = clock_offset();
        if (std::fabs(now - offset) < options.jump_seconds) return;
        offset = now;
        changed(Change::clock);
    }
};

TimeWatch::TimeWatch(TimeWatchOptions options, Handler changed) : m_impl(std::make_unique<Impl>()) {
    auto& d = *m_impl;
    d.options = std::move(options);
    d.changed = std::move(changed);
    d.system_link = d.options.zone_link == TimeWatchOptions{}.zone_link;
    d.zone = d.read_zone();
    if (!d.system_link) foundation::install_device_time_zone(d.zone);
    d.offset = clock_offset();
    d.link_monitor = monitor_path(d.options.zone_link, G_CALLBACK(Impl::on_zone_event), &d);
    // Where the link is a copy of the zone's file, the zone's name is here.
    if (d.system_link)
        d.timezone_monitor = monitor_path("/etc/timezone", G_CALLBACK(Impl::on_zone_event), &d);
    d.clock_timer = g_timeout_add_seconds(kClockCheckSeconds, Impl::on_clock_timer, &d);
}

TimeWatch::~TimeWatch() {
    auto& d = *m_impl;
    if (d.settle) g_source_remove(d.settle);
    if (d.clock_timer) g_source_remove(d.clock_timer);
    drop_monitor(d.link_monitor, &d);
    drop_monitor(d.timezone_monitor, &d);
}

void TimeWatch::check_clock() {
    m_impl->check_clock();
}

const std::string& TimeWatch::zone() const {
    return m_impl->zone;
}

// ---------------------------------------------------------------------------

struct FileClock::Impl {
    std::filesystem::path file;
    foundation::SystemClock system;
    mutable std::mutex mutex;
    double offset = 0;
    GFileMonitor* monitor = nullptr;

    // The time in the file, taken as now.
    bool read(std::string& error) {
        auto text = files::read_file(file);
        if (!text.ok()) {
            error = text.error();
            return false;
        }
        errno = 0;
        char* end = nullptr;
        const double value = std::strtod(text->c_str(), &end);
        if (end == text->c_str() || errno == ERANGE || !std::isfinite(value)) {
            error = "no time in " + file.string();
            return false;
        }
        std::lock_guard lock(mutex);
        offset = value - system.now();
        return true;
    }

    // A file half written does not read as a time and is passed over.
    static void on_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event, gpointer data) noexcept {
        if (event == G_FILE_MONITOR_EVENT_DELETED || event == G_FILE_MONITOR_EVENT_MOVED_OUT ||
            event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED)
            return;
        std::string ignored;
        boundary_call({"widget host", "clock file failed"}, [&] { static_cast<Impl*>(data)->read(ignored); });
    }
};

std::shared_ptr<FileClock> FileClock::open(const std::filesystem::path& file, std::string& error) {
    auto impl = std::make_unique<Impl>();
    impl->file = file;
    if (!impl->read(error)) return nullptr;
    std::shared_ptr<FileClock> clock(new FileClock(std::move(impl)));
    clock->m_impl->monitor = monitor_path(file, G_CALLBACK(Impl::on_changed), clock->m_impl.get());
    return clock;
}

FileClock::FileClock(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}

FileClock::~FileClock() {
    drop_monitor(m_impl->monitor, m_impl.get());
}

double FileClock::now() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->system.now() + m_impl->offset;
}

double FileClock::uptime() const {
    return m_impl->system.uptime();
}

}  // namespace pb::widgetkit::gtk
