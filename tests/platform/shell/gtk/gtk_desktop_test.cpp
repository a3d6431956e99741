// The program on the GTK backend, through the real webview on the embedded
// demo page: page calls over the real bridge, the access check for a
// sub-frame, the navigation guard with the opener replaced, zoom, and a
// second launch handing its deep link (or a reopen) to this instance.

#include <gdk/gdk.h>
#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/json/writer.hpp"
#include "core/main_queue.hpp"
#include "gtk_desktop.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"
#include "support/child_process.hpp"
#include "support/demo_page_run.hpp"
#include "support/fake_dbus/fake_dbus.hpp"
#include "support/files.hpp"
#include "support/gtk_run.hpp"
#include "support/temp_dir.hpp"
#include "support/wait.hpp"
#include "support/web_processes.hpp"

namespace pb::app {
namespace {

using shell::gtk::GtkApp;
using shell::gtk::GtkWebviewWindow;

// Seconds a step may wait for the page.

// Runs the program on the demo page, then the steps once the page reports
// ready; the run ends after the last step.
class GtkDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        if (m_watcher_at_start) {
            ASSERT_TRUE(m_watcher.start()) << m_watcher.error();
        }
        m_notifications = std::make_unique<testing::FakeNotificationServer>();
        ASSERT_TRUE(m_notifications->start()) << m_notifications->error();
        m_home = m_root / "home";
        m_tmp = m_root / "tmp";
        std::filesystem::create_directories(m_home);
        std::filesystem::create_directories(m_tmp);
        ::setenv("PB_HOME", m_home.c_str(), 1);
        // What the run leaves in the temporary folder (the tray's images) is seen here.
        ::setenv("TMPDIR", m_tmp.c_str(), 1);
    }
    void TearDown() override { testing::remove_home_after_web_processes(m_root); }

    // The tray's folders in the temporary folder.
    std::vector<std::string> tray_folders() const {
        std::vector<std::string> out;
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator(m_tmp, ec))
            if (e.path().filename().string().rfind("pb-tray-", 0) == 0) out.push_back(e.path().filename());
        return out;
    }

    // The step runner: each step gets `next` to call when it is done.
    using Step = testing::GtkRun<GtkApp>::Step;

    int run(std::vector<Step> steps) {
        GtkDesktopOptions o;
        o.location_on_session_bus = true;
        o.observe_run_event = [this](const shell::RunEvent& e) {
            if (const auto* exit = std::get_if<shell::ExitEvent>(&e)) m_exit_codes.push_back(exit->code);
            if (const auto* urls = std::get_if<shell::OpenedUrlsEvent>(&e))
                m_links.insert(m_links.end(), urls->urls.begin(), urls->urls.end());
        };
        o.launcher = [this](const std::string& uri) -> Status {
            std::lock_guard lock(m_mutex);
            m_opened.push_back(uri);
            return {};
        };
        return testing::run_on_demo_page(std::move(o), std::move(steps), m_app);
    }

    // Runs `body` in the page and hands its JSON result on.
    static void page(GtkApp& app, const std::string& body, std::function<void(std::string)> then) {
        auto main = app.webview_window("main");
        ASSERT_TRUE(main);
        main->call_async(body, [then](Result<std::string> r) {
            EXPECT_TRUE(r.ok()) << r.error();
            then(r.ok() ? *r : std::string("<failed>"));
        });
    }

    // Polls `done` until it holds; a failure after the step deadline.
    static void wait_for(const std::string& what, std::function<bool()> done, std::function<void()> then) {
        testing::gtk_poll(what, std::move(done), std::move(then));
    }

    // Turns the page in "main" into a blob: page (which the navigation guard
    // allows and the access table grants nothing) and waits until it is there.
    static void go_to_blob_page(GtkApp& app, std::function<void()> next) {
        auto main = app.webview_window("main");
        ASSERT_TRUE(main);
        page(app,
             "const html = '<!doctype html><title>blob</title><p>blob page</p>';\n"
             "location.href = URL.createObjectURL(new Blob([html], {type: 'text/html'}));\n"
             "return true;",
             [](std::string) {});
        wait_for(
            "the blob page", [main] { return main->url().value_or("").rfind("blob:", 0) == 0; }, next);
    }

    // Back on the demo page, once it is ready again.
    static void back_to_demo_page(GtkApp& app, std::function<void()> next) {
        page(app, "location.href = 'pbapp://localhost/index.html'; return true;", [](std::string) {});
        wait_for(
            "the demo page again",
            [&app] { return app.webview_window("main")->url().value_or("").rfind("pbapp:", 0) == 0; },
            [&app, next] {
                page(app,
                     "for (let i = 0; i < 500 && document.documentElement.dataset.state !== 'ready'; ++i)\n"
                     "  await new Promise(r => setTimeout(r, 20));\n"
                     "return true;",
                     [next](std::string) { next(); });
            });
    }

    // Starts openbox and waits until it has framed the main window.
    static void start_openbox(GtkApp& app, std::unique_ptr<testing::Child>& wm, std::function<void()> next) {
        wm = std::make_unique<testing::Child>(testing::Command{"openbox", {"--sm-disable"}});
        ASSERT_TRUE(wm->started()) << wm->error();
        wait_for(
            "the framed window",
            [&app] {
                GdkWindow* gdk = gtk_widget_get_window(app.webview_window("main")->gtk_widget());
                GdkRectangle frame{};
                gdk_window_get_frame_extents(gdk, &frame);
                return frame.height > gdk_window_get_height(gdk);
            },
            next);
    }

    std::vector<std::string> opened() {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

    bool m_watcher_at_start = true;  // whether a tray host is there when the program starts
    testing::FakeStatusNotifierWatcher m_watcher;
    std::unique_ptr<testing::FakeNotificationServer> m_notifications;
    std::unique_ptr<testing::FakeGeoClue> m_geoclue;
    testing::TempDir m_temp{"pb-gtk-desktop"};
    std::filesystem::path m_root = m_temp.path(), m_home, m_tmp;
    std::vector<int> m_exit_codes;     // the Exit events the program's handler got
    std::vector<std::string> m_links;  // the URLs of its opened-URL events
    GtkApp* m_app = nullptr;
    std::mutex m_mutex;
    std::vector<std::string> m_opened;
};

// The headless driver's answer lines for calls 1 to n, the calls given in
// that order to one run on the same PB_HOME ("" for a call not answered).
std::vector<std::string> headless_answers(const std::vector<std::string>& calls) {
    std::string input;
    for (std::size_t i = 0; i < calls.size(); ++i)
        input += "{\"id\":" + std::to_string(i + 1) + "," + calls[i] + "}\n";
    const auto run =
        testing::run_child({PB_DESKTOP_EXE, {"--headless"}}, input + R"({"tray":"tray_quit"})" + "\n");
    EXPECT_TRUE(run.exit.ok()) << "the headless run: " << run.exit.describe() << " " << run.err;
    std::vector<std::string> answers(calls.size());
    for (const auto& line : run.lines)
        for (std::size_t i = 0; i < calls.size(); ++i)
            if (line.rfind("{\"id\":" + std::to_string(i + 1) + ",", 0) == 0) answers[i] = line;
    return answers;
}

struct CallCase {
    const char* command;
    const char* args;
};

// Each page call answers through the real bridge exactly as the headless
// driver answers the same call (compared as JSON values).
TEST_F(GtkDesktop, PageCallsAnswerAsTheHeadlessDriverDoes) {
    const std::vector<CallCase> cases = {
        {"get_app_zoom", "{}"},
        {"widget_capability", "{}"},
        {"mac_notch_capability", "{}"},
        {"open_url_drain", "{}"},
        {"set_app_zoom", "{\"zoom\":99}"},                   // out of range: null
        {"set_app_zoom", "{}"},                              // a missing argument
        {"desktop_widget_open_note", "{\"noteId\":\"a\"}"},  // not granted to "main"
        {"no_such_command", "{}"},                           // named by no grant
        {"event.listen", "{\"event\":\"x\"}"},
    };
    std::vector<std::string> calls;
    for (const auto& c : cases)
        calls.push_back(std::string("\"call\":\"") + c.command + "\",\"args\":" + c.args);
    const std::vector<std::string> expected = headless_answers(calls);
    std::vector<std::string> seen(cases.size());
    std::vector<std::string> want(cases.size());
    std::vector<Step> steps;
    for (std::size_t i = 0; i < cases.size(); ++i)
        steps.push_back([&, i](GtkApp& app, std::function<void()> next) {
            // Both answers go through the page's JSON reading, so 1.0 and 1 compare equal.
            const std::string line = expected[i];
            const std::string body = "const line = JSON.parse(" + json::string_literal(line) +
                                     ");\n"
                                     "const want = 'ok' in line ? {ok: line.ok} : {err: line.err};\n"
                                     "let got;\n"
                                     "try { got = {ok: await window.__PB__.invoke(" +
                                     json::string_literal(cases[i].command) + ", " + cases[i].args +
                                     ")}; } catch (e) { got = {err: e}; }\n"
                                     "return [JSON.stringify(want), JSON.stringify(got)];";
            page(app, body, [&, i, next](std::string pair) {
                seen[i] = pair;
                next();
            });
        });
    EXPECT_EQ(run(std::move(steps)), 0);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        ASSERT_FALSE(expected[i].empty()) << cases[i].command;
        // ["<want>","<got>"]: the two strings are equal.
        const auto mid = seen[i].find("\",\"");
        ASSERT_NE(mid, std::string::npos) << seen[i];
        EXPECT_EQ(seen[i].substr(2, mid - 2), seen[i].substr(mid + 3, seen[i].size() - mid - 5))
            << cases[i].command << ": " << seen[i];
    }
}

