#include "desktop_driver.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <variant>

#include "app/driver_lines.hpp"
#include "core/async.hpp"
#include "core/diagnostics.hpp"
#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "core/main_queue.hpp"
#include "platform/appkit/headless/headless_layers.hpp"
#include "platform/appkit/headless/headless_screens.hpp"
#include "platform/appkit/headless/headless_windows.hpp"
#include "platform/shell/geometry.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "platform/ui/accessibility_tree.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/hosting_view.hpp"
#include "platform/ui/render.hpp"
#include "src/lib/startup.hpp"

namespace pb::app {
namespace {

using shell::headless::HeadlessApp;
using shell::headless::HeadlessBackend;

// At an exit, calls still running get this much real time to answer.
// Calls in flight at most before the next line is read: an input faster
// than the answers holds the driver to this many calls instead of to the
// whole input. A wait for room that sees no answer for kRoomQuiet (calls
// that wait on virtual time, which moves only at the end) reads on.
constexpr int kMaxInFlight = 1024;
constexpr auto kRoomQuiet = std::chrono::seconds(1);
constexpr auto kSettleLimit = std::chrono::seconds(5);
// Virtual time moves on only after real-time work has been quiet this long.
constexpr auto kSettleQuiet = std::chrono::milliseconds(50);
// At most this much virtual time passes while settling (covers the native
// requests' own time-outs).
constexpr double kSettleVirtualLimit = 130.0;

// The overlay's screens, windows and pointer on the headless backends.
struct NativeInput {
    appkit::headless::HeadlessScreens& screens;
    appkit::headless::HeadlessWindows& windows;
    appkit::headless::HeadlessReduceMotion& reduce_motion;
};

// The screen the driver starts with.
appkit::headless::ScriptedScreen start_screen() {
    appkit::headless::ScriptedScreen s;
    s.name = "Built-in Display";
    s.frame = {0, 0, 1440, 900};
    s.visible_frame = {0, 0, 1440, 875};
    s.backing_scale = 2;
    s.builtin = true;
    s.device_description = {{std::string(appkit::kScreenNumberKey), appkit::DeviceValue{std::uint32_t{1}}}};
    return s;
}

// The shell's displays for the overlay's screens: physical pixels, y down
// from the primary screen's top.
std::vector<shell::Monitor> monitors_for(const std::vector<appkit::headless::ScriptedScreen>& screens) {
    std::vector<shell::Monitor> out;
    if (screens.empty()) return out;
    const double top = screens.front().frame.max_y();
    for (const auto& s : screens) {
        shell::Monitor m;
        m.name = s.name;
        m.position = {shell::to_physical(s.frame.x, s.backing_scale),
                      shell::to_physical(top - s.frame.max_y(), s.backing_scale)};
        m.size = shell::to_physical(shell::LogicalSize{s.frame.width, s.frame.height}, s.backing_scale);
        m.scale_factor = s.backing_scale;
        out.push_back(std::move(m));
    }
    return out;
}

class Driver {
public:
    Driver(std::istream& in, HeadlessBackend& backend, system::HeadlessLocationService& location,
           NativeInput native)
        : m_in(in), m_backend(backend), m_location(location), m_native(native) {
        set_screens({start_screen()}, 0);
        move_pointer({720, 450});
    }

