#include "platform/widgetkit/gtk/gtk_widget_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "core/boundary.hpp"
#include "core/files.hpp"
#include "core/json/writer.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/foundation/widget_reload.hpp"
#include "platform/ui/gtk/gdk_monitors.hpp"
#include "platform/ui/gtk/view_window.hpp"
#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/hit_test.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/ui/shape.hpp"
#include "platform/widgetkit/gtk/layer_shell_placement.hpp"
#include "platform/widgetkit/gtk/scheme_watch.hpp"
#include "platform/widgetkit/gtk/single_instance.hpp"
#include "platform/widgetkit/gtk/time_watch.hpp"
#include "platform/widgetkit/headless/widget_host.hpp"
#include "platform/widgetkit/host_settings.hpp"
#include "platform/widgetkit/work_area_fit.hpp"

namespace pb::widgetkit::gtk {

namespace {

// The program's own scheme: the only links a widget opens.
constexpr std::string_view kAppScheme = "plumeboard://";
// Points between the stacked widgets and from the work area's edges.
constexpr double kGap = 16;
// The platform's widget chrome around the laid-out widget: rounded corners
// and, where a compositor can blend it, a soft shadow in a margin of the
// window.
constexpr double kCornerRadius = 20;
constexpr double kShadowMargin = 8;
const ui::ShadowSpec kShadow{{0, 0, 0, 0.22}, 6, 0, 2};
// Reload-all requests this close together are handled once.
constexpr guint kReloadSettleMs = 150;
// A reload date that has already passed (or a timeline that ended) is taken
// as this far ahead: the platform throttles reloads, and a host that
// honoured a past date at once would spin.
constexpr double kPastReloadDelay = 60;
// Timers further out are re-armed on the way (GLib counts milliseconds in 32
// bits); the entry they lead to is found again when they fire.
constexpr double kMaxTimerDelay = 24 * 3600;

// The system clock moved so that it reads `start` when it is first read
// (when the first timeline is asked for), running on from there.
class RunningClock final : public foundation::Clock {
public:
    explicit RunningClock(double start) : m_start(start) {}
    double now() const override {
        std::call_once(m_once, [this] { m_offset = m_start - m_system.now(); });
        return m_system.now() + m_offset;
    }
    double uptime() const override { return m_system.uptime(); }

private:
    foundation::SystemClock m_system;
    double m_start;
    mutable std::once_flag m_once;
    mutable double m_offset = 0;
};

const char* scheme_name(ui::ColorScheme scheme) {
    return scheme == ui::ColorScheme::dark ? "dark" : "light";
}

// The same commands moved by (dx, dy).
ui::DrawList translated(const ui::DrawList& list, double dx, double dy) {
    ui::DrawList out;
    out.reserve(list.size());
    auto move = [&](ui::Rect r) { return ui::Rect{r.x + dx, r.y + dy, r.width, r.height}; };
    for (const auto& command : list) {
        std::visit(
            [&](const auto& c) {
                using T = std::decay_t<decltype(c)>;
                T moved = c;
                if constexpr (std::is_same_v<T, ui::FillCommand> || std::is_same_v<T, ui::StrokeCommand>) {
                    moved.path = c.path.translated(dx, dy);
                } else if constexpr (std::is_same_v<T, ui::TextCommand>) {
                    moved.frame = move(c.frame);
                } else if constexpr (std::is_same_v<T, ui::SymbolCommand>) {
                    moved.box = move(c.box);
                } else if constexpr (std::is_same_v<T, ui::BeginGroupCommand>) {
                    moved.bounds = move(c.bounds);
                    if (c.clip) moved.clip = c.clip->translated(dx, dy);
                }
                out.push_back(std::move(moved));
            },
            command);
    }
    return out;
}

// The widget's draws at `origin` in its window, clipped to the rounded
// widget shape, with the shadow under it when `shadow` is set.
ui::DrawList with_chrome(const ui::DrawList& widget, ui::Rect frame, bool shadow) {
    ui::DrawList out;
    ui::BeginGroupCommand outer;
    outer.bounds = frame;
    if (shadow) outer.shadow = kShadow;
    out.push_back(outer);
    ui::BeginGroupCommand clip;
    clip.bounds = frame;
    clip.clip = ui::Shape::rounded_rectangle(kCornerRadius).path(frame);
    out.push_back(clip);
    for (auto& c : translated(widget, frame.x, frame.y)) out.push_back(std::move(c));
    out.push_back(ui::EndGroupCommand{});
    out.push_back(ui::EndGroupCommand{});
    return out;
}

class DesktopHost;

// A shown widget: its window, its timeline and the entry on screen.
class HostedWindow {
public:
    HostedWindow(DesktopHost& host, const HostedWidget& widget, ui::Rect frame);
    ~HostedWindow();
    HostedWindow(const HostedWindow&) = delete;
    HostedWindow& operator=(const HostedWindow&) = delete;