// A sub-frame's call carries the sub-frame's own origin, whatever it claims:
// a sandboxed frame (an opaque origin) is refused by the access check. Its
// answer comes on the port the call carried, the only way to address an
// opaque origin's document.
TEST_F(GtkDesktop, ACallFromASubFrameIsRefusedByTheAccessCheck) {
    std::string reply;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  page(app, R"JS(
const frame = document.createElement("iframe");
frame.sandbox = "allow-scripts";
frame.srcdoc = "<script>" +
  "const channel = new MessageChannel();" +
  "channel.port1.onmessage = e => { if (e.data && e.data.__pb === 'reply') parent.postMessage({sub: e.data}, '*'); };" +
  "parent.postMessage({__pb: 'invoke', id: 1, cmd: 'get_app_zoom', args: {}, top: true, url: 'pbapp://localhost/index.html'}, '*', [channel.port2]);" +
  "</scr" + "ipt>";
const answer = new Promise(resolve => window.addEventListener("message", e => { if (e.data && e.data.sub) resolve(e.data.sub); }));
document.body.appendChild(frame);
const sub = await answer;
return [sub.id, sub.ok, sub.value];)JS",
                       [&, next](std::string r) {
                           reply = r;
                           next();
                       });
              }}),
              0);
    EXPECT_EQ(reply, R"([1,false,"Command get_app_zoom not allowed by ACL"])");
}

// The top frame's calls reach the bridge and come back without a window
// message either way; arguments the bridge cannot be handed still take the
// message road, which refuses them as it always did.
TEST_F(GtkDesktop, TheTopFramesCallsPassNoWindowMessage) {
    std::string reply;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  page(app, R"JS(
let messages = 0;
const count = e => { if (e.data && (e.data.__pb === "invoke" || e.data.__pb === "reply")) ++messages; };
window.addEventListener("message", count);
const zoom = await window.__PB__.invoke("get_app_zoom", {});
const bytes = await window.__PB__.invoke("get_app_zoom", new Uint8Array([1, 2])).then(v => typeof v, e => String(e));
let refused = "";
try { await window.__PB__.invoke("no_such_command", {}); } catch (e) { refused = String(e); }
const quiet = messages;
let uncopyable = "";
try { await window.__PB__.invoke("get_app_zoom", { f: function () {} }); } catch (e) { uncopyable = e.name; }
window.removeEventListener("message", count);
return [typeof zoom, bytes, refused.length > 0, quiet, uncopyable];)JS",
                       [&, next](std::string r) {
                           reply = r;
                           next();
                       });
              }}),
              0);
    EXPECT_EQ(reply, R"(["number","number",true,0,"DataCloneError"])");
}

// A call goes to the program as its JSON text: arguments that can be handed
// to the bridge but not written as JSON (a BigInt, a cycle) are refused with
// an error, and the calls after them are answered as before.
TEST_F(GtkDesktop, ArgumentsThatNoJsonCanWriteAreRefusedAndTheNextCallIsAnswered) {
    std::string reply;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  page(app, R"JS(
const outcome = p => p.then(v => "ok " + typeof v, e => "err " + (typeof e === "string" && e.length > 0));
const cycle = { a: 1 };
cycle.self = cycle;
return [
  await outcome(window.__PB__.invoke("get_app_zoom", { n: 1n })),
  await outcome(window.__PB__.invoke("get_app_zoom", cycle)),
  await outcome(window.__PB__.invoke("get_app_zoom", { text: "\uc624\ub298 \"\\\n", list: [1, [2, { b: null }]] })),
  await outcome(window.__PB__.invoke("get_app_zoom", {}))];)JS",
                       [&, next](std::string r) {
                           reply = r;
                           next();
                       });
              }}),
              0);
    EXPECT_EQ(reply, R"(["err true","err true","ok number","ok number"])");
}

// A navigation to a foreign origin is refused and handed to the opener.
TEST_F(GtkDesktop, AForeignNavigationIsRefusedAndOpenedOutside) {
    std::string url_after;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                       page(app, "location.href = 'https://example.org/elsewhere?q=1'; return true;",
                            [](std::string) {});
                       wait_for(
                           "the opener", [&] { return !opened().empty(); }, next);
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       page(app, "return location.href;", [&, next](std::string href) {
                           url_after = href;
                           next();
                       });
                   }}),
              0);
    EXPECT_EQ(opened(), std::vector<std::string>{"https://example.org/elsewhere?q=1"});
    EXPECT_EQ(url_after, "\"pbapp://localhost/index.html\"");
}

// The page's zoom buttons (set_app_zoom over the bridge) and the View menu's
// item (its GTK action) change the view's zoom level; the menu's change is
// announced to the page's listeners.
TEST_F(GtkDesktop, ZoomInAndOutChangeTheViewsZoomLevel) {
    std::vector<double> levels;
    std::string shown;
    auto level = [](GtkApp& app) { return app.webview_window("main")->zoom_level(); };
    auto then_record = [&](GtkApp& app, double before, std::function<void()> next) {
        wait_for(
            "the zoom level", [&app, before, &level] { return level(app) != before; },
            [&, next, &app2 = app] {
                levels.push_back(level(app2));
                next();
            });
    };
    auto click = [&](const char* id) {
        return [&, id](GtkApp& app, std::function<void()> next) {
            const double before = level(app);
            // The page shows its set_app_zoom call's answer before the next
            // step, so a later event cannot be overtaken by this answer.
            page(app,
                 std::string("const shown = () => document.getElementById('zoom').textContent;\n"
                             "const before = shown();\n"
                             "document.getElementById('") +
                     id +
                     "').click();\n"
                     "for (let i = 0; i < 500 && shown() === before; ++i)\n"
                     "  await new Promise(r => setTimeout(r, 20));\n"
                     "return shown();",
                 [&app, before, then_record, next](std::string) { then_record(app, before, next); });
        };
    };
    auto menu = [&](const char* id) {
        return [&, id](GtkApp& app, std::function<void()> next) {
            const double before = level(app);
            auto* factory = dynamic_cast<shell::gtk::GtkMenuFactory*>(&app.handle().menus());
            ASSERT_TRUE(factory);
            auto action = factory->action_name(id);
            ASSERT_TRUE(action);
            ASSERT_EQ(action->rfind("app.", 0), 0u) << *action;
            g_action_group_activate_action(G_ACTION_GROUP(app.gtk_application()), action->substr(4).c_str(),
                                           nullptr);
            then_record(app, before, next);
        };
    };
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                       levels.push_back(level(app));
                       page(app,
                            "window.zoomEvents = []; window.__PB__.listen('pb-app-zoom-changed', z => "
                            "window.zoomEvents.push(z)); return true;",
                            [next](std::string) { next(); });
                   },
                   click("zoom-in"), click("zoom-in"), click("zoom-out"), menu("zoom_in"),
                   [&](GtkApp& app, std::function<void()> next) {
                       // The answers and the event that follow the last change reach the page in time.
                       page(app,
                            "for (let i = 0; i < 500 && window.zoomEvents.length < 1; ++i)\n"
                            "  await new Promise(r => setTimeout(r, 20));\n"
                            "return [document.getElementById('zoom').textContent, "
                            "JSON.stringify(window.zoomEvents)];",
                            [&, next](std::string s) {
                                shown = s;
                                next();
                            });
                   }}),
              0);
    ASSERT_EQ(levels.size(), 5u);
    EXPECT_DOUBLE_EQ(levels[0], 1.0);
    EXPECT_NEAR(levels[1], 1.1, 1e-9);
    EXPECT_NEAR(levels[2], 1.2, 1e-9);
    EXPECT_NEAR(levels[3], 1.1, 1e-9);
    EXPECT_NEAR(levels[4], 1.25, 1e-9);  // the next step of the zoom ladder
    EXPECT_EQ(shown, R"(["1.25","[1.25]"])");
}

// Starts plumeboard-desktop as a second launch; `done` gets its exit status.
void second_launch(std::vector<std::string> args, std::function<void(int)> done) {
    auto child = std::make_shared<testing::Child>(testing::Command{PB_DESKTOP_EXE, std::move(args)});
    if (!child->started()) ADD_FAILURE() << "second launch: " << child->error();
    testing::gtk_when_exited(child, [done](testing::Exit exit) { done(exit.exited ? exit.code : -1); });
}

