/*
 * Exercises program start-up and shutdown on the headless backend: what gets registered, the order
 * of the setup steps, which failures end the process with 101, and how close, page-load,
 * termination and quit events act on a running app. Recorded setup steps and the fixture's overlay
 * recorders append to one shared calls() log, so the order between the two kinds can be compared
 * directly. Window operations and the exit code land in the separate records() of the backend in
 * use. Tests either start the app through the fixture or create a backend of their own and go
 * through run() or build(). Both logs accumulate, so loops clear calls() before each case and take
 * a new backend or clear its records.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "shell_fixture.hpp"
#include "src/lib/managed_state.hpp"

namespace pb {
namespace {

using testing::calls;
using testing::ShellTest;

// Setup steps that record themselves; `fail` names a step that fails.
SetupSteps recording_steps(std::string fail = {}, bool widget_enabled = false, double zoom = 1.25) {
    SetupSteps s;
    // The lambdas capture by value because the returned steps are called long after this
    // function's parameters are gone.
    s.load_zoom_settings = [zoom](const shell::AppHandle&) {
        calls().push_back("load_zoom_settings");
        return ZoomSettings{zoom, true};
    };
    s.add_view_menu_items = [fail](const shell::AppHandle& app) -> Result<std::shared_ptr<shell::Menu>> {
        calls().push_back("add_view_menu_items");
        // The call is logged before the failure is returned, so a failing step is still the last
        // entry in calls().
        if (fail == "menu") return Err{"menu broke"};
        return app.menus().default_menu();
    };
    s.apply_stored_zoom = [](const shell::AppHandle&, double z) {
        // std::to_string prints six decimals, so 1.25 becomes "1.250000" and the first four
        // characters give "1.25".
        calls().push_back("apply_stored_zoom " + std::to_string(z).substr(0, 4));
    };
    // The returned flag decides whether setup goes on to open_desktop_widget_window; an error ends
    // start-up instead.
    s.build_tray = [fail, widget_enabled](const shell::AppHandle&) -> Result<bool> {
        calls().push_back("build_tray");
        if (fail == "tray") return Err{"tray broke"};
        return widget_enabled;
    };
    s.open_desktop_widget_window = [](const shell::AppHandle&) {
        calls().push_back("open_desktop_widget_window");
    };
    s.spawn_direct_updater = [](const shell::AppHandle&) { calls().push_back("spawn_direct_updater"); };
    s.ensure_main_window_on_screen = [](shell::Window& w) {
        // Logging the label lets a test see which window was placed, not just that a placement
        // happened.
        calls().push_back("ensure_main_window_on_screen " + w.label());
    };
    return s;
}

// Standard error without the lines of update passes: tests that start the
// program with the default steps leave a pass on a detached thread, and its
// line ("[plumeboard] updater unavailable: …") may land in any later capture.
std::string without_update_pass_lines(const std::string& text) {
    // Copies the text line by line and drops those that begin with the update prefix. Given
    // "[plumeboard] updater x\nfoo\n", only "foo\n" is returned.
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        // The end lies one past the newline, so kept lines retain theirs. A last line without a
        // newline ends at text.size(), which also ends the loop.
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        // rfind with position 0 matches only at the start of the line. The configuration failure
        // line starts with "[plumeboard] the", so it is kept.
        if (line.rfind("[plumeboard] update", 0) != 0) out.append(line);
        at = end;
    }
    return out;
}

shell::WindowOptions labelled(std::string label) {
    shell::WindowOptions o;
    o.label = std::move(label);
    return o;
}

// Assembles the builder without building an app, so neither a backend nor the fixture is needed.
TEST(Startup, RegistrationOrder) {
    const auto builder = assemble_builder(default_setup_steps());
    EXPECT_EQ(builder.registrations(),
              (std::vector<std::string>{"plugin:notification", "plugin:dialog", "plugin:opener",
                                        "plugin:pb-navigation-guard", "invoke_handler", "plugin:updater",
                                        "hook:page_load", "hook:web_content_terminated", "hook:menu_event",
                                        "hook:setup", "hook:window_event"}));
    // An assertion rather than an expectation, because the next lines index up to plugins[4].
    ASSERT_EQ(builder.plugins.size(), 5u);
    EXPECT_TRUE(builder.plugins[3].on_navigation) << "only the guard decides navigations";
    // The updater is registered after the invoke handler but is still the fifth plugin, hence
    // index 4 here.
    for (std::size_t i : {0u, 1u, 2u, 4u}) EXPECT_FALSE(builder.plugins[i].on_navigation);
}

// The three native entries come from the fixture's recorders and the others from recording_steps.
// With the widget switch off, the full comparison also shows that no widget window is opened.
TEST_F(ShellTest, SetupRunsItsStepsInOrder) {
    start(config::generate_app_context(), recording_steps());
    EXPECT_EQ(calls(), (std::vector<std::string>{
                           "load_zoom_settings", "native:set_action_callback", "native:set_anchor_callback",
                           "native:bootstrap", "add_view_menu_items", "apply_stored_zoom 1.25", "build_tray",
                           "spawn_direct_updater", "ensure_main_window_on_screen main"}));
    // The managed state must hold exactly what load_zoom_settings returned, here 1.25 and true.
    auto zoom = handle().try_state<ZoomState>();
    ASSERT_NE(zoom, nullptr);
    EXPECT_DOUBLE_EQ(zoom->zoom, 1.25);
    EXPECT_TRUE(zoom->unified);
    auto notch = handle().try_state<MacNotchState>();
    ASSERT_NE(notch, nullptr);
    // Setup registers the notch state with an empty session.
    EXPECT_FALSE(notch->session.has_value());
    EXPECT_TRUE(shared_app_handle().get().has_value());
}

TEST_F(ShellTest, EnabledDesktopWidgetOpensBeforeTheUpdaterAndPlacement) {
    start(config::generate_app_context(), recording_steps({}, true));
    // Only the last four calls matter here; the earlier ones are covered by the test of the full
    // order.
    const std::vector<std::string> tail(calls().end() - 4, calls().end());
    EXPECT_EQ(tail, (std::vector<std::string>{"build_tray", "open_desktop_widget_window",
                                              "spawn_direct_updater", "ensure_main_window_on_screen main"}));
}

TEST_F(ShellTest, MissingMainWindowSkipsOnlyThePlacement) {
    auto context = config::generate_app_context();
    // With no configured windows there is no "main" to hand to the placement step, which takes a
    // window reference. The updater step before it must still run and so becomes the last call.
    context.app.windows.clear();
    start(std::move(context), recording_steps());
    EXPECT_EQ(calls().back(), "spawn_direct_updater");
}

TEST_F(ShellTest, SharedAppHandleIsSetBeforeTheOverlayCallbacks) {
    // The recorder of set_action_callback checks the cell when it is called.
    notch_native().set_action_callback = [](PBJsonCallback) {
        // Replaces the recorder that SetUp installed; TearDown puts the saved table back, so the
        // change does not reach the next test.
        calls().push_back(shared_app_handle().get() ? "handle set" : "handle empty");
    };
    start(config::generate_app_context(), recording_steps());
    // Index 1 is the overlay callback, since load_zoom_settings is logged first at index 0.
    EXPECT_EQ(calls()[1], "handle set");
}

TEST(SharedAppHandle, FirstValueWins) {
    SharedAppHandle cell;
    EXPECT_FALSE(cell.get().has_value());
    ManualMainQueue& q = testing::test_queue();
    // Two backends give two separate apps, so the handles offered to the cell can be told apart.
    shell::headless::HeadlessBackend b1(q), b2(q);
    auto a1 = b1.build({}, config::generate_app_context().app);
    auto a2 = b2.build({}, config::generate_app_context().app);
    ASSERT_TRUE(a1.ok() && a2.ok());
    EXPECT_TRUE(cell.set((*a1)->handle()));
    EXPECT_FALSE(cell.set((*a2)->handle()));
    // Comparing core addresses shows that the refused second set left the first app's handle in
    // place.
    EXPECT_EQ(&cell.get()->core(), &(*a1)->handle().core());
}

// A failing menu or tray step ends start-up; later steps never run.
TEST_F(ShellTest, FailingMenuOrTrayEndsStartup) {
    struct Case {
        const char* fail;
        // The last two calls expected: the step just before the failing one, then the failing one
        // itself.
        std::vector<std::string> last_steps;
    };
    const Case cases[] = {
        {"menu", {"native:bootstrap", "add_view_menu_items"}},
        {"tray", {"apply_stored_zoom 1.25", "build_tray"}},
    };
    for (const auto& c : cases) {
        calls().clear();
        // A new backend per case keeps its records, and with them the final exit record, apart
        // from the other case.
        shell::headless::HeadlessBackend b(queue);
        StartupEnvironment env;
        env.steps = recording_steps(c.fail);
        ::testing::internal::CaptureStderr();
        // Goes through run() rather than the fixture's start(), because the exit code and the
        // error line are part of what is checked.
        EXPECT_EQ(run(b, env), 101) << c.fail;
        const std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(std::string(c.fail) + " broke"), std::string::npos) << err;
        // Guards the end() - 2 below, which would be out of range with fewer than two calls.
        ASSERT_GE(calls().size(), 2u);
        EXPECT_EQ(std::vector<std::string>(calls().end() - 2, calls().end()), c.last_steps) << c.fail;
        // These failures happen after the backend has begun to run, so the exit is recorded,
        // unlike the failures in the next test.
        EXPECT_EQ(b.records().back(), R"({"exit":101})");
    }
}

TEST_F(ShellTest, StartupFailuresExitWith101AndTheirLine) {
    struct Case {
        const char* name;
        // Receives both the environment and the backend, since some failures are injected in one
        // and some in the other.
        std::function<void(StartupEnvironment&, shell::headless::HeadlessBackend&)> arrange;
        std::string line;
    };
    const Case cases[] = {
        {"configuration thread fails",
         [](StartupEnvironment& env, auto&) {
             env.generate_context = []() -> config::GeneratedContext {
                 // The exception is thrown inside the configuration step; its message must
                 // reappear at the end of the expected line.
                 throw std::logic_error("frontend location: bad");
             };
         },
         "[plumeboard] the generated configuration failed during its creation: frontend location: bad\n"},
        {"thread cannot start",
         [](StartupEnvironment& env, auto&) {
             env.start_thread = [](std::string, std::size_t, async::Detach,
                                   std::function<void()>) -> Result<async::NamedThread> {
                 // Returning an error instead of a thread means the configuration body never runs.
                 // The error text is appended to the line that names the 8MiB stack.
                 return Err{"Resource temporarily unavailable"};
             };
         },
         "unable to create thread with 8MiB stack: Resource temporarily unavailable\n"},
        {"build fails",
         [](StartupEnvironment&, shell::headless::HeadlessBackend& b) { b.fail("plugin.updater.setup"); },
         "error while building Plumeboard: plugin updater failed to set up\n"},
    };
    for (const auto& c : cases) {
        shell::headless::HeadlessBackend b(queue);
        StartupEnvironment env;
        // Recording steps are used so that an empty calls() further down proves that none of them
        // ran.
        env.steps = recording_steps();
        c.arrange(env, b);
        calls().clear();
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(run(b, env), 101) << c.name;
        // The comparison is exact, so lines from update passes still running from other tests have
        // to be filtered out first.
        EXPECT_EQ(without_update_pass_lines(::testing::internal::GetCapturedStderr()), c.line) << c.name;
        EXPECT_TRUE(b.records().empty()) << c.name << ": no window before the failure";
        EXPECT_TRUE(calls().empty()) << c.name << ": setup never ran";
    }
}

// The program's own steps: a failing menu or tray ends start-up before the
// later steps; any other failing operation is absorbed and setup goes on to
// the updater and the placement.
TEST_F(ShellTest, ProgramStepsAbsorbAllButMenuAndTrayFailures) {
    struct Case {
        // Name of the backend operation made to fail, as passed to fail().
        const char* fail;
        bool starts;
    };
    const Case cases[] = {
        {"app_data_dir", true},            // zoom settings and widget switch fall back
        {"window.main.set_zoom", true},    // stored zoom not applied
        {"window.main.inner_size", true},  // size correction
        {"window.widget.create", true},    // desktop calendar window (switch on)
        {"window.main.cursor_position", true},
        {"window.main.set_outer_position", true},
        {"menu.set_app_menu", false},
        {"menu.item.zoom_in", false},
        {"menu.check_item.tray_widget", false},
        {"tray.create", false},
    };
    const std::filesystem::path dir = data_dir / "files";
    std::filesystem::create_directories(dir);
    // Written once and read by each case. The zoom differs from 1 and the widget is switched on,
    // so a successful read leaves visible traces in the records.
    std::ofstream(dir / "zoom") << R"({"unified":false,"version":2,"zoom":1.5})";
    std::ofstream(dir / "desktop-widget.json") << R"({"enabled":true,"x":null,"y":null})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fail);
        shell::headless::HeadlessBackend b(queue);
        b.set_app_data_dir(dir);
        b.fail(c.fail);
        SetupSteps steps = default_setup_steps();
        // Only this step is replaced. It keeps an update pass from starting and marks that setup
        // got past the menu and tray steps.
        steps.spawn_direct_updater = [](const shell::AppHandle&) {
            calls().push_back("spawn_direct_updater");
        };
        // Building and starting separately, instead of calling run(), gives access to the start
        // status and to the app's state after a failure.
        auto built = b.build(assemble_builder(steps), config::generate_app_context().app);
        ASSERT_TRUE(built.ok());
        calls().clear();
        ::testing::internal::CaptureStderr();
        const Status st = static_cast<shell::headless::HeadlessApp&>(**built).start(&handle_run_event);
        (void)::testing::internal::GetCapturedStderr();
        EXPECT_EQ(st.ok(), c.starts);
        const bool spawned = std::count(calls().begin(), calls().end(), "spawn_direct_updater") == 1;
        EXPECT_EQ(spawned, c.starts);
        const auto records = b.records();
        // A prefix match, because the create record continues with further fields.
        const bool widget_opened = std::any_of(records.begin(), records.end(), [](const std::string& r) {
            return r.rfind(R"({"window":"widget","op":"create")", 0) == 0;
        });
        const std::string fail = c.fail;
        // The widget opens only if start-up passes the tray step, the creation itself works and
        // the stored switch can be read. Without the data directory the switch counts as off.
        EXPECT_EQ(widget_opened, c.starts && fail != "window.widget.create" && fail != "app_data_dir");
        const bool zoomed = std::count(records.begin(), records.end(),
                                       R"({"window":"main","op":"set_zoom","zoom":1.5})") == 1;
        // The zoom is applied after the menu step but before the tray. With "tray.create" failing,
        // start-up ends yet the 1.5 record is present; with "menu.item.zoom_in" failing it is
        // absent.
        EXPECT_EQ(zoomed, fail != "app_data_dir" && fail != "window.main.set_zoom" &&
                              fail != "menu.set_app_menu" && fail != "menu.item.zoom_in");
        if (!c.starts) {
            EXPECT_TRUE((*built)->handle().try_state<MacNotchState>()) << "the steps before it ran";
        }
    }
}

TEST(Startup, ConfigurationIsBuiltOnItsOwn8MiBThread) {
    std::size_t stack = 0;
    std::string thread_name;
    StartupEnvironment env;
    // Notes the requested stack size and then starts a real thread, so the configuration is still
    // produced the normal way.
    env.start_thread = [&](std::string name, std::size_t size, async::Detach d, std::function<void()> body) {
        stack = size;
        return async::start_thread(std::move(name), size, d, std::move(body));
    };
    env.generate_context = [&] {
        thread_name = async::current_thread_name();
        return config::generate_app_context();
    };
    auto ctx = build_context(env);
    ASSERT_TRUE(ctx.ok());
    // 8 * 1024 * 1024 = 8388608 bytes.
    EXPECT_EQ(stack, 8388608u);
    EXPECT_EQ(thread_name, "pb-app-context");
    EXPECT_EQ(ctx->app.windows.size(), 1u);
}

TEST_F(ShellTest, CloseRequestHidesEveryWindow) {
    auto& app = start();
    ASSERT_TRUE(handle().create_window(labelled("widget")).ok());
    // Drops the records of start-up and of the widget's creation, so that only the two hides
    // remain to compare.
    backend.clear_records();
    app.request_close("main");
    app.request_close("widget");
    // A close request hides the window instead of destroying it, so both windows can still be
    // looked up.
    EXPECT_NE(handle().window("main"), nullptr);
    EXPECT_NE(handle().window("widget"), nullptr);
    EXPECT_FALSE(*handle().window("main")->is_visible());
    EXPECT_EQ(backend.records(), (std::vector<std::string>{R"({"window":"main","op":"hide"})",
                                                           R"({"window":"widget","op":"hide"})"}));
    // A failing hide is dropped; the window stays.
    backend.fail("window.main.hide");
    app.request_close("main");
    EXPECT_NE(handle().window("main"), nullptr);
}

TEST_F(ShellTest, MainPageLoadAndContentTerminationClearTheOverlaySession) {
    auto& app = start();
    auto state = handle().try_state<MacNotchState>();
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(handle().create_window(labelled("widget")).ok());
    // Sets a session again before each case; otherwise one cleared by an earlier case would make
    // the next look as if it had cleared it too.
    auto begin = [&] { state->session = mac_notch::NotchSession{"nonce-1", 3, {}}; };

    struct Case {
        const char* name;
        std::function<void()> act;
        bool clears;
        bool reloads;
    };
    const Case cases[] = {
        {"started in main",
         [&] { app.page_load("main", "https://plumeboard.app/", shell::PageLoadPhase::Started); }, true,
         false},
        {"finished in main",
         [&] { app.page_load("main", "https://plumeboard.app/", shell::PageLoadPhase::Finished); }, false,
         false},
        {"started in widget",
         [&] {
             app.page_load("widget", "https://plumeboard.app/?widget=calendar",
                           shell::PageLoadPhase::Started);
         },
         false, false},
        {"terminated in main", [&] { app.web_content_terminated("main"); }, true, true},
        {"terminated in widget", [&] { app.web_content_terminated("widget"); }, false, false},
    };
    for (const auto& c : cases) {
        begin();
        calls().clear();
        backend.clear_records();
        c.act();
        // Only a load that starts in main, or its content process ending, drops the session. The
        // finished phase leaves it, and so does the widget.
        EXPECT_EQ(!state->session.has_value(), c.clears) << c.name;
        // The managed session and the native overlay must be cleared together, or neither of them.
        EXPECT_EQ(calls(), c.clears ? std::vector<std::string>{"native:clear"} : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(backend.records(), c.reloads
                                         ? std::vector<std::string>{R"({"window":"main","op":"reload"})"}
                                         : std::vector<std::string>{})
            << c.name;
    }
    // A failed reload is dropped.
    backend.fail("window.main.reload");
    begin();
    app.web_content_terminated("main");
    // The session is gone even though the reload failed.
    EXPECT_FALSE(state->session.has_value());
}

TEST_F(ShellTest, LabelsDifferingOnlyInCaseAreNotMain) {
    auto& app = start();
    // A real window named "Main" exists, so the events reach an existing window and only the exact
    // label comparison can exclude it.
    ASSERT_TRUE(handle().create_window(labelled("Main")).ok());
    auto state = handle().try_state<MacNotchState>();
    state->session = mac_notch::NotchSession{"n", std::nullopt, {}};
    calls().clear();
    app.page_load("Main", "https://plumeboard.app/", shell::PageLoadPhase::Started);
    app.web_content_terminated("Main");
    EXPECT_TRUE(state->session.has_value());
    EXPECT_TRUE(calls().empty());
}

TEST_F(ShellTest, ClearWithoutManagedStateOnlyClearsTheOverlay) {
    // An empty builder has no setup hook, so no MacNotchState is registered. The native overlay
    // must be cleared all the same.
    auto app = backend.build({}, config::generate_app_context().app);
    ASSERT_TRUE(app.ok());
    clear_notch_for_app((*app)->handle());
    EXPECT_EQ(calls(), (std::vector<std::string>{"native:clear"}));
}

TEST_F(ShellTest, TrayQuitEndsTheLoopWithZeroAndClearsTheOverlay) {
    shell::headless::HeadlessBackend b(queue);
    int steps = 0;
    b.set_driver([&](shell::headless::HeadlessApp& a) {
        // The first driver call sends the quit item and returns true; any later call returns false
        // without sending it again.
        if (++steps > 1) return false;
        EXPECT_TRUE(a.tray_menu_event("tray_quit"));
        return true;
    });
    // No environment is passed, so the program's defaults build the tray that holds tray_quit.
    EXPECT_EQ(run(b), 0);
    EXPECT_EQ(calls().back(), "native:clear");
    EXPECT_EQ(b.records().back(), R"({"exit":0})");
}

}  // namespace
}  // namespace pb
