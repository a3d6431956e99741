#include "desktop_driver.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/async.hpp"
#include "core/diagnostics.hpp"
#include "core/files.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "core/main_queue.hpp"
#include "platform/appkit/headless/headless_layers.hpp"
#include "platform/appkit/headless/headless_screens.hpp"
#include "platform/appkit/headless/headless_windows.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/headless/headless_updater.hpp"
#include "platform/system/headless/headless_location_service.hpp"
#include "platform/system/headless/headless_notification_center.hpp"
#include "platform/system/system_services.hpp"
#include "platform/ui/dump.hpp"
#include "platform/ui/hosting_view.hpp"
#include "platform/ui/render.hpp"
#include "src/lib/startup.hpp"

namespace pb::app {
namespace {

using shell::headless::HeadlessApp;
using shell::headless::HeadlessBackend;

// At an exit, calls still running get this much real time to answer.
constexpr auto kSettleLimit = std::chrono::seconds(5);
// Virtual time moves on only after real-time work has been quiet this long.
constexpr auto kSettleQuiet = std::chrono::milliseconds(50);
// At most this much virtual time passes while settling (covers the native
// requests' own time-outs).
constexpr double kSettleVirtualLimit = 130.0;

std::optional<std::string> str(const json::Element& obj, const char* key) {
    auto v = obj[key];
    if (v.error() || !v.value_unsafe().is_string()) return std::nullopt;
    return std::string(std::string_view(v.value_unsafe().get_string().value_unsafe()));
}

std::optional<json::Element> member(const json::Element& obj, const char* key) {
    auto v = obj[key];
    if (v.error()) return std::nullopt;
    return v.value_unsafe();
}

std::optional<double> num(const json::Element& obj, const char* key) {
    auto v = member(obj, key);
    if (!v) return std::nullopt;
    if (v->is_double()) return v->get_double().value_unsafe();
    if (v->is_int64()) return static_cast<double>(v->get_int64().value_unsafe());
    if (v->is_uint64()) return static_cast<double>(v->get_uint64().value_unsafe());
    return std::nullopt;
}

std::int32_t int32_of(const json::Element& obj, const char* key) {
    auto v = num(obj, key);
    if (!v || !(*v == *v)) return 0;
    if (*v < -2147483648.0) return INT32_MIN;
    if (*v > 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(*v);
}

std::uint32_t uint32_of(const json::Element& obj, const char* key) {
    auto v = num(obj, key);
    if (!v || !(*v > 0)) return 0;
    if (*v > 4294967295.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(*v);
}

std::optional<appkit::Point> point_of(const json::Element& v) {
    if (!v.is_object()) return std::nullopt;
    auto x = num(v, "x");
    auto y = num(v, "y");
    if (!x || !y) return std::nullopt;
    return appkit::Point{*x, *y};
}

std::optional<appkit::Rect> rect_of(const json::Element& v) {
    if (!v.is_object()) return std::nullopt;
    auto x = num(v, "x");
    auto y = num(v, "y");
    auto w = num(v, "width");
    auto h = num(v, "height");
    if (!x || !y || !w || !h) return std::nullopt;
    return appkit::Rect{*x, *y, *w, *h};
}

std::optional<appkit::MouseButton> button_of(const std::string& name) {
    if (name == "left") return appkit::MouseButton::left;
    if (name == "right") return appkit::MouseButton::right;
    if (name == "middle") return appkit::MouseButton::other;
    return std::nullopt;
}

std::int32_t saturated_int32(double v) {
    if (!(v == v)) return 0;
    if (v < -2147483648.0) return INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return static_cast<std::int32_t>(v);
}

std::uint32_t saturated_uint32(double v) {
    if (!(v > 0)) return 0;
    if (v > 4294967295.0) return UINT32_MAX;
    return static_cast<std::uint32_t>(v);
}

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
        m.position = {saturated_int32(s.frame.x * s.backing_scale),
                      saturated_int32((top - s.frame.max_y()) * s.backing_scale)};
        m.size = {saturated_uint32(s.frame.width * s.backing_scale),
                  saturated_uint32(s.frame.height * s.backing_scale)};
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

    void bad(const std::string& line, const std::string& why) {
        diag::report("headless", "bad input line", why + ": " + line);
    }

    void handle(HeadlessApp& app, const std::string& line) {
        auto doc = json::Document::parse(line);
        if (!doc.ok()) return bad(line, doc.error());
        const json::Element o = doc->root();
        if (!o.is_object()) return bad(line, "not an object");

        if (auto call = str(o, "call")) return handle_call(app, o, *call);
        if (auto url = str(o, "navigate")) {
            const bool allowed = app.navigate(str(o, "webview").value_or("main"), *url);
            return m_backend.record(allowed ? R"({"navigation":"allow"})" : R"({"navigation":"refuse"})");
        }
        if (auto run = str(o, "run")) return handle_run(app, o, *run);
        if (auto id = str(o, "menu")) return app.menu_event(*id);
        if (auto id = str(o, "tray")) {
            if (!app.tray_menu_event(*id)) bad(line, "no tray icon");
            return;
        }
        if (auto button = str(o, "tray-icon")) return handle_tray_icon(app, o, *button, line);
        if (auto reply = str(o, "dialog")) {
            using shell::headless::DialogReply;
            DialogReply r;
            if (*reply == "accept")
                r = DialogReply::Accept;
            else if (*reply == "decline")
                r = DialogReply::Decline;
            else if (*reply == "close")
                r = DialogReply::Close;
            else
                return bad(line, "unknown dialog answer");
            if (!app.answer_dialog(r)) bad(line, "no dialog is open");
            return;
        }
        if (auto seconds = num(o, "wait")) return app.wait(*seconds);
        if (auto phase = str(o, "page-load")) {
            // A misspelt phase must not pass for a commit, which clears the overlay.
            shell::PageLoadPhase p;
            if (*phase == "started")
                p = shell::PageLoadPhase::Started;
            else if (*phase == "finished")
                p = shell::PageLoadPhase::Finished;
            else
                return bad(line, "unknown page-load phase");
            return app.page_load(str(o, "webview").value_or("main"), str(o, "url").value_or(""), p);
        }
        if (auto label = str(o, "web-content-terminated")) return app.web_content_terminated(*label);
        if (auto label = str(o, "close")) return app.request_close(*label);
        if (auto label = str(o, "move")) return app.move_window(*label, {int32_of(o, "x"), int32_of(o, "y")});
        if (auto monitors = member(o, "monitors"); monitors && monitors->is_array()) {
            std::vector<shell::Monitor> list;
            const json::Array arr = monitors->get_array().value_unsafe();
            for (auto m : arr) {
                if (!m.is_object()) continue;
                shell::Monitor mon;
                mon.name = str(m, "name").value_or("");
                mon.position = {int32_of(m, "x"), int32_of(m, "y")};
                mon.size = {uint32_of(m, "width"), uint32_of(m, "height")};
                mon.scale_factor = num(m, "scale").value_or(1.0);
                list.push_back(std::move(mon));
            }
            return m_backend.set_monitors(std::move(list));
        }
        if (auto cursor = member(o, "cursor")) {
            if (cursor->is_null()) return m_backend.set_cursor(std::nullopt);
            return m_backend.set_cursor(
                shell::CursorPosition{num(*cursor, "x").value_or(0), num(*cursor, "y").value_or(0)});
        }
        if (auto loc = member(o, "location")) return handle_location(line, *loc);
        if (auto list = member(o, "screens")) return handle_screens(o, *list, line);
        if (auto p = member(o, "pointer")) {
            auto at = point_of(*p);
            if (!at) return bad(line, "pointer needs x and y");
            return move_pointer(*at);
        }
        if (auto p = member(o, "press")) return handle_press(o, *p, line, true, false);
        if (auto p = member(o, "click")) return handle_press(o, *p, line, true, true);
        if (auto p = member(o, "release")) return handle_press(o, *p, line, false, true);
        if (auto key = str(o, "key")) {
            if (*key != "escape") return bad(line, "unknown key");
            const auto panel = num(o, "panel");
            if (!panel || !m_native.windows.escape(static_cast<int>(*panel))) bad(line, "no such panel");
            return;
        }
        if (auto menu = str(o, "context-menu")) {
            if (*menu == "choose") {
                if (!m_native.windows.choose_menu_item(str(o, "title").value_or("")))
                    bad(line, "no open context menu with that enabled item");
                return;
            }
            if (*menu == "close") {
                if (!m_native.windows.close_menu()) bad(line, "no open context menu");
                return;
            }
            return bad(line, "unknown context-menu answer");
        }
        if (auto on = member(o, "reduce-motion")) {
            if (!on->is_bool()) return bad(line, "reduce-motion needs true or false");
            return m_native.reduce_motion.set(on->get_bool().value_unsafe());
        }
        if (auto panel = num(o, "draw")) return handle_draw(o, *panel, line);
        if (auto what = str(o, "inspect")) {
            if (*what != "panels") return bad(line, "unknown inspect target");
            return inspect_panels();
        }
        if (auto op = str(o, "fail")) return m_backend.fail(*op);
        if (auto op = str(o, "heal")) return m_backend.heal(*op);
        bad(line, "unknown line");
    }

    void move_pointer(appkit::Point to) {
        m_native.windows.move_pointer(to);
        const auto screens = m_native.screens.screens();
        const double top = screens.empty() ? 0 : screens.front()->frame().max_y();
        const double scale = screens.empty() ? 1 : screens.front()->backing_scale_factor();
        m_backend.set_cursor(shell::CursorPosition{to.x * scale, (top - to.y) * scale});
    }

    void set_screens(std::vector<appkit::headless::ScriptedScreen> screens, std::optional<std::size_t> main) {
        m_backend.set_monitors(monitors_for(screens));
        m_native.screens.set_main_screen(main);
        m_native.screens.set_screens(std::move(screens));
    }

    // {"screens":[{"name":…,"x":…,"y":…,"width":…,"height":…,"visible":{…},
    // "scale":2,"builtin":true,"safe-top":0,"aux-left":{…},"aux-right":null}],"main":0}
    void handle_screens(const json::Element& o, const json::Element& list, const std::string& line) {
        if (!list.is_array()) return bad(line, "screens needs a list");
        std::vector<appkit::headless::ScriptedScreen> screens;
        std::uint32_t display = 1;
        const json::Array arr = list.get_array().value_unsafe();
        for (auto e : arr) {
            auto frame = rect_of(e);
            if (!frame) return bad(line, "a screen needs x, y, width and height");
            appkit::headless::ScriptedScreen s;
            s.frame = *frame;
            s.visible_frame = *frame;
            if (auto v = member(e, "visible"); v && !v->is_null()) {
                auto visible = rect_of(*v);
                if (!visible) return bad(line, "visible needs x, y, width and height");
                s.visible_frame = *visible;
            }
            s.backing_scale = num(e, "scale").value_or(1.0);
            s.name = str(e, "name").value_or("");
            if (auto b = member(e, "builtin"); b && b->is_bool()) s.builtin = b->get_bool().value_unsafe();
            s.safe_area.top = num(e, "safe-top").value_or(0.0);
            for (const auto& [key, slot] : {std::pair{"aux-left", &s.auxiliary_top_left},
                                            std::pair{"aux-right", &s.auxiliary_top_right}}) {
                auto v = member(e, key);
                if (!v || v->is_null()) continue;
                auto area = rect_of(*v);
                if (!area) return bad(line, std::string(key) + " needs x, y, width and height");
                *slot = *area;
            }
            s.device_description = {{std::string(appkit::kScreenNumberKey), appkit::DeviceValue{display++}}};
            screens.push_back(std::move(s));
        }
        std::optional<std::size_t> main;
        if (auto m = num(o, "main"); m && *m >= 0) main = static_cast<std::size_t>(*m);
        set_screens(std::move(screens), main);
    }

    // Press, click and release; the pointer moves there first.
    void handle_press(const json::Element& o, const json::Element& at, const std::string& line, bool press,
                      bool release) {
        auto p = point_of(at);
        if (!p) return bad(line, "a pointer position needs x and y");
        if (press) {
            auto button = button_of(str(o, "button").value_or("left"));
            if (!button) return bad(line, "unknown mouse button");
            std::uint64_t flags = 0;
            if (auto c = member(o, "control"); c && c->is_bool() && c->get_bool().value_unsafe())
                flags |= appkit::kModifierFlagControl;
            move_pointer(*p);
            m_native.windows.press(*p, *button, flags);
        }
        if (release) {
            move_pointer(*p);
            m_native.windows.release(*p);
        }
    }

    // {"draw":2,"out":"summary.png","dump":"summary.json","scheme":"dark"}:
    // the window's view tree laid out at its size, painted at 2x.
    void handle_draw(const json::Element& o, double panel, const std::string& line) {
        const appkit::WindowRef window = m_native.windows.window(static_cast<int>(panel));
        const auto* hosting =
            window ? dynamic_cast<const ui::HostingView*>(window->content_view().get()) : nullptr;
        if (hosting == nullptr) return bad(line, "no view tree in that panel");
        const auto out = str(o, "out");
        if (!out || out->empty()) return bad(line, "draw needs out");
        ui::Environment env;
        const std::string scheme = str(o, "scheme").value_or("light");
        if (scheme == "dark")
            env.color_scheme = ui::ColorScheme::dark;
        else if (scheme != "light")
            return bad(line, "unknown scheme");
        const appkit::Rect frame = window->frame();
        auto drawn =
            ui::render_to_png(hosting->root(), {frame.width, frame.height}, env, *out, ui::PaintOptions{});
        if (!drawn.ok()) return bad(line, drawn.error());
        if (const auto dump = str(o, "dump")) {
            const Status written = files::replace_atomically(*dump, ui::dump_json(drawn->root));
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

    void handle_call(HeadlessApp& app, const json::Element& o, const std::string& command) {
        HeadlessApp::Call call;
        call.command = command;
        call.window = str(o, "window").value_or("main");
        call.webview = str(o, "webview").value_or(call.window);
        call.url = str(o, "url").value_or("");
        if (auto bytes = member(o, "bytes"); bytes && bytes->is_bool() && bytes->get_bool().value_unsafe())
            call.body = shell::RawBytes{};
        else if (auto args = member(o, "args"))
            call.body = shell::JsonArgs{json::write_compact(*args)};
        const std::string id = member(o, "id") ? json::write_compact(*member(o, "id")) : std::string("null");
        HeadlessBackend& backend = m_backend;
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

    // {"location":{"lat":…,"lon":…}}: the fix that location requests get;
    // {"location":null}: requests get no answer from the location services.
    void handle_location(const std::string& line, const json::Element& value) {
        system::LocationScript script = m_location.script();
        if (value.is_null()) {
            script.outcome = system::LocationScript::Outcome::Never;
        } else {
            auto lat = value.is_object() ? num(value, "lat") : std::nullopt;
            auto lon = value.is_object() ? num(value, "lon") : std::nullopt;
            if (!lat || !lon) return bad(line, "location needs lat and lon");
            script.outcome = system::LocationScript::Outcome::Locations;
            script.locations = {system::Coordinate{*lat, *lon}};
        }
        m_location.set_script(std::move(script));
    }

    void handle_run(HeadlessApp& app, const json::Element& o, const std::string& run) {
        if (run == "opened-urls") {
            shell::OpenedUrlsEvent e;
            if (auto urls = member(o, "urls"); urls && urls->is_array()) {
                const json::Array arr = urls->get_array().value_unsafe();
                for (auto u : arr) {
                    if (!u.is_string()) continue;
                    // The platform delivers only URLs it could parse, serialised.
                    auto parsed = shell::parse_url(std::string_view(u.get_string().value_unsafe()));
                    if (parsed.ok()) e.urls.push_back(parsed->serialized);
                }
            }
            return app.run_event(e);
        }
        if (run == "reopen") {
            bool visible = false;
            if (auto v = member(o, "visible"); v && v->is_bool()) visible = v->get_bool().value_unsafe();
            return app.run_event(shell::ReopenEvent{visible});
        }
        if (run == "exit") return app.handle().exit(0);
        diag::report("headless", "bad input line", "unknown run event: " + run);
    }

    void handle_tray_icon(HeadlessApp& app, const json::Element& o, const std::string& button,
                          const std::string& line) {
        shell::TrayIconEvent e;
        const std::string kind = str(o, "kind").value_or("click");
        if (kind == "click")
            e.kind = shell::TrayIconEventKind::Click;
        else if (kind == "double-click")
            e.kind = shell::TrayIconEventKind::DoubleClick;
        else if (kind == "enter")
            e.kind = shell::TrayIconEventKind::Enter;
        else if (kind == "move")
            e.kind = shell::TrayIconEventKind::Move;
        else if (kind == "leave")
            e.kind = shell::TrayIconEventKind::Leave;
        else
            return bad(line, "unknown tray icon event kind");
        if (button == "left")
            e.button = shell::MouseButton::Left;
        else if (button == "right")
            e.button = shell::MouseButton::Right;
        else if (button == "middle")
            e.button = shell::MouseButton::Middle;
        else
            return bad(line, "unknown mouse button");
        const std::string state = str(o, "state").value_or("down");
        if (state == "down")
            e.button_state = shell::MouseButtonState::Down;
        else if (state == "up")
            e.button_state = shell::MouseButtonState::Up;
        else
            return bad(line, "unknown mouse button state");
        if (!app.tray_icon_event(e)) bad(line, "no tray icon");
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

    // The system's notification centre and location services, headless.
    static auto* notifications = new system::HeadlessNotificationCenter();
    static auto* location = new system::HeadlessLocationService();
    system::install(*notifications, *location);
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
