// The shell runtime against a backend written here from nothing but the
// hooks: if these pass, a new backend needs no answer, check or lifecycle
// text of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/shell/runtime/runtime.hpp"

namespace pb::shell {
namespace {

// Everything the fake backend was asked to do, in order.
using Log = std::vector<std::string>;

// Most state-changing hooks append "label.operation" to the shared log and succeed, while the
// queries return fixed values without logging. A test can therefore compare the whole log and see
// only what the runtime changed. The log is held by reference and must outlive the window.
class FakeWindow final : public Window {
public:
    FakeWindow(std::string label, Log& log) : Window(std::move(label)), m_log(log) {}

protected:
    Status show_impl() override { return op("show"); }
    Status hide_impl() override { return op("hide"); }
    Status unminimize_impl() override { return op("unminimize"); }
    Status set_focus_impl() override { return op("set_focus"); }
    Status destroy_impl() override { return op("destroy"); }
    Status center_impl() override { return op("center"); }
    Status set_always_below_impl(bool) override { return op("set_always_below"); }
    Status set_inner_size_impl(PhysicalSize) override { return op("set_inner_size"); }
    Status set_outer_position_impl(PhysicalPosition) override { return op("set_outer_position"); }
    // This fails without a log line, and its text must reach the page unchanged as the answer to
    // window.start_dragging.
    Status start_dragging_impl() override { return Err{"fake: no pointer grab"}; }

    Result<PhysicalSize> inner_size_impl() const override { return PhysicalSize{1280, 820}; }
    Result<PhysicalPosition> inner_position_impl() const override { return PhysicalPosition{-5, 28}; }
    Result<PhysicalPosition> outer_position_impl() const override { return PhysicalPosition{-5, 0}; }
    Result<PhysicalSize> outer_size_impl() const override { return PhysicalSize{1280, 848}; }
    Result<double> scale_factor_impl() const override { return 2.0; }
    // This is a success holding no monitor, which is different from an error such as the one
    // cursor_position_impl returns.
    Result<std::optional<Monitor>> current_monitor_impl() const override { return std::optional<Monitor>{}; }
    Result<std::optional<Monitor>> primary_monitor_impl() const override {
        return std::optional<Monitor>{monitor()};
    }
    Result<std::vector<Monitor>> available_monitors_impl() const override {
        return std::vector<Monitor>{monitor()};
    }
    Result<CursorPosition> cursor_position_impl() const override { return Err{"fake: no pointer"}; }
    Result<bool> is_visible_impl() const override { return true; }
    Result<bool> is_minimized_impl() const override { return false; }
    Result<bool> is_focused_impl() const override { return true; }
    // The quotes force the runtime to escape the title when it writes it as JSON, and the Korean
    // letters must pass through as they are.
    Result<std::string> title_impl() const override { return std::string("메모 \"1\""); }
    Status eval_impl(const std::string&) override { return op("eval"); }
    Status reload_impl() override { return op("reload"); }
    // The factor is dropped here. Its range is checked in the base class before this hook is
    // called, so the hook is reached only with a finite number above 0.
    Status set_zoom_impl(double) override { return op("set_zoom"); }
    Result<std::string> url_impl() const override { return std::string("https://plumeboard.app/"); }

private:
    // The negative x stands for a monitor left of the origin, so the JSON answer must keep signs.
    // The scale must come out as 2.0, not 2.
    static Monitor monitor() { return Monitor{"fake-0", {-1920, 0}, {3840, 2160}, 2.0}; }
    Status op(const std::string& name) {
        m_log.push_back(label() + "." + name);
        return {};
    }
    Log& m_log;
};

class NoMenus final : public MenuFactory {
public:
    Result<std::shared_ptr<Menu>> default_menu() override { return Err{"fake: no menus"}; }
    Result<std::shared_ptr<Menu>> menu() override { return Err{"fake: no menus"}; }
    Result<std::shared_ptr<MenuEntry>> item(const MenuItemSpec&) override { return Err{"fake: no menus"}; }
    Result<std::shared_ptr<CheckMenuItem>> check_item(const MenuItemSpec&, bool) override {
        return Err{"fake: no menus"};
    }
    Result<std::shared_ptr<MenuEntry>> separator() override { return Err{"fake: no menus"}; }
    Result<std::shared_ptr<Submenu>> submenu(const std::string&, EntryState) override {
        return Err{"fake: no menus"};
    }
    Status set_app_menu(std::shared_ptr<Menu>) override { return Err{"fake: no menus"}; }
};

class NoDialogs final : public DialogService {
public:
    // The answer is given at once, inside the call, and holds no value.
    void show(MessageDialogSpec, std::function<void(DialogAnswer)> on_answer) override {
        on_answer(std::nullopt);
    }
};

class LoggingOpener final : public Opener {
public:
    explicit LoggingOpener(Log& log) : m_log(log) {}
    Status open_url(const std::string& url) override {
        // The address is logged exactly as received, so the log shows the form the runtime passes
        // on, such as a space already turned into %20.
        m_log.push_back("open " + url);
        return {};
    }

private:
    Log& m_log;
};

class FakeCore final : public AppCore {
public:
    // The core, its opener and the windows it creates all write to the one log, which is what
    // makes the order between them comparable.
    FakeCore(AppContext context, Log& log) : m_context(std::move(context)), m_log(log), m_opener(log) {}

