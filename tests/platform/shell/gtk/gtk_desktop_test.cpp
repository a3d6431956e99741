// The program on the GTK backend, through the real webview on the embedded
// demo page: page calls over the real bridge, the access check for a
// sub-frame, the navigation guard with the opener replaced, zoom, and a
// second launch handing its deep link (or a reopen) to this instance.

#include <gio/gio.h>
#include <glib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/json/writer.hpp"
#include "core/main_queue.hpp"
#include "gtk_desktop.hpp"
#include "platform/shell/gtk/gtk_menus.hpp"
#include "support/fake_dbus/fake_dbus.hpp"

namespace pb::app {
namespace {

using shell::gtk::GtkApp;
using shell::gtk::GtkWebviewWindow;

constexpr double kStepDeadline = 20.0;  // seconds a step may wait for the page
constexpr double kRunDeadline = 90.0;   // seconds a whole run may take

// Runs the program on the demo page, then `script` once the page reports
// ready; the script ends the run with finish().
class GtkDesktop : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_watcher.start()) << m_watcher.error();
        ASSERT_TRUE(m_notifications.start()) << m_notifications.error();
        m_home = std::filesystem::temp_directory_path() /
                 ("pb-gtk-desktop-" + std::to_string(static_cast<long>(::getpid())));
        std::filesystem::remove_all(m_home);
        std::filesystem::create_directories(m_home);
        ::setenv("PB_HOME", m_home.c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(m_home); }

    // The step runner: each step gets `next` to call when it is done.
    using Step = std::function<void(GtkApp&, std::function<void()> next)>;

    int run(std::vector<Step> steps) {
        GtkDesktopOptions o;
        o.args = {"plumeboard-desktop"};
        o.demo_page = true;
        o.web_sandbox = false;  // the sandbox cannot start in the test container
        o.launcher = [this](const std::string& uri) -> Status {
            std::lock_guard lock(m_mutex);
            m_opened.push_back(uri);
            return {};
        };
        o.on_started = [this](GtkApp& app) {
            m_app = &app;
            // A page that never reports ready, or a step that never ends,
            // ends the run as a failure instead of hanging it.
            m_guard = main_queue().post_after(kRunDeadline, [this] {
                ADD_FAILURE() << "the run did not end in time";
                finish();
            });
        };
        auto shared = std::make_shared<std::vector<Step>>(std::move(steps));
        o.on_demo_ready = [this, shared] { run_step(shared, 0); };
        return run_gtk_desktop(std::move(o));
    }

    void run_step(std::shared_ptr<std::vector<Step>> steps, std::size_t i) {
        if (i >= steps->size() || ::testing::Test::HasFatalFailure()) return finish();
        (*steps)[i](*m_app,
                    [this, steps, i] { main_queue().post([this, steps, i] { run_step(steps, i + 1); }); });
    }

    void finish() {
        if (m_guard) m_guard->cancel();
        if (m_app) m_app->handle().exit(0);
    }

    // Fails the test and ends the run when it has not ended in time.
    std::shared_ptr<WorkItem> main_queue_deadline() { return nullptr; }

    // Runs `body` in the page and hands its JSON result on.
    static void page(GtkApp& app, const std::string& body, std::function<void(std::string)> then) {
        auto main = app.webview_window("main");
        ASSERT_TRUE(main);
        main->call_async(body, [then](Result<std::string> r) {
            EXPECT_TRUE(r.ok()) << r.error();
            then(r.ok() ? *r : std::string("<failed>"));
        });
    }

    // Polls `done` on the main queue until it holds; a failure after the deadline.
    static void wait_for(const std::string& what, std::function<bool()> done, std::function<void()> then,
                         double waited = 0) {
        if (done()) return then();
        if (waited > kStepDeadline) {
            ADD_FAILURE() << "gave up waiting for " << what;
            return then();
        }
        main_queue().post_after(0.02,
                                [what, done, then, waited] { wait_for(what, done, then, waited + 0.02); });
    }

    std::vector<std::string> opened() {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

    testing::FakeStatusNotifierWatcher m_watcher;
    testing::FakeNotificationServer m_notifications;
    std::filesystem::path m_home;
    GtkApp* m_app = nullptr;
    std::shared_ptr<WorkItem> m_guard;
    std::mutex m_mutex;
    std::vector<std::string> m_opened;
};

// The headless driver's answer line for one call, on the same PB_HOME.
std::string headless_answer(const std::string& call_line) {
    const std::string cmd = std::string("printf '%s\\n' '") + call_line + "' '{\"tray\":\"tray_quit\"}' | '" +
                            PB_DESKTOP_EXE + "' --headless 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return "<no headless run>";
    std::string out;
    char buf[4096];
    while (std::fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        if (line.rfind("{\"id\":1,", 0) == 0) out = line.substr(0, line.find_last_not_of("\n") + 1);
    }
    ::pclose(p);
    return out;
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
    std::vector<std::string> expected;
    for (const auto& c : cases)
        expected.push_back(headless_answer(std::string("{\"id\":1,\"call\":\"") + c.command +
                                           "\",\"args\":" + c.args + "}"));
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
// a sandboxed frame (an opaque origin) is refused by the access check.
TEST_F(GtkDesktop, ACallFromASubFrameIsRefusedByTheAccessCheck) {
    std::string reply;
    EXPECT_EQ(run({[&](GtkApp& app, std::function<void()> next) {
                  page(app, R"JS(
const frame = document.createElement("iframe");
frame.sandbox = "allow-scripts";
frame.srcdoc = "<script>" +
  "window.addEventListener('message', e => { if (e.data && e.data.__pb === 'reply') parent.postMessage({sub: e.data}, '*'); });" +
  "parent.postMessage({__pb: 'invoke', id: 1, cmd: 'get_app_zoom', args: {}, top: true, url: 'pbapp://localhost/index.html'}, '*');" +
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
    std::vector<const char*> argv{PB_DESKTOP_EXE};
    for (const auto& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    GError* error = nullptr;
    GSubprocess* child = g_subprocess_newv(argv.data(), G_SUBPROCESS_FLAGS_NONE, &error);
    if (!child) {
        ADD_FAILURE() << "second launch: " << (error ? error->message : "?");
        if (error) g_error_free(error);
        return done(-1);
    }
    auto* cb = new std::function<void(int)>(std::move(done));
    g_subprocess_wait_async(
        child, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<std::function<void(int)>> f(static_cast<std::function<void(int)>*>(data));
            g_subprocess_wait_finish(G_SUBPROCESS(source), result, nullptr);
            const int status = g_subprocess_get_if_exited(G_SUBPROCESS(source))
                                   ? g_subprocess_get_exit_status(G_SUBPROCESS(source))
                                   : -1;
            g_object_unref(source);
            (*f)(status);
        },
        cb);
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

}  // namespace
}  // namespace pb::app