    void show() { m_window->show(); }
    // Asks the provider for a new timeline and shows its current entry.
    void reload();
    // The layout depends on the scheme: laid out again at the next paint.
    void scheme_changed();
    bool reported() const { return m_reported; }
    void report_shown();
    const ui::gtk::ViewWindow& window() const { return *m_window; }

private:
    // Shows the entry for now and arms the timers for what comes next.
    void show_current();
    ui::DrawList content();
    ui::AccessibilityTree accessibility() const;
    void pointer(const ui::gtk::PointerEvent& event);
    static guint arm(double delay, GSourceFunc fn, gpointer data);
    static gboolean on_entry_timer(gpointer data) noexcept;
    static gboolean on_reload_timer(gpointer data) noexcept;

    DesktopHost& m_host;
    const StaticConfiguration& m_configuration;
    WidgetFamily m_family;
    ui::Rect m_frame;
    HostTimeline m_timeline;
    std::size_t m_shown = 0;
    std::uint64_t m_timelines = 0;
    std::optional<ui::LayoutResult> m_layout;
    std::optional<ui::Point> m_pressed;
    guint m_entry_timer = 0;
    guint m_reload_timer = 0;
    guint m_report_idle = 0;
    bool m_reported = false;
    std::unique_ptr<ui::gtk::ViewWindow> m_window;
};

class DesktopHost {
public:
    DesktopHost(std::ostream& out, std::ostream& err, TimeWatchOptions time, DesktopSurfaces surfaces)
        : m_out(out), m_err(err), m_time_options(std::move(time)), m_surfaces(surfaces) {}
    ~DesktopHost() {
        if (m_reload_source) g_source_remove(m_reload_source);
        if (m_monitor) {
            g_signal_handlers_disconnect_by_data(m_monitor, this);
            g_file_monitor_cancel(m_monitor);
            g_object_unref(m_monitor);
        }
        m_windows.clear();
    }
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    int run(const std::vector<StaticConfiguration>& configurations) {
        auto layout = foundation::storage_layout_from_environment(foundation::process_environment());
        if (!layout.ok()) {
            m_err << "plumeboard-widgets host: " << layout.error() << "\n";
            return 1;
        }
        const auto widgetkit_dir = layout->widgetkit_dir();
        std::optional<std::string> text;
        if (auto read = files::read_file(host_settings_file(widgetkit_dir)); read.ok())
            text = std::move(*read);
        HostSettings settings = read_host_settings(text, configurations);
        for (const auto& line : settings.diagnostics) m_err << line << "\n";
        m_err.flush();
        if (settings.widgets.empty()) {
            line([](json::Writer& w) { w.key("exit").integer(0); });
            return 0;
        }

        GdkDisplay* display = gdk_display_get_default();
        GdkMonitor* monitor = ui::gtk::primary_monitor(display);
        GdkRectangle work{0, 0, 1280, 800};
        std::optional<ui::Rect> calendar;
        if (monitor) {
            gdk_monitor_get_workarea(monitor, &work);
            GdkRectangle whole{};
            gdk_monitor_get_geometry(monitor, &whole);
            // The desktop program's calendar window at its default place
            // stays clear of the widgets' default places.
            calendar = calendar_window_default_frame(
                ui::Rect{static_cast<double>(whole.x), static_cast<double>(whole.y),
                         static_cast<double>(whole.width), static_cast<double>(whole.height)});
        }
        auto frames =
            place_widgets(settings.widgets,
                          ui::Rect{static_cast<double>(work.x), static_cast<double>(work.y),
                                   static_cast<double>(work.width), static_cast<double>(work.height)},
                          kGap, calendar);
        keep_on_screen(display, settings.widgets, frames);

        m_scheme = std::make_unique<SchemeWatch>([this](ui::ColorScheme scheme) { set_scheme(scheme); });
        watch_reload_marker(foundation::HeadlessWidgetCenter::marker_file(widgetkit_dir));
        for (std::size_t i = 0; i < settings.widgets.size(); ++i)
            m_windows.push_back(std::make_unique<HostedWindow>(*this, settings.widgets[i], frames[i]));
        for (auto& w : m_windows) w->show();
        m_time = std::make_unique<TimeWatch>(m_time_options, [this](TimeWatch::Change change) {
            line([&](json::Writer& w) {
                w.key("reload").string("all");
                w.key("cause").string(change == TimeWatch::Change::zone ? "zone" : "clock");
            });
            for (auto& w : m_windows) w->reload();
        });

        g_unix_signal_add(SIGTERM, on_quit_signal, nullptr);
        g_unix_signal_add(SIGINT, on_quit_signal, nullptr);
        // A lost display ends the host through the same exit, with status 1.
        ui::gtk::on_x11_display_lost(display, [this] {
            m_display_lost = true;
            gtk_main_quit();
        });
        gtk_main();
        m_time.reset();
        m_windows.clear();
        const int code = m_display_lost ? 1 : 0;
        line([code](json::Writer& w) { w.key("exit").integer(code); });
        return code;
    }