    // This is read on each create_window call. A test sets it before the runtime starts, since
    // that is when the configured windows are made.
    bool fail_create = false;

    const AppContext& context() const override { return m_context; }
    // Null means that no window has the label. Windows are never taken out of the list, so one
    // that was destroyed is still found here.
    std::shared_ptr<Window> window(std::string_view label) override {
        for (const auto& w : m_windows)
            if (w->label() == label) return w;
        return nullptr;
    }
    std::vector<std::shared_ptr<Window>> windows() override { return m_windows; }
    Result<std::shared_ptr<Window>> create_window(const WindowOptions& options) override {
        // The refusal comes before the log line and the list, so a failed creation leaves no trace
        // in either.
        if (fail_create) return Err{"fake: no display"};
        m_log.push_back("create " + options.label);
        // Labels are not checked for duplicates. With two equal ones, the lookup above would
        // return the first.
        m_windows.push_back(std::make_shared<FakeWindow>(options.label, m_log));
        return m_windows.back();
    }
    Status emit_to(std::string_view, const std::string&, const std::string&) override { return {}; }
    Status emit_all(const std::string&, const std::string&) override { return {}; }
    MenuFactory& menus() override { return m_menus; }
    Result<RgbaImage> decode_image(const std::vector<unsigned char>&) override {
        return Err{"fake: no images"};
    }
    Status add_tray_icon(TrayIconSpec) override { return Err{"fake: no tray"}; }
    DialogService& dialogs() override { return m_dialogs; }
    Opener& opener() override { return m_opener; }
    Result<std::filesystem::path> app_data_dir() override { return Err{"fake: no data dir"}; }

protected:
    // The request is only recorded and does not stop anything. The fake loop ends because its body
    // returns.
    void request_exit_impl(int code) override { m_log.push_back("exit requested " + std::to_string(code)); }

private:
    AppContext m_context;
    Log& m_log;
    std::vector<std::shared_ptr<Window>> m_windows;
    NoMenus m_menus;
    NoDialogs m_dialogs;
    LoggingOpener m_opener;
};

class FakeHost final : public RuntimeHost {
public:
    explicit FakeHost(Log& log) : m_log(log) {}

    // The event loop's body: what the "window system" does while it runs.
    std::function<void()> loop;