    // One input line; false at the end of input. Before an exit, and at the
    // end of input (which exits too), calls still running may answer.
    bool step(HeadlessApp& app) {
        std::string line;
        while (std::getline(m_in, line)) {
            if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
            handle(app, line);
            if (app.exit_requested()) settle();
            return true;
        }
        settle();
        return false;
    }

private:
    // Runs main-queue work until every call has answered and every task the
    // input started has finished, within a bounded real time; virtual time moves on when nothing else
    // happens, so native timers (the location request's own time-out) can fire.
    void settle() {
        ManualMainQueue& q = m_backend.queue();
        const auto start = std::chrono::steady_clock::now();
        auto last_progress = start;
        double advanced = 0;
        int running = m_in_flight->load();
        while (true) {
            const bool ran = q.run_pending() > 0;
            const int now_running = m_in_flight->load();
            if (now_running == 0 && !ran && async::Runtime::shared().tasks_in_hand() == 0) return;
            const auto now = std::chrono::steady_clock::now();
            if (ran || now_running < running) last_progress = now;
            running = now_running;
            if (now - start >= kSettleLimit) break;
            const auto due = q.next_timer_due();
            if (due && now - last_progress >= kSettleQuiet && advanced < kSettleVirtualLimit) {
                const double by = std::clamp(*due - q.uptime(), 0.0, kSettleVirtualLimit - advanced);
                q.advance(by);
                advanced += by;
                last_progress = now;
                continue;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        diag::report("headless", "calls still running at exit", std::to_string(m_in_flight->load()));
    }

    void wait_for_room() {
        ManualMainQueue& q = m_backend.queue();
        int running = m_in_flight->load();
        auto last_progress = std::chrono::steady_clock::now();
        while (running >= kMaxInFlight) {
            const bool ran = q.run_pending() > 0;
            const int now_running = m_in_flight->load();
            const auto now = std::chrono::steady_clock::now();
            if (ran || now_running < running) last_progress = now;
            running = now_running;
            if (now - last_progress >= kRoomQuiet) return;
            if (!ran) std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }

    void bad(const std::string& line, const std::string& why) {
        diag::report("headless", "bad input line", why + ": " + line);
    }

    void handle(HeadlessApp& app, const std::string& line) {
        auto decoded = driver::decode_line(line);
        if (!decoded.ok()) return bad(line, decoded.error());
        std::visit([&](auto& l) { play(app, l, line); }, *decoded);
    }

    void play(HeadlessApp& app, driver::CallLine& l, const std::string&) { call(app, std::move(l)); }
    void play(HeadlessApp& app, const driver::NavigateLine& l, const std::string&) {
        const bool allowed = app.navigate(l.webview, l.url);
        m_backend.record(allowed ? R"({"navigation":"allow"})" : R"({"navigation":"refuse"})");
    }
    void play(HeadlessApp& app, driver::OpenedUrlsLine& l, const std::string&) {
        app.run_event(shell::OpenedUrlsEvent{std::move(l.urls)});
    }
    void play(HeadlessApp& app, const driver::ReopenLine& l, const std::string&) {
        app.run_event(shell::ReopenEvent{l.visible});
    }
    void play(HeadlessApp& app, const driver::ExitLine&, const std::string&) { app.handle().exit(0); }
    void play(HeadlessApp&, const driver::UnknownRunLine& l, const std::string&) {
        diag::report("headless", "bad input line", "unknown run event: " + l.name);
    }
    void play(HeadlessApp& app, const driver::MenuLine& l, const std::string&) { app.menu_event(l.id); }
    void play(HeadlessApp& app, const driver::TrayLine& l, const std::string& line) {
        if (!app.tray_menu_event(l.id)) bad(line, "no tray icon");
    }
    void play(HeadlessApp& app, const driver::TrayIconLine& l, const std::string& line) {
        if (!app.tray_icon_event(l.event)) bad(line, "no tray icon");
    }
    void play(HeadlessApp& app, const driver::DialogLine& l, const std::string& line) {
        if (!app.answer_dialog(l.reply)) bad(line, "no dialog is open");
    }
    void play(HeadlessApp& app, const driver::WaitLine& l, const std::string&) { app.wait(l.seconds); }
    void play(HeadlessApp& app, const driver::PageLoadLine& l, const std::string&) {
        app.page_load(l.webview, l.url, l.phase);
    }
    void play(HeadlessApp& app, const driver::WebContentTerminatedLine& l, const std::string&) {
        app.web_content_terminated(l.webview);
    }
    void play(HeadlessApp& app, const driver::CloseLine& l, const std::string&) {
        app.request_close(l.window);
    }
    void play(HeadlessApp& app, const driver::MoveLine& l, const std::string&) {
        app.move_window(l.window, l.position);
    }
    void play(HeadlessApp&, driver::MonitorsLine& l, const std::string&) {
        m_backend.set_monitors(std::move(l.monitors));
    }
    void play(HeadlessApp&, const driver::CursorLine& l, const std::string&) {
        m_backend.set_cursor(l.cursor);
    }
    void play(HeadlessApp&, const driver::LocationLine& l, const std::string&) {
        system::LocationScript script = m_location.script();
        if (l.fix) {
            script.outcome = system::LocationScript::Outcome::Locations;
            script.locations = {*l.fix};
        } else {
            script.outcome = system::LocationScript::Outcome::Never;
        }
        m_location.set_script(std::move(script));
    }
    void play(HeadlessApp&, driver::ScreensLine& l, const std::string&) {
        set_screens(std::move(l.screens), l.main);
    }
    void play(HeadlessApp&, const driver::PointerLine& l, const std::string&) { move_pointer(l.at); }
    void play(HeadlessApp&, const driver::PressLine& l, const std::string&) {
        if (l.press) {
            move_pointer(l.at);
            m_native.windows.press(l.at, l.button, l.modifier_flags);
        }
        if (l.release) {
            move_pointer(l.at);
            m_native.windows.release(l.at);
        }
    }
    void play(HeadlessApp&, const driver::EscapeKeyLine& l, const std::string& line) {
        if (!l.panel || !m_native.windows.escape(*l.panel)) bad(line, "no such panel");
    }
    void play(HeadlessApp&, const driver::ContextMenuLine& l, const std::string& line) {
        if (l.answer == driver::ContextMenuLine::Answer::Choose) {
            if (!m_native.windows.choose_menu_item(l.title))
                bad(line, "no open context menu with that enabled item");
        } else if (!m_native.windows.close_menu()) {
            bad(line, "no open context menu");
        }
    }
    void play(HeadlessApp&, const driver::ReduceMotionLine& l, const std::string&) {
        m_native.reduce_motion.set(l.on);
    }
    void play(HeadlessApp&, const driver::DrawLine& l, const std::string& line) { draw(l, line); }
    void play(HeadlessApp&, const driver::InspectPanelsLine&, const std::string&) { inspect_panels(); }
    void play(HeadlessApp&, const driver::FailLine& l, const std::string&) { m_backend.fail(l.op); }
    void play(HeadlessApp&, const driver::HealLine& l, const std::string&) { m_backend.heal(l.op); }

    void move_pointer(appkit::Point to) {
        m_native.windows.move_pointer(to);
        const auto screens = m_native.screens.screens();
        const double top = screens.empty() ? 0 : screens.front()->frame().max_y();
        // Each display is placed with its own scale (monitors_for), so the
        // point is converted with the scale of the screen it lies on.
        double scale = screens.empty() ? 1 : screens.front()->backing_scale_factor();
        for (const auto& s : screens) {
            if (s->frame().contains(to)) {
                scale = s->backing_scale_factor();
                break;
            }
        }
        m_backend.set_cursor(shell::CursorPosition{to.x * scale, (top - to.y) * scale});
    }

    void set_screens(std::vector<appkit::headless::ScriptedScreen> screens, std::optional<std::size_t> main) {
        m_backend.set_monitors(monitors_for(screens));
        m_native.screens.set_main_screen(main);
        m_native.screens.set_screens(std::move(screens));
    }

    // {"draw":2,"out":"summary.png","dump":"summary.json","scheme":"dark",
    //  "accessibility":"summary.txt"}: the window's view tree laid out at its
    // size, painted at 2x; the dumps of the laid-out tree and of its
    // accessibility tree.
    void draw(const driver::DrawLine& l, const std::string& line) {
        const appkit::WindowRef window = l.panel ? m_native.windows.window(*l.panel) : nullptr;
        const auto* hosting =
            window ? dynamic_cast<const ui::HostingView*>(window->content_view().get()) : nullptr;
        if (hosting == nullptr) return bad(line, "no view tree in that panel");
        if (!l.out || l.out->empty()) return bad(line, "draw needs out");
        ui::Environment env;
        if (l.scheme == "dark")
            env.color_scheme = ui::ColorScheme::dark;
        else if (l.scheme != "light")
            return bad(line, "unknown scheme");
        const appkit::Rect frame = window->frame();
        auto drawn =
            ui::render_to_png(hosting->root(), {frame.width, frame.height}, env, *l.out, ui::PaintOptions{});
        if (!drawn.ok()) return bad(line, drawn.error());
        if (l.dump) {
            const Status written = files::replace_atomically(*l.dump, ui::dump_json(drawn->root));
            if (!written.ok()) bad(line, written.error());
        }
        if (l.accessibility) {
            const Status written =
                files::replace_atomically(*l.accessibility, ui::dump(ui::accessibility_tree(*drawn)));
            if (!written.ok()) bad(line, written.error());
        }
    }

    void inspect_panels() {
        json::Writer w;
        w.begin_object().key("panels").begin_array();
        for (const auto& win : m_native.windows.windows()) {
            const appkit::Rect f = win->frame();
            w.begin_object().key("panel").integer(win->number()).key("title").string(win->style().title);
            w.key("x").number(f.x).key("y").number(f.y).key("width").number(f.width).key("height").number(
                f.height);
            w.key("alpha").number(win->alpha()).key("visible").boolean(win->is_visible());
            w.key("key").boolean(win->is_key()).end_object();
        }
        w.end_array().end_object();
        m_backend.record(std::move(w).take());
    }

    void call(HeadlessApp& app, driver::CallLine l) {
        HeadlessApp::Call call;
        call.command = std::move(l.command);
        call.body = std::move(l.body);
        call.window = std::move(l.window);
        call.webview = std::move(l.webview);
        call.url = std::move(l.url);
        const std::string id = std::move(l.id_json);
        HeadlessBackend& backend = m_backend;
        wait_for_room();
        m_in_flight->fetch_add(1);
        // The answer may come from another thread after the driver is gone.
        app.invoke(std::move(call), [&backend, id, in_flight = m_in_flight](shell::InvokeOutcome outcome) {
            std::string out = "{\"id\":" + id;
            out +=
                outcome.ok ? ",\"ok\":" + outcome.value : ",\"err\":" + json::string_literal(outcome.value);
            out += "}";
            backend.record(std::move(out));
            in_flight->fetch_sub(1);
        });
    }

    std::istream& m_in;
    HeadlessBackend& m_backend;
    system::HeadlessLocationService& m_location;
    NativeInput m_native;
    std::shared_ptr<std::atomic<int>> m_in_flight = std::make_shared<std::atomic<int>>(0);
};

}  // namespace

int run_headless_driver(std::istream& in, std::ostream& out) {
    // Detached tasks (asynchronous commands, the updater) may still answer
    // while the process ends, so what they reach is never destroyed.
    static auto* queue = new ManualMainQueue();
    install_main_queue(*queue);
    static auto* backend = new HeadlessBackend(*queue);
    // The output has one writer, the sink below: every line whole, under one
    // lock, flushed once. An input stream tied to the output would flush it
    // from the main thread at every read, outside that lock.
    in.tie(nullptr);
    static auto* out_mutex = new std::mutex();
    static bool closed;
    closed = false;
    backend->set_sink([&out](const std::string& line) {
        std::lock_guard lock(*out_mutex);
        // The exit line is the last: an answer that comes later is dropped.
        if (closed) return;
        out << line << '\n';
        out.flush();
        if (line.rfind("{\"exit\":", 0) == 0) closed = true;
    });
    // The sink is the record: nothing is kept for the length of the run.
    backend->keep_records(false);

    // The system's notification centre and location services, headless.
    static auto* notifications = new system::HeadlessNotificationCenter();
    static auto* location = new system::HeadlessLocationService();
    system::install(*notifications, *location);
    notifications->keep_records(false);
    notifications->on_post([](const system::NotificationRequest& r) {
        json::Writer w;
        w.begin_object().key("notification").begin_object().key("id").string(r.identifier);
        w.key("title").string(r.title).key("body").string(r.body).end_object().end_object();
        backend->record(std::move(w).take());
    });

    // The launch's update pass runs against a stand-in that answers "no
    // update": a headless run never contacts the release endpoint.
    static auto* updater = new std::shared_ptr<shell::headless::HeadlessUpdaterService>(
        std::make_shared<shell::headless::HeadlessUpdaterService>());
    StartupEnvironment env;
    env.steps = default_setup_steps(*updater);

    // The overlay's screens and windows; its operations are output lines.
    static auto* screens = new appkit::headless::HeadlessScreens();
    static auto* windows = new appkit::headless::HeadlessWindows(*queue);
    appkit::install_screen_system(*screens);
    appkit::install_window_system(*windows);
    windows->set_sink([](const std::string& line) { backend->record(line); });
    static auto* layers = new appkit::headless::HeadlessLayers();
    static auto* reduce_motion = new appkit::headless::HeadlessReduceMotion();
    appkit::install_layer_system(*layers);
    appkit::install_reduce_motion_setting(*reduce_motion);
    layers->set_sink([](const std::string& line) { backend->record(line); });

    Driver driver(in, *backend, *location, NativeInput{*screens, *windows, *reduce_motion});
    backend->set_driver([&driver](HeadlessApp& app) { return driver.step(app); });
    const int code = run(*backend, env);
    // Nothing more is written once the exit line is out.
    notifications->on_post({});
    windows->set_sink({});
    layers->set_sink({});
    backend->set_sink({});
    backend->set_driver({});
    return code;
}

}  // namespace pb::app