// Runs `argv` with the environment's XDG data and config homes replaced
// and no desktop named; `done` gets its exit status.
void run_with_xdg(const std::filesystem::path& root, std::vector<std::string> argv,
                  std::function<void(int)> done) {
    testing::Command command{argv[0], {argv.begin() + 1, argv.end()}};
    command.env = {{"XDG_DATA_HOME", (root / "data").string()},
                   {"XDG_CONFIG_HOME", (root / "config").string()}};
    for (const char* desktop :
         {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID"})
        command.env[desktop] = std::nullopt;
    auto child = std::make_shared<testing::Child>(std::move(command));
    if (!child->started()) ADD_FAILURE() << child->error();
    testing::gtk_when_exited(child, [done, child](testing::Exit exit) {
        if (!exit.ok()) std::fprintf(stderr, "%s", child->err().c_str());
        done(exit.exited ? exit.code : -1);
    });
}

// With the desktop entry installed, xdg-open without a desktop environment
// starts the program with the link, which hands it to this instance.
TEST_F(GtkDesktop, XdgOpenHandsTheLinkToTheRunningProgram) {
    const std::filesystem::path xdg = m_root / "xdg";
    std::filesystem::create_directories(xdg / "config");
    const std::string script = std::string(PB_TEST_SOURCE_DIR) + "/../scripts/install-desktop-entry";
    int installed = -2, opened = -2;
    std::string drained;
    EXPECT_EQ(run({[&](GtkApp&, std::function<void()> next) {
                       run_with_xdg(xdg, {script, PB_DESKTOP_EXE}, [&, next](int status) {
                           installed = status;
                           next();
                       });
                   },
                   [&](GtkApp&, std::function<void()> next) {
                       run_with_xdg(xdg, {"xdg-open", "plumeboard://note?id=x"}, [&, next](int status) {
                           opened = status;
                           next();
                       });
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       wait_for(
                           "the link",
                           [&] {
                               return std::find(m_links.begin(), m_links.end(), "plumeboard://note?id=x") !=
                                      m_links.end();
                           },
                           [&, &app2 = app, next] {
                               page(app2, "return await window.__PB__.invoke('open_url_drain', {});",
                                    [&, next](std::string urls) {
                                        drained = urls;
                                        next();
                                    });
                           });
                   }}),
              0);
    EXPECT_EQ(installed, 0);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(drained, R"(["plumeboard://note?id=x"])");
}

// A second launch with a deep link hands it to this instance (the page
// drains it); one without a URL is a reopen, which shows the hidden window.
TEST_F(GtkDesktop, ASecondLaunchHandsItsDeepLinkToTheFirstInstance) {
    int first_status = -2, second_status = -2;
    std::string drained;
    bool visible_after_reopen = false;
    EXPECT_EQ(run({[&](GtkApp&, std::function<void()> next) {
                       second_launch({"plumeboard://note?id=demo-note"}, [&, next](int status) {
                           first_status = status;
                           next();
                       });
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       page(app, "return await window.__PB__.invoke('open_url_drain', {});",
                            [&, next](std::string urls) {
                                drained = urls;
                                next();
                            });
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       ASSERT_TRUE(app.webview_window("main")->hide().ok());
                       second_launch({}, [&, next](int status) {
                           second_status = status;
                           next();
                       });
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       wait_for(
                           "the reopened window",
                           [&app] {
                               auto v = app.webview_window("main")->is_visible();
                               return v.ok() && *v;
                           },
                           [&, next] {
                               visible_after_reopen = true;
                               next();
                           });
                   }}),
              0);
    EXPECT_EQ(first_status, 0);
    EXPECT_EQ(drained, R"(["plumeboard://note?id=demo-note"])");
    EXPECT_EQ(second_status, 0);
    EXPECT_TRUE(visible_after_reopen);
}

// Without a tray host on the session bus the program still starts: its
// window shows and the page is answered; its icon registers with the watcher
// that comes later, titled with the product's name.
class GtkDesktopWithoutTrayHost : public GtkDesktop {
protected:
    GtkDesktopWithoutTrayHost() { m_watcher_at_start = false; }
};

// Reads a string property of a StatusNotifierItem without blocking the main
// loop that serves it.
void read_item_property(const std::string& owner, const std::string& path, const std::string& name,
                        std::function<void(std::string)> then) {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    auto* held = new std::function<void(std::string)>(std::move(then));
    g_dbus_connection_call(
        bus, owner.c_str(), path.c_str(), "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.kde.StatusNotifierItem", name.c_str()), G_VARIANT_TYPE("(v)"),
        G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(std::string)>> done(
                static_cast<std::function<void(std::string)>*>(data));
            GError* error = nullptr;
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            std::string text;
            if (reply) {
                GVariant* value = nullptr;
                g_variant_get(reply, "(v)", &value);
                if (g_variant_is_of_type(value, G_VARIANT_TYPE_STRING))
                    text = g_variant_get_string(value, nullptr);
                g_variant_unref(value);
                g_variant_unref(reply);
            } else {
                text = std::string("<error: ") + (error ? error->message : "?") + ">";
                g_clear_error(&error);
            }
            (*done)(text);
        },
        held);
    g_object_unref(bus);
}

TEST_F(GtkDesktopWithoutTrayHost, StartsAndItsIconRegistersWhenAWatcherComes) {
    bool visible = false;
    std::string zoom, title;
    std::vector<testing::RegisteredItem> items;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                       auto v = app.webview_window("main")->is_visible();
                       visible = v.ok() && *v;
                       page(app, "return await window.__PB__.invoke('get_app_zoom', {});",
                            [&, next](std::string answer) {
                                zoom = answer;
                                next();
                            });
                   },
                   [&](GtkApp&, std::function<void()> next) {
                       ASSERT_TRUE(m_watcher.start()) << m_watcher.error();
                       wait_for(
                           "the icon's registration", [&] { return !m_watcher.items().empty(); },
                           [&, next] {
                               items = m_watcher.items();
                               next();
                           });
                   },
                   [&](GtkApp&, std::function<void()> next) {
                       ASSERT_FALSE(items.empty());
                       const std::string path = items[0].service.rfind("/", 0) == 0
                                                    ? items[0].service
                                                    : std::string("/org/ayatana/NotificationItem/main");
                       read_item_property(items[0].sender, path, "Title", [&, next](std::string text) {
                           title = text;
                           next();
                       });
                   }}),
              0);
    EXPECT_TRUE(visible);
    EXPECT_EQ(zoom, "1");
    ASSERT_EQ(items.size(), 1u);
    GDBusConnection* ours = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    EXPECT_EQ(items[0].sender, g_dbus_connection_get_unique_name(ours));
    g_object_unref(ours);
    EXPECT_EQ(title, "Plumeboard");
    EXPECT_EQ(m_exit_codes, std::vector<int>{0});
}

// ---------------------------------------------------------------------------
// What a desktop user meets: the menu bar, the default items and their keys,
// the end of the program, notifications, the window icon, website data kept
// between runs, location, and events only where a listen was granted.

extern "C" unsigned long gdk_x11_window_get_xid(GdkWindow* window);

// Types Ctrl+`key` (an xdotool key name) into the main window, as a user
// would: through the X server's keyboard (XTest), the window focused first.
void press_ctrl(GtkApp& app, const char* key, std::function<void()> done = {}) {
    GtkWidget* window = app.webview_window("main")->gtk_widget();
    ASSERT_TRUE(window);
    GdkWindow* gdk = gtk_widget_get_window(window);
    ASSERT_TRUE(gdk);
    const std::string xid = std::to_string(gdk_x11_window_get_xid(gdk));
    const std::string combo = std::string("ctrl+") + key;
    auto xdotool = std::make_shared<testing::Child>(testing::Command{
        "xdotool", {"windowfocus", "--sync", xid, "mousemove", "--window", xid, "300", "300", "key", combo}});
    ASSERT_TRUE(xdotool->started()) << xdotool->error();
    // Waited for on the loop, so the program handles the keys meanwhile.
    testing::gtk_when_exited(xdotool, [done = std::move(done)](testing::Exit exit) {
        EXPECT_TRUE(exit.ok()) << "xdotool: " << exit.describe();
        if (done) done();
    });
}

// A page that takes every Ctrl key for itself (prevents its default and
// stops it), with a field of it focused; window.taken lists the letters it
// got.
void page_takes_ctrl_keys(GtkApp& app, std::function<void()> next) {
    app.webview_window("main")->call_async(
        "window.taken = [];\n"
        "document.addEventListener('keydown', e => {\n"
        "  if (!e.ctrlKey) return;\n"
        "  if (e.key.length === 1) window.taken.push(e.key);\n"
        "  e.preventDefault(); e.stopImmediatePropagation();\n"
        "}, true);\n"
        "document.getElementById('note-text').focus();\n"
        "return document.activeElement.id;",
        [next](Result<std::string> r) {
            EXPECT_EQ(r.ok() ? *r : r.error(), "\"note-text\"");
            next();
        });
}

GtkWidget* find_menu_bar(GtkWidget* widget) {
    if (GTK_IS_MENU_BAR(widget)) return widget;
    if (!GTK_IS_CONTAINER(widget)) return nullptr;
    GtkWidget* found = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
            auto** out = static_cast<GtkWidget**>(data);
            if (!*out) *out = find_menu_bar(child);
        },
        &found);
    return found;
}

// The labels of a menu shell's items, "---" for a separator.
std::vector<std::string> labels_of(GtkWidget* shell) {
    std::vector<std::string> out;
    GList* children = gtk_container_get_children(GTK_CONTAINER(shell));
    for (GList* l = children; l; l = l->next) {
        if (!gtk_widget_get_visible(GTK_WIDGET(l->data))) continue;
        if (GTK_IS_SEPARATOR_MENU_ITEM(l->data)) {
            out.emplace_back("---");
        } else if (GTK_IS_MENU_ITEM(l->data)) {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
            out.emplace_back(label ? label : "");
        }
    }
    g_list_free(children);
    return out;
}

GtkWidget* submenu_titled(GtkWidget* bar, const std::string& title) {
    GtkWidget* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* l = children; l && !found; l = l->next)
        if (GTK_IS_MENU_ITEM(l->data)) {
            const char* label = gtk_menu_item_get_label(GTK_MENU_ITEM(l->data));
            if (label && title == label) found = gtk_menu_item_get_submenu(GTK_MENU_ITEM(l->data));
        }
    g_list_free(children);
    return found;
}