    // The session bus closed: the session is over, and the host with it.
    void end_with_session() {
        m_err << "plumeboard-widgets host: the session bus closed; the host ends\n";
        m_err.flush();
        gtk_main_quit();
    }

    ui::ColorScheme scheme() const { return m_scheme ? m_scheme->scheme() : ui::ColorScheme::light; }
    DesktopSurfaces surfaces() const { return m_surfaces; }

    // One JSON object on its own line, flushed at once.
    template <class Fill>
    void line(Fill&& fill) {
        json::Writer w;
        w.begin_object();
        fill(w);
        w.end_object();
        m_out << w.str() << "\n";
        m_out.flush();
    }
    void diagnostic(const std::string& text) {
        m_err << "plumeboard-widgets host: " << text << "\n";
        m_err.flush();
    }

    ui::TextMeasurer& measurer() { return m_measurer; }

    // A widget opens links of the program's own scheme only, with the
    // desktop's handler for that scheme, as the platform hands a widget's
    // link to its app; any other link is named on standard error (quoted,
    // so it stays one line) and not opened.
    void open(const std::string& url) {
        if (!url.starts_with(kAppScheme)) {
            diagnostic("not opened, not a plumeboard:// link: " + json::string_literal(url));
            return;
        }
        line([&](json::Writer& w) { w.key("open").string(url); });
        GAppInfo* handler = g_app_info_get_default_for_uri_scheme("plumeboard");
        if (!handler) {
            diagnostic("cannot open " + json::string_literal(url) + ": no handler for plumeboard://");
            return;
        }
        GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
        GError* error = nullptr;
        if (!g_app_info_launch_uris(handler, &uris, nullptr, &error)) {
            diagnostic("cannot open " + json::string_literal(url) + ": " +
                       (error ? error->message : "the handler did not start"));
            g_clear_error(&error);
        }
        g_object_unref(handler);
    }

private:
    // A position of the settings that lies off every monitor's work area is
    // moved into the nearest one, with one line.
    void keep_on_screen(GdkDisplay* display, const std::vector<HostedWidget>& widgets,
                        std::vector<ui::Rect>& frames) {
        std::vector<ui::Rect> areas;
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkRectangle r{0, 0, 0, 0};
            gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
            areas.push_back({static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                             static_cast<double>(r.height)});
        }
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            if (!widgets[i].position) continue;
            const auto moved = moved_into_work_area(frames[i], areas);
            if (!moved) continue;
            diagnostic(widgets[i].configuration->kind() + " at " + point_text(frames[i]) +
                       " lies off every monitor's work area; moved to " + point_text(*moved));
            frames[i] = *moved;
        }
    }
    static std::string point_text(ui::Rect r) {
        return "(" + std::to_string(std::lround(r.x)) + ", " + std::to_string(std::lround(r.y)) + ")";
    }

