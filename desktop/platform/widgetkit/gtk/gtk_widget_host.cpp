/*
 * Runs the widget host from its arguments to its exit status. Options and clock are settled first,
 * then the session name is claimed and the display opened, and a host object loads the settings,
 * places the windows and stays in the GTK main loop. Changes of scheme, reload marker or time
 * arrive there as callbacks and are passed on to the windows, which in turn ask the host for the
 * scheme, the text measurer and the opening of links. A signal, a lost display or a closed session
 * bus quits the loop, after which the windows are destroyed and the exit is reported.
 */
#include "platform/widgetkit/gtk/gtk_widget_host.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string_view>
#include <utility>

#include "core/files.hpp"
#include "core/json/writer.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/storage_layout.hpp"
#include "platform/foundation/widget_reload.hpp"
#include "platform/ui/gtk/gdk_monitors.hpp"
#include "platform/ui/gtk/layer_shell_placement.hpp"
#include "platform/ui/gtk/x11_display_loss.hpp"
#include "platform/ui/gtk/x11_window.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/widgetkit/gtk/gtk_hosted_window.hpp"
#include "platform/widgetkit/gtk/reload_marker_watch.hpp"
#include "platform/widgetkit/gtk/scheme_watch.hpp"
#include "platform/widgetkit/gtk/single_instance.hpp"
#include "platform/widgetkit/gtk/time_watch.hpp"
#include "platform/widgetkit/host_report.hpp"
#include "platform/widgetkit/host_settings.hpp"
#include "platform/widgetkit/work_area_fit.hpp"

namespace pb::widgetkit::gtk {

namespace {

// The program's own scheme: the only links a widget opens.
constexpr std::string_view kAppScheme = "plumeboard://";
// Points between the stacked widgets and from the work area's edges.
constexpr double kGap = 16;

const char* scheme_name(ui::ColorScheme scheme) {
    return scheme == ui::ColorScheme::dark ? "dark" : "light";
}

class DesktopHost final : public WindowHost {
public:
    DesktopHost(std::ostream& out, std::ostream& err, TimeWatchOptions time, DesktopSurfaces surfaces)
        : m_report(out, err), m_time_options(std::move(time)), m_surfaces(surfaces) {}
    // The marker watch goes before the windows that its callback reloads. After an early return
    // from run() both are still empty, and this does nothing.
    ~DesktopHost() {
        m_marker.reset();
        m_windows.clear();
    }
    // Windows and callbacks keep references to this object and its report, so it must stay at one
    // address; deleting the copies rules out moves too.
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Returns the process's exit status: 1 when the storage layout cannot be resolved or the
    // display is lost, otherwise 0. Blocks in the main loop while there are widgets to show.
    int run(const std::vector<StaticConfiguration>& configurations) {
        auto layout = foundation::storage_layout_from_environment(foundation::process_environment());
        if (!layout.ok()) {
            m_report.diagnostic(layout.error());
            return 1;
        }
        const auto widgetkit_dir = layout->widgetkit_dir();
        // A settings file that cannot be read does not end the host: `text` stays without a value,
        // and read_host_settings settles what to show.
        std::optional<std::string> text;
        if (auto read = files::read_file(host_settings_file(widgetkit_dir)); read.ok())
            text = std::move(*read);
        HostSettings settings = read_host_settings(text, configurations);
        for (const auto& line : settings.diagnostics) m_report.error_line(line);
        if (settings.widgets.empty()) {
            m_report.line([](json::Writer& w) { w.key("exit").integer(0); });
            return 0;
        }

        GdkDisplay* display = gdk_display_get_default();
        auto frames = initial_frames(display, settings.widgets);
        // Made before the windows, because scheme() answers light while there is no watch, and a
        // dark desktop would be given light content.
        m_scheme = std::make_unique<SchemeWatch>([this](ui::ColorScheme scheme) { set_scheme(scheme); });
        m_marker = std::make_unique<ReloadMarkerWatch>(
            foundation::MarkerFileWidgetCenter::marker_file(widgetkit_dir),
            [this] {
                m_report.line([](json::Writer& w) { w.key("reload").string("all"); });
                reload_all();
            },
            [this](const std::string& line) { m_report.diagnostic(line); });
        // frames[i] belongs to settings.widgets[i]; initial_frames keeps the two in the same
        // order.
        for (std::size_t i = 0; i < settings.widgets.size(); ++i)
            m_windows.push_back(
                std::make_unique<HostedWindow>(*this, m_report, settings.widgets[i], frames[i], m_surfaces));
        for (auto& w : m_windows) w->show();
        m_time = std::make_unique<TimeWatch>(m_time_options, [this](TimeWatch::Change change) {
            m_report.line([&](json::Writer& w) {
                w.key("reload").string("all");
                w.key("cause").string(change == TimeWatch::Change::zone ? "zone" : "clock");
            });
            reload_all();
        });

        // GLib delivers these from the main loop and not inside the signal handler itself, so the
        // callback may call GTK.
        g_unix_signal_add(SIGTERM, on_quit_signal, nullptr);
        g_unix_signal_add(SIGINT, on_quit_signal, nullptr);
        // A lost display ends the host through the same exit, with status 1.
        ui::gtk::on_x11_display_lost(display, [this] {
            // Set before quitting, since run() reads it once gtk_main() has returned to choose the
            // status.
            m_display_lost = true;
            gtk_main_quit();
        });
        gtk_main();
        // The time watch goes first, so no clock change can reload windows that are being
        // destroyed.
        m_time.reset();
        m_windows.clear();
        const int code = m_display_lost ? 1 : 0;
        m_report.line([code](json::Writer& w) { w.key("exit").integer(code); });
        return code;
    }