// The main window shows the application's menu bar from the start, with the
// program's View items after the framework's own.
TEST_F(GtkDesktop, TheMainWindowShowsTheMenuBarWithTheViewItems) {
    std::vector<std::string> top, view, edit, window_menu, empty_menus;
    bool mapped = false;
    int height = 0;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  GtkWidget* bar = find_menu_bar(app.webview_window("main")->gtk_widget());
                  ASSERT_TRUE(bar) << "no menu bar in the main window";
                  mapped = gtk_widget_get_mapped(bar);
                  height = gtk_widget_get_allocated_height(bar);
                  top = labels_of(bar);
                  for (const std::string& title : top)
                      if (GtkWidget* sub = submenu_titled(bar, title); !sub || labels_of(sub).empty())
                          empty_menus.push_back(title);
                  for (auto [title, out] : {std::pair{"View", &view}, std::pair{"Edit", &edit},
                                            std::pair{"Window", &window_menu}}) {
                      GtkWidget* sub = submenu_titled(bar, title);
                      ASSERT_TRUE(sub) << title;
                      *out = labels_of(sub);
                  }
                  next();
              }}),
              0);
    EXPECT_TRUE(mapped);
    EXPECT_GT(height, 0);
    // The framework's File and Help menus hold nothing here and are not shown.
    EXPECT_EQ(top, (std::vector<std::string>{"Plumeboard", "Edit", "View", "Window"}));
    EXPECT_EQ(empty_menus, std::vector<std::string>{});
    EXPECT_EQ(view, (std::vector<std::string>{"Enter Full Screen", "---", "새로고침", "확대", "확대 (=)",
                                              "축소", "실제 크기", "---", "오늘 할 일 요약"}));
    EXPECT_EQ(edit, (std::vector<std::string>{"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}));
    EXPECT_EQ(window_menu, (std::vector<std::string>{"Minimize", "Close Window"}));
}

// However the program is asked to end — Quit's key or a signal — it ends as
// the tray's quit does: the Exit event, code 0, and no tray folder left.
struct EndCase {
    const char* name;
    int signal;               // 0: Ctrl+Q
    bool page_takes = false;  // the page takes every Ctrl key it gets
};

class GtkDesktopEnd : public GtkDesktop, public ::testing::WithParamInterface<EndCase> {};

TEST_P(GtkDesktopEnd, EndsAsTheTraysQuitDoes) {
    std::vector<std::string> folders_while_running;
    const int code = run({[&](GtkApp&, std::function<void()> next) {
                              wait_for(
                                  "the tray's folder", [&] { return !tray_folders().empty(); },
                                  [&, next] {
                                      folders_while_running = tray_folders();
                                      next();
                                  });
                          },
                          [&](GtkApp& app, std::function<void()> next) {
                              if (!GetParam().page_takes) return next();
                              page_takes_ctrl_keys(app, next);
                          },
                          [&](GtkApp& app, std::function<void()>) {
                              // The run ends here; the steps after it never run.
                              if (GetParam().signal)
                                  ::kill(::getpid(), GetParam().signal);
                              else
                                  press_ctrl(app, "q");
                          },
                          [&](GtkApp&, std::function<void()>) { ADD_FAILURE() << "the run went on"; }});
    EXPECT_EQ(code, 0);
    EXPECT_EQ(folders_while_running.size(), 1u);
    EXPECT_EQ(m_exit_codes, std::vector<int>{0});
    EXPECT_EQ(tray_folders(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Ways, GtkDesktopEnd,
                         ::testing::Values(EndCase{"CtrlQ", 0}, EndCase{"CtrlQPageTakesKeys", 0, true},
                                           EndCase{"Sigterm", SIGTERM}, EndCase{"Sigint", SIGINT},
                                           EndCase{"Sighup", SIGHUP}),
                         [](const auto& p) { return std::string(p.param.name); });

// Ctrl+C and Ctrl+V run the webview's copy and paste: the text selected in
// one field of the page ends up in the other; then Ctrl+W closes (hides)
// the window.
TEST_F(GtkDesktop, EditAndCloseKeysWorkOnThePageAndTheWindow) {
    std::string copied, pasted;
    auto select_text = [&](GtkApp& app, std::function<void()> next) {
        page(app,
             "const f = document.getElementById('note-text');"
             "f.value = '복사할 글 ✓'; f.focus(); f.select(); return document.activeElement.id;",
             [next](std::string id) {
                 EXPECT_EQ(id, "\"note-text\"");
                 next();
             });
    };
    auto copy = [&](GtkApp& app, std::function<void()> next) {
        press_ctrl(app, "c", [&, next] {
            // The copy reaches the desktop's clipboard once the program has
            // handled the keys.
            wait_for(
                "the copied text on the clipboard",
                [&] {
                    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
                    copied = text ? text : "";
                    g_free(text);
                    return copied == "복사할 글 ✓";
                },
                next);
        });
    };
    auto focus_other = [&](GtkApp& app, std::function<void()> next) {
        page(app, "document.getElementById('paste-here').focus(); return document.activeElement.id;",
             [next](std::string id) {
                 EXPECT_EQ(id, "\"paste-here\"");
                 next();
             });
    };
    auto paste = [&](GtkApp& app, std::function<void()> next) {
        press_ctrl(app, "v", [&, next] {
            page(app,
                 "const g = document.getElementById('paste-here');\n"
                 "for (let i = 0; i < 500 && g.value === ''; ++i)\n"
                 "  await new Promise(r => setTimeout(r, 20));\n"
                 "return g.value;",
                 [&, next](std::string value) {
                     pasted = value;
                     next();
                 });
        });
    };
    // Close Window asks to close the window, which the program turns into a hide.
    bool hidden = false;
    auto close = [&](GtkApp& app, std::function<void()> next) {
        press_ctrl(app, "w", [&, &app2 = app, next] {
            wait_for(
                "the hidden window",
                [&app2] {
                    auto v = app2.webview_window("main")->is_visible();
                    return v.ok() && !*v;
                },
                [&, next] {
                    hidden = true;
                    next();
                });
        });
    };
    EXPECT_EQ(run({select_text, copy, focus_other, paste, close}), 0);
    EXPECT_EQ(copied, "복사할 글 ✓");
    EXPECT_EQ(pasted, "\"복사할 글 ✓\"");
    EXPECT_TRUE(hidden);
}

// Ctrl+M iconifies the main window (under a window manager, which does the
// iconifying on X).
TEST_F(GtkDesktop, MinimizeKeyIconifiesTheMainWindow) {
    std::unique_ptr<testing::Child> wm;
    bool minimized = false;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                       wm = std::make_unique<testing::Child>(testing::Command{"openbox", {"--sm-disable"}});
                       ASSERT_TRUE(wm->started()) << wm->error();
                       // The window manager has taken the window over once it framed it.
                       wait_for(
                           "the framed window",
                           [&app] {
                               GdkWindow* gdk =
                                   gtk_widget_get_window(app.webview_window("main")->gtk_widget());
                               GdkRectangle frame{};
                               gdk_window_get_frame_extents(gdk, &frame);
                               return frame.height > gdk_window_get_height(gdk);
                           },
                           next);
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       press_ctrl(app, "m");
                       wait_for(
                           "the iconified window",
                           [&app] {
                               auto m = app.webview_window("main")->is_minimized();
                               return m.ok() && *m;
                           },
                           [&, next] {
                               minimized = true;
                               next();
                           });
                   }}),
              0);
    EXPECT_TRUE(minimized);
    if (wm) wm->kill();
}

// The page's Notification interface goes to the notification plugin over
// the command channel: from "main" it reaches the notification server once;
// from the window "widget" the access check refuses it.
TEST_F(GtkDesktop, ThePagesNotificationReachesTheServerOnlyFromMain) {
    const std::string post = R"JS(
const n = new Notification("제목", {body: "본문"});
const outcome = await new Promise(resolve => {
  n.addEventListener("show", () => resolve("shown"));
  n.addEventListener("error", () => resolve("refused"));
});
return [outcome, Notification.permission, n.title, n.body];)JS";
    std::string from_main, from_widget;
    EXPECT_EQ(
        run({[&](GtkApp& app, std::function<void()> next) {
                 page(app, post, [&, next](std::string r) {
                     from_main = r;
                     next();
                 });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 shell::WindowOptions o;
                 o.label = "widget";
                 o.title = "widget";
                 o.url = app.webview_window("main")->url().value_or("");
                 auto created = app.handle().create_window(o);
                 ASSERT_TRUE(created.ok()) << created.error();
                 auto widget = app.webview_window("widget");
                 wait_for(
                     "the widget page",
                     [widget] { return widget->url().value_or("").find("index.html") != std::string::npos; },
                     [&, widget, next] {
                         widget->call_async(
                             "for (let i = 0; i < 500 && document.readyState !== 'complete'; ++i)\n"
                             "  await new Promise(r => setTimeout(r, 20));\n" +
                                 post,
                             [&, next](Result<std::string> r) {
                                 from_widget = r.ok() ? *r : r.error();
                                 next();
                             });
                     });
             }}),
        0);
    EXPECT_EQ(from_main, R"(["shown","granted","제목","본문"])");
    EXPECT_EQ(from_widget, R"(["refused","denied","제목","본문"])");
    const auto received = m_notifications->received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].summary, "제목");
    EXPECT_EQ(received[0].body, "본문");
}

// Notification.permission and requestPermission() answer from the
// notification centre: granted with a server on the bus, denied without.
class GtkDesktopPermission : public GtkDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(GtkDesktopPermission, NotificationPermissionFollowsTheServer) {
    if (!GetParam()) m_notifications.reset();
    std::string seen;
    EXPECT_EQ(
        run({[&](GtkApp& app, std::function<void()> next) {
            page(app,
                 "const asked = await Notification.requestPermission();\n"
                 "const granted = await window.__PB__.invoke('notification.is_permission_granted', {});\n"
                 "return [Notification.permission, asked, granted];",
                 [&, next](std::string r) {
                     seen = r;
                     next();
                 });
        }}),
        0);
    EXPECT_EQ(seen, GetParam() ? R"(["granted","granted",true])" : R"(["denied","denied",false])");
}

INSTANTIATE_TEST_SUITE_P(Server, GtkDesktopPermission, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "There" : "Missing"; });