    void set_scheme(ui::ColorScheme scheme) {
        line([&](json::Writer& w) { w.key("scheme").string(scheme_name(scheme)); });
        for (auto& w : m_windows) w->scheme_changed();
    }

    void watch_reload_marker(const std::filesystem::path& marker) {
        // The folder is made so the monitor sees the first marker too.
        (void)files::create_directories(marker.parent_path());
        GFile* file = g_file_new_for_path(marker.c_str());
        GError* error = nullptr;
        m_monitor = g_file_monitor_file(file, G_FILE_MONITOR_NONE, nullptr, &error);
        g_object_unref(file);
        if (!m_monitor) {
            diagnostic(std::string("cannot watch the reload marker: ") +
                       (error ? error->message : "unknown"));
            g_clear_error(&error);
            return;
        }
        g_signal_connect(m_monitor, "changed", G_CALLBACK(on_marker_changed), this);
    }

    static void on_marker_changed(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent event,
                                  gpointer data) noexcept {
        auto* self = static_cast<DesktopHost*>(data);
        if (event == G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED || event == G_FILE_MONITOR_EVENT_DELETED ||
            event == G_FILE_MONITOR_EVENT_PRE_UNMOUNT || event == G_FILE_MONITOR_EVENT_UNMOUNTED)
            return;
        if (self->m_reload_source) return;
        self->m_reload_source = g_timeout_add(kReloadSettleMs, on_reload_all, self);
    }

    static gboolean on_reload_all(gpointer data) noexcept {
        auto* self = static_cast<DesktopHost*>(data);
        self->m_reload_source = 0;
        boundary_call({"widget host", "reload failed"}, [&] {
            self->line([](json::Writer& w) { w.key("reload").string("all"); });
            for (auto& w : self->m_windows) w->reload();
        });
        return G_SOURCE_REMOVE;
    }