    // The session bus closed: the session is over, and the host with it.
    void end_with_session() {
        // m_display_lost is left alone, so run() returns 0 for this ending.
        m_report.diagnostic("the session bus closed; the host ends");
        gtk_main_quit();
    }

    ui::ColorScheme scheme() const override { return m_scheme ? m_scheme->scheme() : ui::ColorScheme::light; }
    ui::TextMeasurer& measurer() override { return m_measurer; }

    // A widget opens links of the program's own scheme only, with the
    // desktop's handler for that scheme, as the platform hands a widget's
    // link to its app; any other link is named on standard error (quoted,
    // so it stays one line) and not opened.
    void open(const std::string& url) override {
        // The comparison is exact: the same scheme in capitals, or with a single slash, is
        // refused.
        if (!url.starts_with(kAppScheme)) {
            m_report.diagnostic("not opened, not a plumeboard:// link: " + json::string_literal(url));
            return;
        }
        // Written before a handler is looked up, so this line records the request and not its
        // success; a failure follows as a diagnostic.
        m_report.line([&](json::Writer& w) { w.key("open").string(url); });
        // The caller owns the returned reference, so each path past the null check has to reach
        // the unref at the end.
        GAppInfo* handler = g_app_info_get_default_for_uri_scheme("plumeboard");
        if (!handler) {
            m_report.diagnostic("cannot open " + json::string_literal(url) +
                                ": no handler for plumeboard://");
            return;
        }
        // A one-element list on the stack: GList wants a non-const pointer, hence the cast, and
        // there is no node to free.
        GList uris{const_cast<char*>(url.c_str()), nullptr, nullptr};
        GError* error = nullptr;
        if (!g_app_info_launch_uris(handler, &uris, nullptr, &error)) {
            m_report.diagnostic("cannot open " + json::string_literal(url) + ": " +
                                (error ? error->message : "the handler did not start"));
            g_clear_error(&error);
        }
        g_object_unref(handler);
    }

private:
    // Stacked in the primary monitor's work area, clear of the desktop
    // program's calendar window at its default place; a position of the
    // settings that lies off every monitor's work area is moved into the
    // nearest one, with one line.
    std::vector<ui::Rect> initial_frames(GdkDisplay* display, const std::vector<HostedWidget>& widgets) {
        GdkMonitor* monitor = ui::gtk::primary_monitor(display);
        // Used when there is no primary monitor; `calendar` then stays empty and no room is kept
        // clear for it.
        GdkRectangle work{0, 0, 1280, 800};
        std::optional<ui::Rect> calendar;
        if (monitor) {
            gdk_monitor_get_workarea(monitor, &work);
            GdkRectangle whole{};
            gdk_monitor_get_geometry(monitor, &whole);
            // Worked out from the monitor's whole geometry, while the widgets are stacked in the
            // smaller work area without panels.
            calendar = calendar_window_default_frame(rect_of(whole));
        }
        auto frames = place_widgets(widgets, rect_of(work), kGap, calendar);
        std::vector<ui::Rect> areas;
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkRectangle r{0, 0, 0, 0};
            gdk_monitor_get_workarea(gdk_display_get_monitor(display, i), &r);
            areas.push_back(rect_of(r));
        }
        for (std::size_t i = 0; i < widgets.size(); ++i) {
            // Only positions from the settings are checked; the other widgets were stacked by
            // place_widgets from the work area above.
            if (!widgets[i].position) continue;
            const auto moved = moved_into_work_area(frames[i], areas);
            if (!moved) continue;
            // Reported before the frame is overwritten, as the line names both the old place and
            // the new.
            m_report.diagnostic(widgets[i].configuration->kind() + " at " + point_text(frames[i]) +
                                " lies off every monitor's work area; moved to " + point_text(*moved));
            frames[i] = *moved;
        }
        return frames;
    }
    static ui::Rect rect_of(const GdkRectangle& r) {
        return {static_cast<double>(r.x), static_cast<double>(r.y), static_cast<double>(r.width),
                static_cast<double>(r.height)};
    }
    static std::string point_text(ui::Rect r) {
        // Rounds for the message only, halves away from zero: 10.5 reads as 11 and -10.5 as -11.
        // The frame keeps its fraction.
        return "(" + std::to_string(std::lround(r.x)) + ", " + std::to_string(std::lround(r.y)) + ")";
    }