// The main window carries the product's icon (_NET_WM_ICON: for each size
// its width, height, then ARGB pixels): the configured 32 x 32 image, which
// is the build's 32-pixel rendering of the artwork, and the other sizes the
// build draws.
TEST_F(GtkDesktop, TheMainWindowCarriesTheProductsIcon) {
    std::vector<unsigned long> icon;
    shell::RgbaImage configured;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  configured = app.handle().context().default_window_icon;
                  GdkWindow* gdk = gtk_widget_get_window(app.webview_window("main")->gtk_widget());
                  GdkAtom type = nullptr;
                  gint format = 0, length = 0;
                  guchar* data = nullptr;
                  ASSERT_TRUE(gdk_property_get(gdk, gdk_atom_intern_static_string("_NET_WM_ICON"),
                                               gdk_atom_intern_static_string("CARDINAL"), 0, 1 << 20, FALSE,
                                               &type, &format, &length, &data));
                  ASSERT_EQ(format, 32);
                  // Format 32 comes as longs.
                  const auto* longs = reinterpret_cast<const unsigned long*>(data);
                  // The pixels are 32-bit values, each sign-extended into a long.
                  for (std::size_t i = 0; i < static_cast<std::size_t>(length) / sizeof(unsigned long); ++i)
                      icon.push_back(longs[i] & 0xffffffffUL);
                  g_free(data);
                  next();
              }}),
              0);
    // The sizes in the list, and the pixels of the 32 x 32 one.
    std::vector<unsigned long> sizes;
    std::vector<unsigned long> pixels32;
    for (std::size_t at = 0; at + 2 <= icon.size();) {
        const unsigned long w = icon[at], h = icon[at + 1];
        ASSERT_LE(at + 2 + w * h, icon.size()) << "a size past the property's end";
        ASSERT_EQ(w, h);
        sizes.push_back(w);
        if (w == 32)
            pixels32.assign(icon.begin() + static_cast<long>(at + 2),
                            icon.begin() + static_cast<long>(at + 2 + w * h));
        at += 2 + w * h;
    }
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<unsigned long>{16, 32, 48, 64, 128}));

    GError* error = nullptr;
    GdkPixbuf* file = gdk_pixbuf_new_from_file(PB_ICON_32_FILE, &error);
    ASSERT_TRUE(file) << PB_ICON_32_FILE << ": " << (error ? error->message : "");
    ASSERT_EQ(gdk_pixbuf_get_width(file), 32);
    ASSERT_EQ(gdk_pixbuf_get_n_channels(file), 4);
    ASSERT_EQ(configured.width, 32u);
    ASSERT_EQ(pixels32.size(), 32u * 32u);
    const guchar* rows = gdk_pixbuf_read_pixels(file);
    const int stride = gdk_pixbuf_get_rowstride(file);
    bool plain = true;
    for (std::size_t i = 0; i < 32u * 32u; ++i) {
        const guchar* p = rows + static_cast<std::ptrdiff_t>(i / 32) * stride + (i % 32) * 4;
        const unsigned long argb = (static_cast<unsigned long>(p[3]) << 24) |
                                   (static_cast<unsigned long>(p[0]) << 16) |
                                   (static_cast<unsigned long>(p[1]) << 8) | p[2];
        ASSERT_EQ(pixels32[i], argb) << "pixel " << i << " of the window's icon and the build's file";
        ASSERT_TRUE(std::equal(p, p + 4, &configured.rgba[i * 4]))
            << "pixel " << i << " of the configured icon";
        plain = plain && pixels32[i] == pixels32[0];
    }
    g_object_unref(file);
    EXPECT_FALSE(plain) << "the icon is one plain colour";
}

// The local-storage files of the demo page's origin under `home`, with
// something written.
bool local_storage_written(const std::filesystem::path& home) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(home / "data/webkit/data/localstorage", ec))
        if (e.path().filename().string().rfind("pbapp_localhost", 0) == 0 && e.file_size(ec) > 0) return true;
    return false;
}

// Runs plumeboard-desktop on the demo page with `home` as PB_HOME until the
// page is ready and its local storage is on disk, then ends it with
// SIGTERM; its exit status.
int run_demo_process(const std::filesystem::path& home) {
    testing::Child child({PB_DESKTOP_EXE, {"--demo-page"}, {{"PB_HOME", home.string()}}});
    if (!child.started()) {
        ADD_FAILURE() << child.error();
        return -1;
    }
    // A sanitised program beside other GTK tests may take most of a run to
    // load its page.
    EXPECT_TRUE(child.wait_for(
        [](const std::string& line) {
            EXPECT_EQ(line.find("demo page error"), std::string::npos) << line;
            return line.find("demo page ready") != std::string::npos;
        },
        testing::kChildRunDeadline))
        << child.err();
    EXPECT_TRUE(
        pb::testing::wait_until("the local storage on disk", [&] { return local_storage_written(home); }));
    child.signal(SIGTERM);
    return child.wait().code;
}

// Website data is kept under the program's own home: a local-storage value
// that the demo page set is there after a restart with the same PB_HOME and
// absent with another; a cookie the web view takes is written to the
// persistent cookie store under PB_HOME. (The demo page's own cookie cannot
// show this: its host "localhost" is a public suffix to libsoup, which keeps
// no cookie for it.)
class GtkDesktopWebsiteData : public GtkDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(GtkDesktopWebsiteData, WebsiteDataIsKeptUnderTheProgramsHome) {
    const bool same_home = GetParam();
    const std::filesystem::path first = same_home ? m_home : m_root / "other-home";
    std::filesystem::create_directories(first);
    ASSERT_EQ(run_demo_process(first), 0);
    std::string remembered;
    bool cookie_added = false;
    EXPECT_EQ(
        run({[&](GtkApp& app, std::function<void()> next) {
                 page(app,
                      "const r = JSON.parse(document.documentElement.dataset.remembered);\n"
                      "return [r.storage !== null, r.cookie];",
                      [&, next](std::string r) {
                          remembered = r;
                          next();
                      });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 WebKitCookieManager* cookies = webkit_website_data_manager_get_cookie_manager(
                     webkit_web_context_get_website_data_manager(app.web_context()));
                 SoupCookie* cookie =
                     soup_cookie_new("pb-kept-cookie", "kept", "plumeboard.app", "/", 24 * 3600);
                 auto* then = new std::function<void()>([&, next] {
                     wait_for(
                         "the cookie in the store under PB_HOME",
                         [&] {
                             const std::string db =
                                 testing::file_text(m_home / "data/webkit/data/cookies.sqlite");
                             return db.find("pb-kept-cookie") != std::string::npos;
                         },
                         [&, next] {
                             cookie_added = true;
                             next();
                         });
                 });
                 webkit_cookie_manager_add_cookie(
                     cookies, cookie, nullptr,
                     [](GObject* source, GAsyncResult* result, gpointer data) {
                         std::unique_ptr<std::function<void()>> f(static_cast<std::function<void()>*>(data));
                         EXPECT_TRUE(webkit_cookie_manager_add_cookie_finish(WEBKIT_COOKIE_MANAGER(source),
                                                                             result, nullptr));
                         (*f)();
                     },
                     then);
                 soup_cookie_free(cookie);
             }}),
        0);
    EXPECT_EQ(remembered, same_home ? "[true,null]" : "[false,null]");
    EXPECT_TRUE(cookie_added);
}

INSTANTIATE_TEST_SUITE_P(Home, GtkDesktopWebsiteData, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Same" : "Other"; });

// desktop_location asks GeoClue for city accuracy and answers its fix rounded
// to two places; no GeoClue is "services-off", a refusal "denied".
struct LocationCase {
    const char* name;
    enum { Fix, NoService, Denied } geoclue;
    const char* answer;
};

class GtkDesktopLocation : public GtkDesktop, public ::testing::WithParamInterface<LocationCase> {};

TEST_P(GtkDesktopLocation, DesktopLocationAnswersFromGeoClue) {
    if (GetParam().geoclue != LocationCase::NoService) {
        m_geoclue = std::make_unique<testing::FakeGeoClue>(37.5666, -126.9749);
        if (GetParam().geoclue == LocationCase::Denied) m_geoclue->deny();
        ASSERT_TRUE(m_geoclue->start()) << m_geoclue->error();
    }
    std::string answer;
    EXPECT_EQ(
        run({[&](GtkApp& app, std::function<void()> next) {
            page(app,
                 "try { return JSON.stringify({ok: await window.__PB__.invoke('desktop_location', {})}); }\n"
                 "catch (e) { return JSON.stringify({err: e}); }",
                 [&, next](std::string r) {
                     answer = r;
                     next();
                 });
        }}),
        0);
    EXPECT_EQ(answer, json::string_literal(GetParam().answer));
    if (m_geoclue) {
        const auto seen = m_geoclue->seen();
        EXPECT_EQ(seen.desktop_id, "app.plumeboard.desktop");
        EXPECT_EQ(seen.accuracy_level, 4u);  // city
        EXPECT_GE(seen.starts, 1);
        if (GetParam().geoclue == LocationCase::Fix) {
            EXPECT_GE(seen.stops, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    GeoClue, GtkDesktopLocation,
    ::testing::Values(LocationCase{"Fix", LocationCase::Fix, R"({"ok":{"lat":37.57,"lon":-126.97}})"},
                      LocationCase{"NoService", LocationCase::NoService, R"({"err":"services-off"})"},
                      LocationCase{"Denied", LocationCase::Denied, R"({"err":"denied"})"}),
    [](const auto& p) { return std::string(p.param.name); });

// A sub-frame's call is judged with the page it lives in: a blob: page in
// "main", refused by the access check, gets no command through a same-origin
// srcdoc child, whose own origin would pass.
TEST_F(GtkDesktop, ASubFramesCallIsRefusedWhenItsPageIsRefused) {
    std::string answers;
    EXPECT_EQ(run({go_to_blob_page,
                   [&](GtkApp& app, std::function<void()> next) {
                       page(app, R"JS(
for (let i = 0; i < 500 && document.readyState !== "complete"; ++i)
  await new Promise(r => setTimeout(r, 20));
const frame = document.createElement("iframe");
frame.srcdoc = "<p>child</p>";
const loaded = new Promise(r => frame.addEventListener("load", r, { once: true }));
document.body.appendChild(frame);
await loaded;
const child = frames[0];
const outcome = p => p.then(v => "ok " + JSON.stringify(v), e => String(e));
const snapshot = { version: 1, dayKey: "2026-09-10", blocks: [], deepLink: "plumeboard://x" };
return [
  location.protocol,
  child.origin === window.origin ? "same origin" : "other origin",
  await outcome(window.__PB__.invoke("widget_capability", {})),
  await outcome(child.__PB__.invoke("widget_capability", {})),
  await outcome(child.__PB__.invoke("widget_set_snapshot", { snapshot })),
  await outcome(child.__PB__.listen("pb-app-zoom-changed", () => {}))
];)JS",
                            [&, next](std::string r) {
                                answers = r;
                                next();
                            });
                   },
                   back_to_demo_page}),
              0);
    EXPECT_EQ(
        answers,
        R"(["blob:","same origin","Command widget_capability not allowed by ACL",)"
        R"("Command widget_capability not allowed by ACL","Command widget_set_snapshot not allowed by ACL",)"
        R"("Command event.listen not allowed by ACL"])");
}

// Replies go only to the document that asked: an app frame that leaves many
// calls pending and navigates to a data: document leaves that document none
// of their replies, nor any message of the bridge.
TEST_F(GtkDesktop, ANavigatedFrameGetsNoneOfTheRepliesOfTheDocumentBefore) {
    std::string result;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  page(app, R"JS(
const frame = document.createElement("iframe");
frame.srcdoc = "<p>app frame</p>";
let loaded = new Promise(r => frame.addEventListener("load", r, { once: true }));
document.body.appendChild(frame);
await loaded;
const child = frames[0];
const asked = [];
for (let i = 0; i < 1000; ++i) asked.push(child.__PB__.invoke("get_app_zoom", {}).then(() => 1, () => 1));
// The data: document counts every message that reaches it.
const counter = "<script>let n = 0, seen = [];" +
  "addEventListener('message', e => {" +
  "  if (e.data === 'report') { parent.postMessage({ count: n, seen: seen.slice(0, 3) }, '*'); return; }" +
  "  ++n; if (seen.length < 3) seen.push(JSON.stringify(e.data)); });" +
  "</scr" + "ipt>";
loaded = new Promise(r => frame.addEventListener("load", r, { once: true }));
child.location.href = "data:text/html," + encodeURIComponent(counter);
await loaded;
// The replies of the calls before come back in order ahead of this one's.
await window.__PB__.invoke("get_app_zoom", {});
const report = new Promise(r => window.addEventListener("message", e => {
  if (e.source === frame.contentWindow && e.data && "count" in e.data) r(e.data);
}));
frame.contentWindow.postMessage("report", "*");
const got = await report;
return [got.count, got.seen];)JS",
                       [&, next](std::string r) {
                           result = r;
                           next();
                       });
              }}),
              0);
    EXPECT_EQ(result, "[0,[]]");
}