    static gboolean on_quit_signal(gpointer) noexcept {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    std::ostream& m_out;
    std::ostream& m_err;
    ui::PangoMeasurer m_measurer;
    std::unique_ptr<SchemeWatch> m_scheme;
    TimeWatchOptions m_time_options;
    DesktopSurfaces m_surfaces;
    std::unique_ptr<TimeWatch> m_time;
    bool m_display_lost = false;
    std::vector<std::unique_ptr<HostedWindow>> m_windows;
    GFileMonitor* m_monitor = nullptr;
    guint m_reload_source = 0;
};

HostedWindow::HostedWindow(DesktopHost& host, const HostedWidget& widget, ui::Rect frame)
    : m_host(host), m_configuration(*widget.configuration), m_family(widget.family), m_frame(frame) {
    ui::gtk::ViewWindowOptions options;
    options.title =
        m_configuration.displayName().empty() ? m_configuration.kind() : m_configuration.displayName();
    options.level = ui::gtk::WindowLevel::desktop;
    // The window holds the widget and the margin its shadow falls in.
    const ui::Size window{frame.width + 2 * kShadowMargin, frame.height + 2 * kShadowMargin};
    m_window = std::make_unique<ui::gtk::ViewWindow>(window, std::move(options),
                                                     [this](ui::Size) { return content(); });
    const ui::Point origin{frame.x - kShadowMargin, frame.y - kShadowMargin};
    if (host.surfaces() == DesktopSurfaces::layer_shell)
        place_on_bottom_layer(m_window->gtk_window(), origin);
    else
        m_window->move_to(origin);
    m_window->set_pointer_handler([this](const ui::gtk::PointerEvent& event) { pointer(event); });
    m_window->set_accessibility([this] { return accessibility(); });
    reload();
}

HostedWindow::~HostedWindow() {
    if (m_entry_timer) g_source_remove(m_entry_timer);
    if (m_reload_timer) g_source_remove(m_reload_timer);
    if (m_report_idle) g_source_remove(m_report_idle);
}

void HostedWindow::reload() {
    TimelineProviderContext context;
    context.family = m_family;
    context.displaySize = family_size(m_family);
    context.isPreview = false;
    auto answered = m_configuration.provider().timeline(context);
    if (!answered.ok() || answered->entries.empty()) {
        m_host.diagnostic(m_configuration.kind() + ": " +
                          (answered.ok() ? std::string("the timeline has no entry") : answered.error()));
        if (m_timeline.entries.empty()) {
            // Nothing shown yet: the placeholder stands in until a timeline comes.
            m_timeline.entries = {m_configuration.provider().placeholder(context)};
            m_timeline.policy = TimelineReloadPolicy::after(foundation::clock()->now() + 15 * 60);
        }
    } else {
        m_timeline = std::move(*answered);
        ++m_timelines;
    }
    m_shown = m_timeline.entries.size();  // forces a new layout
    show_current();
}

void HostedWindow::show_current() {
    const double now = foundation::clock()->now();
    const auto& entries = m_timeline.entries;
    // The last entry whose date has come; the first while none has.
    std::size_t current = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].date <= now) current = i;
    if (current != m_shown) {
        m_shown = current;
        m_host.line([&](json::Writer& w) {
            w.key("entry").string(m_configuration.kind());
            w.key("date").number(entries[current].date);
            w.key("content").string(entries[current].content);
            w.key("timelines").unsigned_integer(m_timelines);
        });
        m_layout.reset();
        m_window->queue_repaint();
    }
    if (m_entry_timer) g_source_remove(m_entry_timer);
    m_entry_timer = 0;
    for (std::size_t i = current + 1; i < entries.size(); ++i) {
        if (entries[i].date > now) {
            m_entry_timer = arm(entries[i].date - now, on_entry_timer, this);
            break;
        }
    }
    if (m_reload_timer) g_source_remove(m_reload_timer);
    m_reload_timer = 0;
    std::optional<double> reload_at;
    if (m_timeline.policy.kind == TimelineReloadPolicy::Kind::after)
        reload_at = m_timeline.policy.date;
    else if (m_timeline.policy.kind == TimelineReloadPolicy::Kind::at_end && !entries.empty())
        reload_at = entries.back().date;
    if (reload_at) {
        const double delay = *reload_at > now ? *reload_at - now : kPastReloadDelay;
        m_reload_timer = arm(delay, on_reload_timer, this);
    }
}

guint HostedWindow::arm(double delay, GSourceFunc fn, gpointer data) {
    // Rounded up, so the timer never fires before the date.
    const double ms = std::ceil(std::clamp(delay, 0.0, kMaxTimerDelay) * 1000);
    return g_timeout_add(static_cast<guint>(ms), fn, data);
}

gboolean HostedWindow::on_entry_timer(gpointer data) noexcept {
    auto* self = static_cast<HostedWindow*>(data);
    self->m_entry_timer = 0;
    boundary_call({"widget host", "entry timer failed"}, [&] { self->show_current(); });
    return G_SOURCE_REMOVE;
}