    // This returns as soon as the body does, and right away when no body is set, which the runtime
    // sees as a loop that ended by itself.
    void run_loop() override {
        m_log.push_back("loop");
        if (loop) loop();
    }
    void run_pending() override { m_log.push_back("pending"); }
    void post_notification(const NotificationRequest& n) override {
        // The three parts are joined with bars, so id "n1", title "제목" and body "b" give "notify
        // n1|제목|b".
        m_log.push_back("notify " + n.id + "|" + n.title + "|" + n.body);
    }
    void run_ended(int code) override { m_log.push_back("ended " + std::to_string(code)); }

private:
    Log& m_log;
};

AppContext fake_context() {
    AppContext c;
    c.product_name = "Plumeboard";
    c.frontend_url = *parse_url("https://plumeboard.app/");
    WindowConfig main;
    main.options.label = "main";
    c.windows.push_back(main);
    WindowConfig later;
    later.options.label = "later";
    // This window is in the configuration but must not exist after the start. The setup hook in
    // the run test checks that.
    later.create_at_start = false;
    c.windows.push_back(later);
    c.access.local = LocalOrigins{"pbapp", "https", "plumeboard.app", std::nullopt};
    AccessEntry local;
    // "ghost" may make calls although no such window is ever created, so its calls pass the access
    // check and then fail with "window not found". A label missing here, such as "other", is
    // refused by the access check itself.
    local.windows = {"main", "ghost"};
    // Some of these commands have nothing to answer them, such as "unknown" and
    // "window.frobnicate". They are granted so that a call gets past the access check and reaches
    // the "not found" answer. "not_granted" is left out for the opposite case.
    for (const char* key :
         {"cmd", "unknown", "throws", "throws_no_exception", "event.listen", "notification.notify",
          "window.inner_size", "window.available_monitors", "window.title", "window.start_dragging",
          "window.cursor_position", "window.frobnicate", "clipboard.read"})
        c.access.commands[key] = {local};
    AccessEntry scoped = local;
    // The number links this entry to the scope stored under the same key below. The commands
    // granted above keep an entry without one.
    scoped.scope = 1;
    c.access.commands["opener.open_url"] = {scoped};
    c.access.scopes[1] = UrlScope{{"https://*"}, {"https://blocked.example/*"}};
    return c;
}

// The fake backend assembled as a backend would: its core and host, and
// the runtime over them.
class RuntimeTest : public ::testing::Test {
protected:
    // The log is declared first because the host and the core keep references to it. Members are
    // built in this order and destroyed in reverse, so it outlives both.
    Log log;
    FakeHost host{log};
    // The core is replaceable: a test may put in a new one, but only before calling make, which
    // hands over the current pointer.
    std::shared_ptr<FakeCore> core = std::make_shared<FakeCore>(fake_context(), log);

    std::unique_ptr<Runtime> make(AppBuilder b = {}) {
        // The default handler is added only when the test brought none of its own.
        if (!b.invoke)
            b.invoke_handler([](AppHandle&, InvokeRequest& r) {
                // The three failing paths end in different answers: a standard exception gives its
                // what() text, anything else thrown gives "unknown error", and returning false
                // gives "Command ... not found".
                if (r.command == "throws") throw std::runtime_error("handler failed");
                if (r.command == "throws_no_exception") throw 42;
                if (r.command != "cmd") return false;
                // The resolver takes finished JSON, so the quotes are added by hand. Nothing is
                // escaped, which works only because the labels and addresses used here contain no
                // quotes or backslashes.
                r.resolver.resolve("\"" + r.window_label + " " + r.page_url + "\"");
                return true;
            });
        return std::make_unique<Runtime>(host, core, std::move(b));
    }