// A listen granted to a sub-frame delivers its events to that frame, never
// to the top page, which hears only through its own listens.
TEST_F(GtkDesktop, ASubFramesListenDeliversToThatFrameOnly) {
    std::string top_before, top_after, child_heard, top_heard;
    auto zoom_in = [](GtkApp& app) {
        auto* factory = dynamic_cast<shell::gtk::GtkMenuFactory*>(&app.handle().menus());
        ASSERT_TRUE(factory);
        auto action = factory->action_name("zoom_in");
        ASSERT_TRUE(action);
        g_action_group_activate_action(G_ACTION_GROUP(app.gtk_application()), action->substr(4).c_str(),
                                       nullptr);
    };
    // Waits in the page until `condition` holds, then returns `result`.
    auto await_in_page = [](GtkApp& app, const std::string& condition, const std::string& result,
                            std::string& into, std::function<void()> next) {
        page(app,
             "for (let i = 0; i < 1000 && !(" + condition +
                 "); ++i) await new Promise(r => setTimeout(r, 20));\n"
                 "return " +
                 result + ";",
             [&into, next](std::string r) {
                 into = r;
                 next();
             });
    };
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                       page(app, R"JS(
window.rawEvents = [];
window.addEventListener("message", e => {
  if (e.data && e.data.__pb === "event" && e.data.event === "pb-app-zoom-changed") window.rawEvents.push(e.data.ids);
});
window.topHeard = [];
await window.__PB__.listen("pb-app-zoom-changed", z => window.topHeard.push(z));
return true;)JS",
                            [next](std::string) { next(); });
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       zoom_in(app);
                       await_in_page(app, "window.topHeard.length >= 1", "JSON.stringify(window.rawEvents)",
                                     top_before, next);
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       page(app, R"JS(
const frame = document.createElement("iframe");
frame.srcdoc = "<p>app frame</p>";
const loaded = new Promise(r => frame.addEventListener("load", r, { once: true }));
document.body.appendChild(frame);
await loaded;
const child = frames[0];
child.heard = [];
await child.__PB__.listen("pb-app-zoom-changed", z => child.heard.push(z));
return true;)JS",
                            [next](std::string) { next(); });
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       zoom_in(app);
                       await_in_page(app, "window.topHeard.length >= 2", "JSON.stringify(window.topHeard)",
                                     top_heard, next);
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       await_in_page(app, "frames[0].heard.length >= 1", "JSON.stringify(frames[0].heard)",
                                     child_heard, next);
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       page(app, "return JSON.stringify(window.rawEvents);", [&, next](std::string r) {
                           top_after = r;
                           next();
                       });
                   }}),
              0);
    EXPECT_EQ(top_heard, "\"[1.1,1.25]\"");
    EXPECT_EQ(child_heard, "\"[1.25]\"");
    // The second event reached the top page for its own listens only, as the first did.
    ASSERT_GE(top_before.size(), 4u);
    const std::string ids = top_before.substr(2, top_before.size() - 4);  // "[[…]]" -> "[…]"
    EXPECT_EQ(top_after, "\"[" + ids + "," + ids + "]\"") << top_before;
}

// An event reaches a page only through a listen that the access check let
// through: the demo page's own listen hears pb-app-zoom-changed; a blob: page
// in "main" (which the navigation guard allows) is refused event.listen and
// gets nothing, not even the bridge's message.
TEST_F(GtkDesktop, EventsReachOnlyPagesWhoseListenWasGranted) {
    std::string blob_listen, blob_heard, back;
    auto zoom_in = [](GtkApp& app) {
        auto* factory = dynamic_cast<shell::gtk::GtkMenuFactory*>(&app.handle().menus());
        ASSERT_TRUE(factory);
        auto action = factory->action_name("zoom_in");
        ASSERT_TRUE(action);
        g_action_group_activate_action(G_ACTION_GROUP(app.gtk_application()), action->substr(4).c_str(),
                                       nullptr);
    };
    EXPECT_EQ(
        run({[&](GtkApp& app, std::function<void()> next) {
                 page(app,
                      "const html = '<!doctype html><title>blob</title><p>blob page</p>';\n"
                      "location.href = URL.createObjectURL(new Blob([html], {type: 'text/html'}));\n"
                      "return true;",
                      [](std::string) {});
                 auto main = app.webview_window("main");
                 wait_for(
                     "the blob page", [main] { return main->url().value_or("").rfind("blob:", 0) == 0; },
                     next);
             },
             [&](GtkApp& app, std::function<void()> next) {
                 page(app,
                      "for (let i = 0; i < 500 && document.readyState !== 'complete'; ++i)\n"
                      "  await new Promise(r => setTimeout(r, 20));\n"
                      "window.heard = [];\n"
                      "window.addEventListener('message', e => { if (e.data && e.data.__pb === 'event') "
                      "window.heard.push(e.data.event); });\n"
                      "try { await window.__PB__.listen('pb-app-zoom-changed', z => window.heard.push(z)); "
                      "return 'granted'; }\n"
                      "catch (e) { return String(e); }",
                      [&, next](std::string r) {
                          blob_listen = r;
                          next();
                      });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 zoom_in(app);
                 // A round trip through the bridge after the event would have been sent.
                 page(app,
                      "try { await window.__PB__.invoke('get_app_zoom', {}); } catch (e) {}\n"
                      "await new Promise(r => setTimeout(r, 0));\n"
                      "return JSON.stringify(window.heard);",
                      [&, next](std::string r) {
                          blob_heard = r;
                          next();
                      });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 // Back on the demo page, whose listen is granted, the same event arrives.
                 page(app, "location.href = 'pbapp://localhost/index.html'; return true;",
                      [](std::string) {});
                 wait_for(
                     "the demo page again",
                     [&app] {
                         return app.webview_window("main")->url().value_or("").rfind("pbapp:", 0) == 0;
                     },
                     next);
             },
             [&](GtkApp& app, std::function<void()> next) {
                 page(app,
                      "for (let i = 0; i < 500 && document.documentElement.dataset.state !== 'ready'; ++i)\n"
                      "  await new Promise(r => setTimeout(r, 20));\n"
                      "window.zooms = [];\n"
                      "await window.__PB__.listen('pb-app-zoom-changed', z => window.zooms.push(z));\n"
                      "return true;",
                      [next](std::string) { next(); });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 zoom_in(app);
                 page(app,
                      "for (let i = 0; i < 500 && window.zooms.length < 1; ++i)\n"
                      "  await new Promise(r => setTimeout(r, 20));\n"
                      "return JSON.stringify(window.zooms);",
                      [&, next](std::string r) {
                          back = r;
                          next();
                      });
             }}),
        0);
    EXPECT_EQ(blob_listen, "\"Command event.listen not allowed by ACL\"");
    EXPECT_EQ(blob_heard, "\"[]\"");
    EXPECT_EQ(back, "\"[1.25]\"");
}

// ---------------------------------------------------------------------------
// Keys go to the page first, the window items act on the window in use, the
// full screen key and item, and the calendar window beside the main one.

// Runs xdotool on the main window, focused first (as press_ctrl does), then
// `args`; `done` once it has ended.
void xdotool_on_main(GtkApp& app, std::vector<std::string> args, std::function<void()> done) {
    GtkWidget* window = app.webview_window("main")->gtk_widget();
    ASSERT_TRUE(window);
    GdkWindow* gdk = gtk_widget_get_window(window);
    ASSERT_TRUE(gdk);
    const std::string xid = std::to_string(gdk_x11_window_get_xid(gdk));
    std::vector<std::string> all = {"windowfocus", "--sync", xid};
    all.insert(all.end(), args.begin(), args.end());
    auto xdotool = std::make_shared<testing::Child>(testing::Command{"xdotool", all});
    ASSERT_TRUE(xdotool->started()) << xdotool->error();
    testing::gtk_when_exited(xdotool, [done = std::move(done)](testing::Exit exit) {
        EXPECT_TRUE(exit.ok()) << "xdotool: " << exit.describe();
        if (done) done();
    });
}

std::string clipboard_text() {
    gchar* text = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
    std::string out = text ? text : "";
    g_free(text);
    return out;
}

// A page that records every Ctrl key it gets sees Ctrl+C, Ctrl+V and Ctrl+Z.
// When it prevents their default, WebKit's copy, paste and undo do not run
// (the clipboard, the field and the typed text stay); when it does not, they
// run as before.
class GtkDesktopPageKeys : public GtkDesktop, public ::testing::WithParamInterface<bool> {};