    void reload_all() {
        for (auto& w : m_windows) w->reload();
    }

    void set_scheme(ui::ColorScheme scheme) {
        m_report.line([&](json::Writer& w) { w.key("scheme").string(scheme_name(scheme)); });
        // The windows are not handed the new value; they read it through scheme() when they next
        // build their content.
        for (auto& w : m_windows) w->scheme_changed();
    }

    static gboolean on_quit_signal(gpointer) noexcept {
        gtk_main_quit();
        return G_SOURCE_REMOVE;
    }

    // Members are destroyed from last to first, so the report, the measurer and the scheme watch,
    // declared above m_windows, outlive the windows that use them.
    HostReport m_report;
    ui::PangoMeasurer m_measurer;
    std::unique_ptr<SchemeWatch> m_scheme;
    TimeWatchOptions m_time_options;
    DesktopSurfaces m_surfaces;
    std::unique_ptr<TimeWatch> m_time;
    bool m_display_lost = false;
    // Held by pointer because each window registers its own address with timers and handlers;
    // growth of the vector must not move it.
    std::vector<std::unique_ptr<HostedWindow>> m_windows;
    std::unique_ptr<ReloadMarkerWatch> m_marker;
};

}  // namespace

// Returns 2 for bad arguments, 1 when no display opens, and 0 when another host already holds the
// session name; otherwise the status is that of run().
int run_desktop_host(const std::vector<StaticConfiguration>& configurations,
                     const std::vector<std::string>& args, const std::string& session_name, std::ostream& out,
                     std::ostream& err) {
    // --now T starts the clock at T; --clock-file and --zone-link stand in
    // for the system's clock and zone link (see time_watch.hpp).
    TimeWatchOptions time;
    // Arguments are read as name and value pairs. With three of them, the pair at 0 is taken, then
    // i = 2 finds no value and the usage line ends the program.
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
            // strtod sets errno only on failure, so an old value must be cleared first. The whole
            // text has to be a finite number: "12x" stops short of the end, "1e999" overflows with
            // ERANGE, and "inf" parses without error but fails isfinite.
            errno = 0;
            char* end = nullptr;
            const double start = std::strtod(value.c_str(), &end);
            if (value.empty() || end != value.c_str() + value.size() || errno == ERANGE ||
                !std::isfinite(start)) {
                err << "plumeboard-widgets host: invalid time: " << value << "\n";
                return 2;
            }
            foundation::install_clock(std::make_shared<foundation::RunningClock>(start));
        }
    }
    // The widgets are painted with cairo into image surfaces; without this GDK
    // loads the GL stack to rank visuals, which more than doubles the host's
    // memory. A GDK_GL the user set still wins.
    g_setenv("GDK_GL", "disable", FALSE);
    // Declared before `host`, hence destroyed after it, so the name object outlasts the windows.
    SessionName name;
    std::string claim_error;
    // Settled before the display is opened, so a second host ends without showing anything. When
    // ownership cannot be determined, the host warns and carries on.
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
    // GTK settles on its display backend in gtk_init_check, so the surfaces are chosen ahead of
    // it.
    const DesktopSurfaces surfaces = choose_desktop_surfaces();
    // Unlike gtk_init, this returns false when no display opens, which leaves the message and
    // status to this function.
    if (!gtk_init_check(nullptr, nullptr)) {
        err << "plumeboard-widgets host: cannot open the display\n";
        return 1;
    }
    // Written by hand because the report belongs to `host`, which does not exist yet. The flush
    // lets a reader on a pipe see the line at once.
    out << "{\"surfaces\":\"" << surfaces_name(surfaces) << "\"}\n";
    out.flush();
    DesktopHost host(out, err, std::move(time), surfaces);
    name.on_closed([&host] { host.end_with_session(); });
    return host.run(configurations);
}

}  // namespace pb::widgetkit::gtk