gboolean HostedWindow::on_reload_timer(gpointer data) noexcept {
    auto* self = static_cast<HostedWindow*>(data);
    self->m_reload_timer = 0;
    boundary_call({"widget host", "timeline reload failed"}, [&] {
        const double now = foundation::clock()->now();
        const auto& policy = self->m_timeline.policy;
        const double due = policy.kind == TimelineReloadPolicy::Kind::after ? policy.date
                           : self->m_timeline.entries.empty()               ? now
                                                              : self->m_timeline.entries.back().date;
        // A timer capped short of a far date only re-arms.
        if (due > now + 0.001)
            self->show_current();
        else
            self->reload();
    });
    return G_SOURCE_REMOVE;
}

void HostedWindow::scheme_changed() {
    m_layout.reset();
    m_window->queue_repaint();
}

ui::DrawList HostedWindow::content() {
    if (m_timeline.entries.empty()) return {};
    if (!m_layout) {
        const std::size_t index = std::min(m_shown, m_timeline.entries.size() - 1);
        const HostEntry& entry = m_timeline.entries[index];
        const ui::ColorScheme scheme = m_host.scheme();
        m_layout = WidgetHost::layout_entry(m_configuration, entry, m_family, scheme, m_host.measurer());
        m_host.line([&](json::Writer& w) {
            w.key("painted").string(m_configuration.kind());
            w.key("date").number(entry.date);
            w.key("content").string(entry.content);
            w.key("scheme").string(scheme_name(scheme));
            w.key("timelines").unsigned_integer(m_timelines);
            for (const auto& region : m_layout->regions) {
                if (region.kind != ui::HitRegion::Kind::widget_url) continue;
                w.key("widgetURL").string(region.url);
                break;
            }
            w.key("links").begin_array();
            for (const auto& region : m_layout->regions) {
                if (region.kind != ui::HitRegion::Kind::link) continue;
                w.begin_object().key("url").string(region.url).key("frame").begin_array();
                w.number(region.frame.x)
                    .number(region.frame.y)
                    .number(region.frame.width)
                    .number(region.frame.height);
                w.end_array().end_object();
            }
            w.end_array();
            // The texts laid out, in drawing order: what the widget says.
            w.key("texts").begin_array();
            for (const auto& command : m_layout->draws)
                if (const auto* text = std::get_if<ui::TextCommand>(&command)) w.string(text->run.text);
            w.end_array();
        });
    }
    if (!m_reported) {
        // Reported after the paint this list is for has been asked.
        m_report_idle = g_idle_add(
            [](gpointer data) noexcept -> gboolean {
                auto* self = static_cast<HostedWindow*>(data);
                self->m_report_idle = 0;
                boundary_call({"widget host", "report failed"}, [&] { self->report_shown(); });
                return G_SOURCE_REMOVE;
            },
            this);
        m_reported = true;
    }
    // Without a compositor a shadow cannot blend with what lies below; the
    // window's shape is cut to the widget then.
    return with_chrome(m_layout->draws, {kShadowMargin, kShadowMargin, m_frame.width, m_frame.height},
                       m_window->is_composited());
}

// The widget's elements where the window shows them; a widget URL's link,
// which stands for the whole widget, is named after it.
ui::AccessibilityTree HostedWindow::accessibility() const {
    if (!m_layout) return {};
    ui::AccessibilityTree tree = ui::accessibility_tree(*m_layout);
    ui::translate(tree, kShadowMargin, kShadowMargin);
    for (auto& e : tree)
        if (e.role == ui::AccessibilityRole::link && e.name.empty())
            e.name = m_configuration.displayName().empty() ? m_configuration.kind()
                                                           : m_configuration.displayName();
    return tree;
}

void HostedWindow::report_shown() {
    const auto id = m_window->x11_id();
    m_host.line([&](json::Writer& w) {
        w.key("shown").string(m_configuration.kind());
        w.key("family").string(family_name(m_family));
        w.key("frame").begin_array();
        w.number(m_frame.x).number(m_frame.y).number(m_frame.width).number(m_frame.height);
        w.end_array();
        w.key("scale").integer(m_window->scale_factor());
        if (id) w.key("window").unsigned_integer(*id);
    });
}