TEST_P(GtkDesktopPageKeys, ThePageGetsTheEditKeysFirst) {
    const bool prevent = GetParam();
    const std::string text = "복사할 글 ✓";
    std::string keys, copied, pasted, after_undo;
    // The page's record once it holds `key` (the key event and what its
    // default did have then reached the program).
    auto recorded = [](GtkApp& app, const std::string& key, std::function<void(std::string)> then) {
        page(app,
             "for (let i = 0; i < 500 && !window.keys.includes(" + json::string_literal(key) +
                 "); ++i)\n"
                 "  await new Promise(r => setTimeout(r, 20));\n"
                 "return window.keys.join(' ');",
             then);
    };
    auto setup = [&](GtkApp& app, std::function<void()> next) {
        gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "before", -1);
        page(app,
             std::string("window.keys = [];\n"
                         "document.addEventListener('keydown', e => {\n"
                         "  if (!e.ctrlKey || e.key.length !== 1) return;\n"
                         "  window.keys.push(e.key);\n") +
                 (prevent ? "  if ('zcv'.includes(e.key)) e.preventDefault();\n" : "") +
                 "}, true);\n"
                 "const f = document.getElementById('note-text');\n"
                 "f.value = " +
                 json::string_literal(text) +
                 "; f.focus(); f.select();\n"
                 "return document.activeElement.id;",
             [next](std::string id) {
                 EXPECT_EQ(id, "\"note-text\"");
                 next();
             });
    };
    auto copy = [&](GtkApp& app, std::function<void()> next) {
        press_ctrl(app, "c", [&, next] {
            if (prevent)
                return recorded(app, "c", [&, next](std::string) {
                    copied = clipboard_text();
                    next();
                });
            wait_for(
                "the copied text", [&] { return (copied = clipboard_text()) == text; }, next);
        });
    };
    auto paste = [&](GtkApp& app, std::function<void()> next) {
        page(app, "document.getElementById('paste-here').focus(); return true;", [&, next](std::string) {
            press_ctrl(app, "v", [&, next] {
                recorded(app, "v", [&, next](std::string) {
                    page(app,
                         "const g = document.getElementById('paste-here');\n"
                         "for (let i = 0; i < 500 && " +
                             std::string(prevent ? "false" : "g.value === ''") +
                             "; ++i)\n"
                             "  await new Promise(r => setTimeout(r, 20));\n"
                             "return g.value;",
                         [&, next](std::string v) {
                             pasted = v;
                             next();
                         });
                });
            });
        });
    };
    auto type_then_undo = [&](GtkApp& app, std::function<void()> next) {
        xdotool_on_main(app, {"type", "xyz"}, [&, next] {
            page(app,
                 "const g = document.getElementById('paste-here');\n"
                 "for (let i = 0; i < 500 && !g.value.endsWith('xyz'); ++i)\n"
                 "  await new Promise(r => setTimeout(r, 20));\n"
                 "return g.value;",
                 [&, next](std::string typed) {
                     EXPECT_EQ(typed, json::string_literal(pasted == "\"\"" ? "xyz" : text + "xyz"));
                     press_ctrl(app, "z", [&, next] {
                         recorded(app, "z", [&, next](std::string record) {
                             keys = record;
                             page(app,
                                  "const g = document.getElementById('paste-here');\n"
                                  "for (let i = 0; i < 500 && " +
                                      std::string(prevent ? "false" : "g.value.endsWith('xyz')") +
                                      "; ++i)\n"
                                      "  await new Promise(r => setTimeout(r, 20));\n"
                                      "return g.value;",
                                  [&, next](std::string v) {
                                      after_undo = v;
                                      next();
                                  });
                         });
                     });
                 });
        });
    };
    EXPECT_EQ(run({setup, copy, paste, type_then_undo}), 0);
    EXPECT_EQ(keys, "\"c v z\"");
    if (prevent) {
        EXPECT_EQ(copied, "before");
        EXPECT_EQ(pasted, "\"\"");
        EXPECT_EQ(after_undo, "\"xyz\"");
    } else {
        EXPECT_EQ(copied, text);
        EXPECT_EQ(pasted, json::string_literal(text));
        EXPECT_EQ(after_undo, json::string_literal(text));
    }
}

INSTANTIATE_TEST_SUITE_P(Default, GtkDesktopPageKeys, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "Prevented" : "Left"; });

// What keeps a web content process apart from this one: "bwrap" above it,
// then each namespace of its own; empty for none.
std::string sandbox_of(long pid) {
    std::string seen;
    const auto above = pb::testing::ancestors_below_self(pb::testing::process_table(), pid);
    if (above && std::ranges::find(*above, "bwrap") != above->end()) seen += "bwrap";
    // Root may make the others without a user namespace, and bubblewrap
    // then makes none.
    std::vector<std::string> kinds{"mnt", "pid", "net", "uts"};
    if (::getuid() != 0) kinds.push_back("user");
    for (const std::string& kind : kinds) {
        std::error_code a, b;
        const auto theirs = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/ns/" + kind, a);
        const auto ours = std::filesystem::read_symlink("/proc/self/ns/" + kind, b);
        if (!a && !b && theirs != ours) seen += " " + kind;
    }
    return seen;
}

// The program with the desktop calendar window switched on.
class GtkDesktopWithCalendar : public GtkDesktop {
protected:
    void SetUp() override {
        GtkDesktop::SetUp();
        std::filesystem::create_directories(m_home / "data");
        std::ofstream(m_home / "data" / "desktop-widget.json") << R"({"enabled":true,"x":40,"y":40})";
    }

    // Waits until the calendar window is on screen with its page ready.
    static void calendar_ready(GtkApp& app, std::function<void(std::string)> then) {
        wait_for(
            "the calendar window",
            [&app] {
                auto w = app.webview_window("widget");
                return w && w->gtk_widget() && gtk_widget_get_mapped(w->gtk_widget());
            },
            [&app, then] {
                app.webview_window("widget")->call_async(
                    "for (let i = 0; i < 500 && document.documentElement.dataset.state !== 'ready'; ++i)\n"
                    "  await new Promise(r => setTimeout(r, 20));\n"
                    "return [location.href, document.title, document.documentElement.dataset.day || '',\n"
                    "        document.querySelectorAll('#blocks li').length, window.__pbDemoErrors || null];",
                    [then](Result<std::string> r) { then(r.ok() ? *r : r.error()); });
            });
    }
};

// With the demo page the calendar window shows the demo's calendar page of
// today (not an error page for the unreachable origin), in the web process
// of the main window, which runs in WebKit's sandbox.
TEST_F(GtkDesktopWithCalendar, TheCalendarWindowShowsTheDemosCalendarPage) {
    std::string seen;
    std::vector<std::string> sandboxes;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  calendar_ready(app, [&, next](std::string r) {
                      seen = r;
                      for (long pid : pb::testing::web_process_ids("WebKitWebProces"))
                          sandboxes.push_back(sandbox_of(pid));
                      next();
                  });
              }}),
              0);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    EXPECT_EQ(seen, std::string(R"(["pbapp://localhost/calendar.html","Plumeboard calendar",")") + day +
                        R"(",3,[]])");
    const std::string all = ::getuid() != 0 ? "bwrap mnt pid net uts user" : "bwrap mnt pid net uts";
    EXPECT_EQ(sandboxes, std::vector<std::string>{all});
}

// With the calendar window open and the main window in use, the window
// items act on the main window: Ctrl+M iconifies it while the calendar
// window stays mapped, and Ctrl+W hides it; so too when the page takes every
// Ctrl key it gets, which never sees those two.
class GtkDesktopWindowKeys : public GtkDesktopWithCalendar, public ::testing::WithParamInterface<bool> {};

TEST_P(GtkDesktopWindowKeys, TheWindowKeysActOnTheWindowInUse) {
    const bool page_takes = GetParam();
    std::unique_ptr<testing::Child> wm;
    std::string taken;
    bool calendar_mapped_after_minimize = false, calendar_mapped_after_close = false;
    bool main_minimized = false, main_hidden = false;
    auto calendar_mapped = [](GtkApp& app) {
        auto w = app.webview_window("widget");
        return w && gtk_widget_get_mapped(w->gtk_widget()) && !w->is_minimized().value_or(true);
    };
    EXPECT_EQ(
        run({[&](GtkApp& app, std::function<void()> next) {
                 calendar_ready(app, [next](std::string) { next(); });
             },
             [&](GtkApp& app, std::function<void()> next) { start_openbox(app, wm, next); },
             [&](GtkApp& app, std::function<void()> next) {
                 if (!page_takes) return next();
                 page_takes_ctrl_keys(app, next);
             },
             [&](GtkApp& app, std::function<void()> next) {
                 press_ctrl(app, "m", [&, next] {
                     wait_for(
                         "the iconified main window",
                         [&] {
                             return (main_minimized =
                                         app.webview_window("main")->is_minimized().value_or(false));
                         },
                         [&, next] {
                             calendar_mapped_after_minimize = calendar_mapped(app);
                             next();
                         });
                 });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 auto main = app.webview_window("main");
                 (void)main->unminimize();
                 (void)main->set_focus();
                 wait_for(
                     "the main window in use again",
                     [main] {
                         return main->is_focused().value_or(false) && !main->is_minimized().value_or(true);
                     },
                     next);
             },
             [&](GtkApp& app, std::function<void()> next) {
                 press_ctrl(app, "w", [&, next] {
                     wait_for(
                         "the hidden main window",
                         [&] {
                             return (main_hidden = !app.webview_window("main")->is_visible().value_or(true));
                         },
                         [&, next] {
                             calendar_mapped_after_close = calendar_mapped(app);
                             next();
                         });
                 });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 page(app, "return (window.taken || []).join(' ');", [&, next](std::string r) {
                     taken = r;
                     next();
                 });
             }}),
        0);
    EXPECT_TRUE(main_minimized);
    EXPECT_TRUE(calendar_mapped_after_minimize);
    EXPECT_TRUE(main_hidden);
    EXPECT_TRUE(calendar_mapped_after_close);
    EXPECT_EQ(taken, "\"\"");
    if (wm) wm->kill();
}