    // Makes one page call and returns its outcome. The answer must arrive before invoke returns,
    // because the resolver's callback writes to this function's locals.
    static InvokeOutcome call(Runtime& rt, std::string command, std::string args = "{}",
                              std::string window = "main", std::string url = "https://plumeboard.app/") {
        // The placeholder text shows up in the comparison if no answer came, instead of an empty
        // value that could be mistaken for one.
        InvokeOutcome out{false, "<no answer>"};
        int answers = 0;
        rt.invoke(IncomingCall{std::move(command), JsonArgs{std::move(args)}, window, window, std::move(url)},
                  InvokeResolver([&](InvokeOutcome o) {
                      out = std::move(o);
                      ++answers;
                  }));
        // An outcome alone would not reveal a second answer overwriting the first, so the count is
        // checked too.
        EXPECT_EQ(answers, 1);
        return out;
    }
};

TEST_F(RuntimeTest, PageCallsAreCheckedThenAnsweredByTheProgramsHandler) {
    auto rt = make();
    ASSERT_TRUE(rt->start({}).ok());
    // The window and the address are each judged: "other" fails on its label and evil.example on
    // its origin. A command nobody granted gets the same refusal text, while a granted one that
    // the handler declines is reported as not found.
    struct Case {
        const char* command;
        const char* window;
        const char* url;
        bool ok;
        const char* value;
    } cases[] = {
        {"cmd", "main", "https://plumeboard.app/notes?x=1", true,
         R"("main https://plumeboard.app/notes?x=1")"},
        {"cmd", "other", "https://plumeboard.app/", false, "Command cmd not allowed by ACL"},
        {"cmd", "main", "https://evil.example/", false, "Command cmd not allowed by ACL"},
        {"not_granted", "main", "https://plumeboard.app/", false, "Command not_granted not allowed by ACL"},
        {"unknown", "main", "https://plumeboard.app/", false, "Command unknown not found"},
        {"throws", "main", "https://plumeboard.app/", false, "handler failed"},
        {"throws_no_exception", "main", "https://plumeboard.app/", false, "unknown error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " from " + c.window + " at " + c.url);
        const InvokeOutcome out = call(*rt, c.command, "{}", c.window, c.url);
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_EQ(out.value, c.value);
    }
}

// A sub-frame's call passes only when the page it lives in passes too; the
// handler sees the frame's own address.
TEST_F(RuntimeTest, ASubFramesCallIsJudgedWithItsTopPageToo) {
    auto rt = make();
    ASSERT_TRUE(rt->start({}).ok());
    // Both addresses must pass on their own. A blob: top page is refused even though it names the
    // right host, and a frame whose origin is "null" is refused under a good page. An empty top
    // address counts as given and fails, unlike one that is absent.
    struct Case {
        const char* frame;
        const char* top;
        bool ok;
        const char* value;
    } cases[] = {
        {"https://plumeboard.app", "https://plumeboard.app/notes", true, R"("main https://plumeboard.app")"},
        {"https://plumeboard.app", "blob:https://plumeboard.app/0d5e", false,
         "Command cmd not allowed by ACL"},
        {"https://plumeboard.app", "https://evil.example/", false, "Command cmd not allowed by ACL"},
        {"https://plumeboard.app", "", false, "Command cmd not allowed by ACL"},
        {"null", "https://plumeboard.app/", false, "Command cmd not allowed by ACL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.frame) + " in " + c.top);
        InvokeOutcome out{false, "<no answer>"};
        // The last field is always set here, which marks the call as coming from a sub-frame.
        rt->invoke(IncomingCall{"cmd", JsonArgs{}, "main", "main", c.frame, std::string(c.top)},
                   InvokeResolver([&](InvokeOutcome o) { out = std::move(o); }));
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_EQ(out.value, c.value);
    }
}

// The runtime keeps each page's parsed address from its load; a call is
// judged by the address it carries, also after a navigation between calls
// changed the origin, with or without a new page load.
TEST_F(RuntimeTest, ACallIsJudgedByItsOwnAddressWhenTheOriginChangesBetweenCalls) {
    auto rt = make();
    ASSERT_TRUE(rt->start({}).ok());
    auto main = core->window("main");
    ASSERT_TRUE(main);
    // The steps share one runtime and build on each other, so their order matters. A null load
    // means that no page load is reported and the last one still stands: the second step calls
    // from evil.example while plumeboard.app is the loaded page, and must be refused.
    struct Step {
        const char* load;
        const char* page;
        const char* top;  // a sub-frame's top page, or none
        bool ok;
    } steps[] = {
        {"https://plumeboard.app/", "https://plumeboard.app/", nullptr, true},
        {nullptr, "https://evil.example/", nullptr, false},
        {nullptr, "https://plumeboard.app/notes", nullptr, true},
        {nullptr, "https://plumeboard.app", "https://plumeboard.app/notes", true},
        {nullptr, "https://plumeboard.app", "https://evil.example/", false},
        {"https://evil.example/", "https://evil.example/", nullptr, false},
        {nullptr, "https://plumeboard.app", "https://evil.example/", false},
        {"https://plumeboard.app/back", "https://plumeboard.app/back", nullptr, true},
        {nullptr, "https://plumeboard.app", "https://plumeboard.app/back", true},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(std::string(s.page) + " in " + (s.top ? s.top : "its own window"));
        // Only the start of the load is reported, so the calls that follow must be judged
        // correctly without a finished phase.
        if (s.load) rt->page_load(*main, PageLoad{s.load, PageLoadPhase::Started});
        InvokeOutcome out{false, "<no answer>"};
        std::optional<std::string> top;
        // The null pointer is tested first, because building a std::string from it would be
        // undefined behaviour.
        if (s.top) top = s.top;
        rt->invoke(IncomingCall{"cmd", JsonArgs{}, "main", "main", s.page, top},
                   InvokeResolver([&](InvokeOutcome o) { out = std::move(o); }));
        EXPECT_EQ(out.ok, s.ok);
        // An allowed call echoes the address it carried itself, even where the loaded page or the
        // top page had another path.
        EXPECT_EQ(out.value,
                  s.ok ? "\"main " + std::string(s.page) + "\"" : "Command cmd not allowed by ACL");
    }
}

TEST_F(RuntimeTest, FrameworkOperationsAreAnsweredByTheRuntime) {
    auto rt = make();
    ASSERT_TRUE(rt->start({}).ok());
    // The start logged "create main". Dropping that line lets the final comparison hold only what
    // the calls below caused.
    log.clear();
    // A backend's error text is passed on as it is, and an operation with no result answers
    // "null". A missing argument is reported under the command's short name, `open_url`, and the
    // wrong key "href" counts as missing.
    struct Case {
        const char* command;
        const char* args;
        const char* window;
        bool ok;
        const char* value;
    } cases[] = {
        {"window.inner_size", "{}", "main", true, R"({"width":1280,"height":820})"},
        {"window.available_monitors", "{}", "main", true,
         R"([{"name":"fake-0","position":{"x":-1920,"y":0},"size":{"width":3840,"height":2160},"scaleFactor":2.0}])"},
        {"window.title", "{}", "main", true, R"("메모 \"1\"")"},
        {"window.start_dragging", "{}", "main", false, "fake: no pointer grab"},
        {"window.cursor_position", "{}", "main", false, "fake: no pointer"},
        {"window.inner_size", "{}", "ghost", false, "window not found"},
        {"window.frobnicate", "{}", "main", false, "Command window.frobnicate not found"},
        {"clipboard.read", "{}", "main", false, "Command clipboard.read not found"},
        {"notification.notify", R"({"id":"n1","title":"제목","body":"b"})", "main", true, "null"},
        {"opener.open_url", R"({"url":"https://example.org/a b"})", "main", true, "null"},
        {"opener.open_url", R"({"url":"https://blocked.example/x"})", "main", false,
         "Not allowed to open url https://blocked.example/x"},
        {"opener.open_url", R"({"url":"file:///etc/passwd"})", "main", false,
         "Not allowed to open url file:///etc/passwd"},
        {"opener.open_url", R"({"href":"https://example.org/"})", "main", false,
         "invalid args `url` for command `open_url`: command open_url missing required key url"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args);
        const InvokeOutcome out = call(*rt, c.command, c.args, c.window);
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_EQ(out.value, c.value);
    }
    // Only what the page was allowed reached the backend, serialised.
    EXPECT_EQ(log, (Log{"notify n1|제목|b", "open https://example.org/a%20b"}));

    // Listener ids count up across calls.
    EXPECT_EQ(call(*rt, "event.listen").value, "1");
    EXPECT_EQ(call(*rt, "event.listen").value, "2");
}

TEST_F(RuntimeTest, RunCreatesConfiguredWindowsRunsSetupThenReadyLoopAndExit) {
    AppBuilder b;
    // The hook looks for both windows at the moment it runs, so the log line itself tells whether
    // "main" was created before it and "later" was held back.
    b.setup([this](AppHandle& h) {
        log.push_back(h.window("main") && !h.window("later") ? "setup after main" : "setup too early");
        return Status{};
    });
    auto rt = make(std::move(b));
    // The body captures the runtime by reference, and the host outlives it, so the loop may run
    // only while this test's run call is active.
    host.loop = [this, &rt] {
        rt->handle().exit(3);
        // The second request leaves no "exit requested 4" in the log, so it is dropped before it
        // reaches the core.
        rt->handle().exit(4);  // the first request's code stays
    };
    const int code = rt->run([this](AppHandle&, const RunEvent& e) {
        if (std::holds_alternative<ReadyEvent>(e)) log.push_back("ready");
        if (const auto* x = std::get_if<ExitEvent>(&e))
            log.push_back("exit event " + std::to_string(x->code));
    });
    EXPECT_EQ(code, 3);
    // The exit event is delivered after the loop has returned and before the pending work is run,
    // and the host hears of the end last.
    EXPECT_EQ(log, (Log{"create main", "setup after main", "ready", "loop", "exit requested 3",
                        "exit event 3", "pending", "ended 3"}));
    // Finishing again neither repeats Exit nor the end.
    log.clear();
    // The stored code is returned again.
    EXPECT_EQ(rt->finish(), 3);
    EXPECT_TRUE(log.empty());
}

TEST_F(RuntimeTest, LoopEndingWithoutExitRequestExitsWithZero) {
    auto rt = make();
    // No exit was asked for, so the runtime makes the request itself with code 0, and the core
    // sees it just as it would see one from the program. An empty event callback is accepted.
    EXPECT_EQ(rt->run({}), 0);
    EXPECT_EQ(log, (Log{"create main", "loop", "exit requested 0", "pending", "ended 0"}));
}

TEST_F(RuntimeTest, FailedStartWritesItsTextAndEndsWith101WithoutReadyOrExit) {
    struct Case {
        bool fail_create;
        const char* expected_line;
    } cases[] = {
        {true, "error while creating window `main`: fake: no display\n"},
        {false, "error while running the setup hook: tray broke\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected_line);
        log.clear();
        // The new core must be in place before make is called. It also starts with no windows, so
        // nothing carries over from the previous case.
        core = std::make_shared<FakeCore>(fake_context(), log);
        core->fail_create = c.fail_create;
        AppBuilder b;
        // The hook fails in both cases, but in the first the window creation fails earlier and its
        // text is the one written, since windows are made before setup.
        b.setup([](AppHandle&) { return Status{Err{"tray broke"}}; });
        auto rt = make(std::move(b));
        bool any_event = false;
        ::testing::internal::CaptureStderr();
        const int code = rt->run([&](AppHandle&, const RunEvent&) { any_event = true; });
        // The whole of stderr is compared, so one extra line from the runtime would fail the test.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected_line);
        EXPECT_EQ(code, 101);
        EXPECT_FALSE(any_event);
        // The host is told of the end even though the loop never ran.
        EXPECT_EQ(log.back(), "ended 101");
        EXPECT_EQ(std::count(log.begin(), log.end(), "loop"), 0);
    }
}

TEST_F(RuntimeTest, PluginSetupFailureNamesThePlugin) {
    AppBuilder b;
    b.plugin(Plugin{"first", {}, [this](AppHandle&) {
                        log.push_back("first set up");
                        return Status{};
                    }});
    // The empty braces leave out the navigation hook, and the last field is the setup.
    b.plugin(Plugin{"second", {}, [](AppHandle&) { return Status{Err{"no bus"}}; }});
    b.plugin(Plugin{"third", {}, [this](AppHandle&) {
                        log.push_back("third set up");
                        return Status{};
                    }});
    auto rt = make(std::move(b));
    // The plugins are set up directly, without a start, so no window lines mix into the log.
    const Status st = rt->setup_plugins();
    ASSERT_FALSE(st.ok());
    EXPECT_EQ(st.error(), "plugin second failed to set up: no bus");
    // Setup goes in the order of registration and stops at the first failure, so the third plugin
    // is never set up.
    EXPECT_EQ(log, (Log{"first set up"}));
}

TEST_F(RuntimeTest, NavigationRunsThePluginChainUntilOneRefuses) {
    AppBuilder b;
    b.plugin(Plugin{"guard",
                    [this](AppHandle&, Window& w, const ParsedUrl& url) {
                        log.push_back("guard " + w.label() + " " + url.serialized);
                        return url.host == "plumeboard.app";
                    },
                    {}});
    b.plugin(Plugin{"after",
                    [this](AppHandle&, Window&, const ParsedUrl&) {
                        log.push_back("after");
                        return true;
                    },
                    {}});
    auto rt = make(std::move(b));
    ASSERT_TRUE(rt->start({}).ok());
    auto main = core->window("main");
    log.clear();

    // The address is parsed before the plugins see it. Scheme and host are lowered, so the guard's
    // exact comparison with "plumeboard.app" matches despite the capitals.
    auto allowed = rt->navigate(*main, "HTTPS://PlumeBoard.app/notes");
    ASSERT_TRUE(allowed);
    EXPECT_EQ(allowed->serialized, "https://plumeboard.app/notes");
    EXPECT_FALSE(rt->navigate(*main, "https://evil.example/"));
    // A URL that does not parse is refused before any plugin sees it.
    EXPECT_FALSE(rt->navigate(*main, "http://[::1"));
    EXPECT_EQ(log,
              (Log{"guard main https://plumeboard.app/notes", "after", "guard main https://evil.example/"}));
}

TEST_F(RuntimeTest, CloseRequestDestroysUnlessRefusedAndEventsReachHookThenListeners) {
    // The hook reads this by reference, so changing it between the two close requests switches the
    // hook's decision without a new runtime.
    bool refuse = true;
    AppBuilder b;
    b.on_window_event([&](AppHandle&, Window& w, WindowEvent& e) {
        log.push_back("hook " + w.label() + " " + std::to_string(static_cast<int>(e.kind())));
        // The hook is called for other kinds of event too, so the kind is tested before the close
        // is refused.
        if (e.kind() == WindowEventKind::CloseRequested && refuse) e.prevent_close();
    });
    auto rt = make(std::move(b));
    ASSERT_TRUE(rt->start({}).ok());
    auto main = core->window("main");
    main->on_event([this](Window&, WindowEvent& e) {
        // The listener gets the same event object after the hook, so it can see that the hook has
        // already refused the close.
        log.push_back("listener " + std::to_string(static_cast<int>(e.kind())) +
                      (e.close_prevented() ? " prevented" : ""));
    });
    log.clear();

    rt->close_requested(*main);
    EXPECT_EQ(log, (Log{"hook main 0", "listener 0 prevented"}));
    log.clear();
    refuse = false;
    rt->close_requested(*main);
    // Kind 0 is the close request and kind 6 the event sent once the window is destroyed. The
    // window is destroyed only after both the hook and the listener have seen the request, and
    // both are then told of the result.
    EXPECT_EQ(log, (Log{"hook main 0", "listener 0", "main.destroy", "hook main 6", "listener 6"}));
}

TEST_F(RuntimeTest, WindowBaseRefusesZoomFactorsNoWebviewCanTake) {
    FakeWindow w("main", log);
    // A plain test for a factor above 0 would turn away zero, -1 and NaN but let infinity through,
    // so the range check needs finiteness as well.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL}) {
        SCOPED_TRACE(bad);
        const Status st = w.set_zoom(bad);
        ASSERT_FALSE(st.ok());
        EXPECT_EQ(st.error(), "set_zoom: the factor must be a finite number above 0");
    }
    // An empty log proves that the refused factors stopped in the base class and never reached the
    // backend hook.
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(w.set_zoom(1.5).ok());
    EXPECT_EQ(log, (Log{"main.set_zoom"}));
}

}  // namespace
}  // namespace pb::shell