void HostedWindow::pointer(const ui::gtk::PointerEvent& event) {
    if (event.button != 1 && event.kind != ui::gtk::PointerEvent::Kind::leave) return;
    if (event.kind == ui::gtk::PointerEvent::Kind::press) {
        m_pressed = event.position;
        return;
    }
    if (event.kind == ui::gtk::PointerEvent::Kind::leave) {
        m_pressed.reset();
        return;
    }
    if (event.kind != ui::gtk::PointerEvent::Kind::release || !m_pressed || !m_layout) return;
    m_pressed.reset();
    const ui::Point p{event.position.x - kShadowMargin, event.position.y - kShadowMargin};
    // Off the widget's rounded shape: the margin or a cut corner.
    if (!ui::Shape::rounded_rectangle(kCornerRadius).path({0, 0, m_frame.width, m_frame.height}).contains(p))
        return;
    // The widget's URL stands for the whole widget, its margins included.
    std::optional<std::string> url = ui::url_at(*m_layout, p);
    for (const auto& region : m_layout->regions) {
        if (url) break;
        if (region.kind == ui::HitRegion::Kind::widget_url) url = region.url;
    }
    if (url) m_host.open(*url);
}

}  // namespace

int run_desktop_host(const std::vector<StaticConfiguration>& configurations,
                     const std::vector<std::string>& args, const std::string& session_name, std::ostream& out,
                     std::ostream& err) {
    // --now T starts the clock at T; --clock-file and --zone-link stand in
    // for the system's clock and zone link (see time_watch.hpp).
    TimeWatchOptions time;
    for (std::size_t i = 0; i < args.size(); i += 2) {
        if (i + 1 >= args.size() ||
            (args[i] != "--now" && args[i] != "--clock-file" && args[i] != "--zone-link")) {
            err << "usage: plumeboard-widgets host [--now T | --clock-file PATH] [--zone-link PATH]\n";
            return 2;
        }
        const std::string& value = args[i + 1];
        if (args[i] == "--zone-link") {
            time.zone_link = value;
        } else if (args[i] == "--clock-file") {
            std::string error;
            auto clock = FileClock::open(value, error);
            if (!clock) {
                err << "plumeboard-widgets host: " << error << "\n";
                return 2;
            }
            foundation::install_clock(std::move(clock));
        } else {
            errno = 0;
            char* end = nullptr;
            const double start = std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size() || errno == ERANGE ||
                !std::isfinite(start)) {
                err << "plumeboard-widgets host: invalid time: " << value << "\n";
                return 2;
            }
            foundation::install_clock(std::make_shared<RunningClock>(start));
        }
    }
    // The widgets are painted with cairo into image surfaces; without this GDK
    // loads the GL stack to rank visuals, which more than doubles the host's
    // memory. A GDK_GL the user set still wins.
    g_setenv("GDK_GL", "disable", FALSE);
    SessionName name;
    std::string claim_error;
    switch (name.claim(session_name, claim_error)) {
        case SessionClaim::owned:
            break;
        case SessionClaim::taken:
            err << "plumeboard-widgets host: another widget host runs in this session; this one ends\n";
            return 0;
        case SessionClaim::unknown:
            err << "plumeboard-widgets host: " << claim_error << "; another host may run as well\n";
            break;
    }
    const DesktopSurfaces surfaces = choose_desktop_surfaces();
    if (!gtk_init_check(nullptr, nullptr)) {
        err << "plumeboard-widgets host: cannot open the display\n";
        return 1;
    }
    out << "{\"surfaces\":\"" << surfaces_name(surfaces) << "\"}\n";
    out.flush();
    DesktopHost host(out, err, std::move(time), surfaces);
    name.on_closed([&host] { host.end_with_session(); });
    return host.run(configurations);
}

}  // namespace pb::widgetkit::gtk