INSTANTIATE_TEST_SUITE_P(Pages, GtkDesktopWindowKeys, ::testing::Bool(),
                         [](const auto& p) { return p.param ? "PageTakesKeys" : "PageLeavesKeys"; });

// F11 enters full screen and leaves it (under a window manager, which does
// it on X); the View menu's item reads as what it would do.
TEST_F(GtkDesktop, F11TogglesFullScreenAndTheItemFollows) {
    std::unique_ptr<testing::Child> wm;
    std::vector<std::string> labels;
    std::vector<bool> states;
    auto full_screen = [](GtkApp& app) {
        GdkWindow* gdk = gtk_widget_get_window(app.webview_window("main")->gtk_widget());
        return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    };
    auto item_label = [](GtkApp& app) {
        GtkWidget* bar = find_menu_bar(app.webview_window("main")->gtk_widget());
        GtkWidget* view = bar ? submenu_titled(bar, "View") : nullptr;
        const auto items = view ? labels_of(view) : std::vector<std::string>{};
        return items.empty() ? std::string("<none>") : items.front();
    };
    auto press_f11 = [&](bool want) {
        return [&, want](GtkApp& app, std::function<void()> next) {
            xdotool_on_main(app, {"key", "F11"}, [&, want, next] {
                wait_for(
                    want ? "full screen" : "the window out of full screen",
                    [&, want] {
                        return full_screen(app) == want &&
                               item_label(app) == (want ? "Exit Full Screen" : "Enter Full Screen");
                    },
                    [&, next] {
                        states.push_back(full_screen(app));
                        labels.push_back(item_label(app));
                        next();
                    });
            });
        };
    };
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                       labels.push_back(item_label(app));
                       start_openbox(app, wm, next);
                   },
                   press_f11(true), press_f11(false)}),
              0);
    EXPECT_EQ(labels,
              (std::vector<std::string>{"Enter Full Screen", "Exit Full Screen", "Enter Full Screen"}));
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    if (wm) wm->kill();
}

// Notifications posted while the server holds its answers, after it was
// killed holding them and once a new one runs reach the new one, each once
// and in order; a click on one there brings the hidden main window back.
TEST_F(GtkDesktop, NotificationsOutliveAStalledServerAndAClickOnTheNextOneBringsTheWindowBack) {
    auto post = [](std::string tag) {
        return [tag](GtkApp& app, std::function<void()> next) {
            page(app,
                 "const n = new Notification('" + tag + "', {body: '본문', tag: '" + tag +
                     "'});\n"
                     "return await new Promise(r => { n.addEventListener('show', () => r('shown'));\n"
                     "                                 n.addEventListener('error', () => r('refused')); });",
                 [next](std::string r) {
                     EXPECT_EQ(r, "\"shown\"");
                     next();
                 });
        };
    };
    auto received = [this](std::size_t n) {
        return [this, n](GtkApp&, std::function<void()> next) {
            wait_for(
                "the server's notifications", [this, n] { return m_notifications->received().size() >= n; },
                next);
        };
    };
    std::vector<std::string> tags;
    bool back = false;
    m_notifications->hold_answers();
    EXPECT_EQ(run({post("A"), post("A2"), post("A3"), received(3),
                   [&](GtkApp&, std::function<void()> next) {
                       m_notifications.reset();  // killed, holding its answers
                       next();
                   },
                   post("B"),
                   [&](GtkApp&, std::function<void()> next) {
                       m_notifications = std::make_unique<testing::FakeNotificationServer>();
                       ASSERT_TRUE(m_notifications->start()) << m_notifications->error();
                       next();
                   },
                   post("C"), post("D"), received(6),
                   [&](GtkApp& app, std::function<void()> next) {
                       (void)app.webview_window("main")->hide();
                       wait_for(
                           "the main window hidden",
                           [&] { return !app.webview_window("main")->is_visible().value_or(true); }, next);
                   },
                   [&](GtkApp& app, std::function<void()> next) {
                       const auto got = m_notifications->received();
                       for (const auto& n : got) tags.push_back(n.summary);
                       m_notifications->invoke_action(got[3].id, "default");
                       wait_for(
                           "the main window back",
                           [&] { return (back = app.webview_window("main")->is_visible().value_or(false)); },
                           next);
                   }}),
              0);
    EXPECT_EQ(tags, (std::vector<std::string>{"A", "A2", "A3", "B", "C", "D"}));
    EXPECT_TRUE(back);
}

// On xfce4-notifyd, which shows the actions as buttons and takes a click on
// the notification itself as its dismissal, that click brings the hidden
// main window back. The server keeps its settings through xfconfd; both
// run on the test's bus with their files in the test's folder.
TEST_F(GtkDesktop, AClickOnTheNotificationOnXfceBringsTheMainWindowBack) {
    m_notifications.reset();
    const std::map<std::string, std::optional<std::string>> env = {
        {"XDG_CONFIG_HOME", (m_root / "xdg/config").string()},
        {"XDG_CACHE_HOME", (m_root / "xdg/cache").string()},
        {"XDG_DATA_HOME", (m_root / "xdg/data").string()}};
    testing::Child xfconfd({"/usr/lib/x86_64-linux-gnu/xfce4/xfconf/xfconfd", {}, env});
    ASSERT_TRUE(xfconfd.started()) << xfconfd.error();
    testing::Child notifyd({"/usr/lib/x86_64-linux-gnu/xfce4/notifyd/xfce4-notifyd", {}, env});
    ASSERT_TRUE(notifyd.started()) << notifyd.error();
    const auto owned = testing::run_child(
        {"gdbus", {"wait", "--session", "--timeout", "60", "org.freedesktop.Notifications"}});
    ASSERT_TRUE(owned.exit.ok()) << "xfce4-notifyd took no name: " << owned.exit.describe() << notifyd.err();

    bool shown_hidden = false, back = false;
    EXPECT_EQ(
        run({[&](GtkApp& app, std::function<void()> next) {
                 (void)app.webview_window("main")->hide();
                 page(app,
                      "const n = new Notification('제목', {body: '본문을 누르면 창이 돌아옵니다'});\n"
                      "return await new Promise(r => { n.addEventListener('show', () => r('shown'));\n"
                      "                                 n.addEventListener('error', () => r('refused')); });",
                      [&, next](std::string r) {
                          EXPECT_EQ(r, "\"shown\"");
                          shown_hidden = !app.webview_window("main")->is_visible().value_or(true);
                          next();
                      });
             },
             [&](GtkApp& app, std::function<void()> next) {
                 // The pointer comes from the screen's corner as a mouse
                 // moves, onto the notification's text, and clicks.
                 auto click = std::make_shared<testing::Child>(testing::Command{
                     "sh",
                     {"-c",
                      "set -e\n"
                      "wid=$(xdotool search --sync --onlyvisible --class xfce4-notifyd | head -n 1)\n"
                      "eval \"$(xdotool getwindowgeometry --shell \"$wid\")\"\n"
                      "xdotool mousemove 0 0 mousemove_relative --sync -- $((X + 24)) $((Y + 44)) click "
                      "1\n"}});
                 ASSERT_TRUE(click->started()) << click->error();
                 testing::gtk_when_exited(click, [&, next](testing::Exit exit) {
                     EXPECT_TRUE(exit.ok()) << "the click: " << exit.describe();
                     wait_for(
                         "the main window back",
                         [&] { return (back = app.webview_window("main")->is_visible().value_or(false)); },
                         next);
                 });
             }}),
        0);
    EXPECT_TRUE(shown_hidden);
    EXPECT_TRUE(back);
}

// Where WebKit's sandbox cannot start the program ends before WebKit tries,
// with one line naming the switch: without bubblewrap, and for a user other
// than root without user namespaces (a user namespace whose user may make
// no more, entered as its unmapped user).
struct NoSandboxCase {
    std::string name;
    testing::Command command;
    std::string reason;
    friend void PrintTo(const NoSandboxCase& c, std::ostream* os) { *os << c.name; }
};

class GtkDesktopNoSandbox : public ::testing::TestWithParam<NoSandboxCase> {};

TEST_P(GtkDesktopNoSandbox, EndsWithOneLineNamingTheSwitch) {
    const auto& c = GetParam();
    if (c.name == "WithoutUserNamespaces") {
        // The host must let this test make the one namespace it takes away.
        const auto probe = testing::run_child(
            {"unshare",
             {"--user", "--map-root-user", "sh", "-c", "echo 1 >/proc/sys/user/max_user_namespaces"}});
        if (probe.code() != 0) GTEST_SKIP() << "no user namespace to take away: " << probe.err;
    }
    const auto out = testing::run_child(c.command);
    EXPECT_EQ(out.code(), 1) << out.err;
    EXPECT_EQ(out.out, "");
    ASSERT_EQ(std::ranges::count(out.err, '\n'), 1) << out.err;
    EXPECT_TRUE(out.err.starts_with("plumeboard-desktop: the web pages' sandbox cannot start (")) << out.err;
    EXPECT_NE(out.err.find(c.reason), std::string::npos) << out.err;
    EXPECT_TRUE(out.err.ends_with("); PB_WEB_SANDBOX=off runs them without it\n")) << out.err;
}

INSTANTIATE_TEST_SUITE_P(
    Default, GtkDesktopNoSandbox,
    ::testing::Values(
        NoSandboxCase{"WithoutBubblewrap",
                      {PB_DESKTOP_EXE, {"--demo-page"}, {{"PATH", "/nonexistent"}}},
                      "bwrap is not installed"},
        NoSandboxCase{
            "WithoutUserNamespaces",
            {"unshare",
             {"--user", "--map-root-user", "sh", "-c",
              "echo 1 >/proc/sys/user/max_user_namespaces && exec unshare --user \"$0\" --demo-page",
              PB_DESKTOP_EXE}},
            "bwrap: "}),
    [](const auto& p) { return p.param.name; });

}  // namespace
}  // namespace pb::app
