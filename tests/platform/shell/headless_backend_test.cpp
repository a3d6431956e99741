/*
 * Drives the shell through its headless backend, where windows, dialogs, menus and the opener
 * leave text records instead of touching a desktop. A test sets up the backend (monitors, a
 * driver, named failures), builds an app through the fixture and either starts it, to go on by
 * hand, or runs it until it exits. It then compares the backend's records, the returned results
 * and the fixture's log with exact values. The page's side is played by invoke calls, which pass
 * the access rules of the shared test context before they reach a handler.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/shell/headless/headless_backend.hpp"
#include "platform/shell/headless/headless_menu.hpp"
#include "support/temp_dir.hpp"

namespace pb::shell::headless {
namespace {

// The configuration the tests share: one window, "main", and access rules that grant a few
// commands to it alone. Tests compare against these values literally, so a changed size, title or
// grant shows up as failures further down.
AppContext test_context() {
    AppContext c;
    c.product_name = "Plumeboard";
    c.version = "1.4.42";
    c.identifier = "app.test.shell";
    c.frontend_url = *parse_url("https://plumeboard.app/");
    WindowConfig main;
    main.options.label = "main";
    main.options.title = "Plumeboard";
    main.options.url = "https://plumeboard.app/";
    main.options.inner_size = LogicalSize{1280, 820};
    main.options.min_inner_size = LogicalSize{480, 400};
    c.windows.push_back(main);
    c.access.local = LocalOrigins{"pbapp", "https", "plumeboard.app", std::nullopt};
    AccessEntry local;
    local.windows = {"main"};
    // Being listed here only gets a command past the access check. "unknown_to_handler" and
    // "menu.new" are listed so that the tests can tell "not found" from "not allowed by ACL".
    for (const char* key :
         {"cmd", "unknown_to_handler", "throws", "event.listen", "menu.new", "window.inner_size"})
        c.access.commands[key] = {local};
    // The copy keeps the grant to "main" and adds a scope number, which has to match a key in
    // access.scopes: 1 leads to the URL patterns below, so https and mailto links may be opened
    // and http ones may not.
    AccessEntry scoped = local;
    scoped.scope = 1;
    c.access.commands["opener.open_url"] = {scoped};
    c.access.scopes[1] = UrlScope{{"https://*", "mailto:*"}, {}};
    return c;
}

WindowOptions labelled(const char* label) {
    WindowOptions o;
    o.label = label;
    return o;
}

// Leaves the window and URL at the Call's own defaults. The opener test relies on these passing as
// a call from the main window; InvokeIntake sets both for each row.
HeadlessApp::Call page_call(std::string command, std::string args = "{}") {
    HeadlessApp::Call c;
    c.command = std::move(command);
    c.body = JsonArgs{std::move(args)};
    return c;
}

class HeadlessTest : public ::testing::Test {
protected:
    // The queue stands before the backend because members are initialised in order and destroyed
    // in reverse: the backend is constructed with the queue and must not outlive it.
    ManualMainQueue queue;
    HeadlessBackend backend{queue};
    std::vector<std::string> log;

    // Builds an app from the given parts or from defaults. The stock invoke handler goes in only
    // when the builder has none, so a test can bring its own. A failed build is reported and gives
    // null.
    std::unique_ptr<App> build(AppBuilder b = {}, AppContext c = test_context()) {
        if (!b.invoke)
            b.invoke_handler([this](AppHandle&, InvokeRequest& r) {
                // The three outcomes a handler can have: an exception, whose text becomes the
                // error the page sees; false, which becomes "Command ... not found"; and true
                // after settling the resolver.
                if (r.command == "throws") throw std::runtime_error("handler failed");
                if (r.command != "cmd") return false;
                log.push_back("invoke:" + r.window_label + ":" + r.page_url);
                r.resolver.resolve("42");
                return true;
            });
        auto app = backend.build(std::move(b), std::move(c));
        EXPECT_TRUE(app.ok());
        return app.ok() ? std::move(app).value() : nullptr;
    }
    // The cast is unchecked, so it holds only for apps that came from the headless backend, as
    // those from build() do.
    static HeadlessApp& headless(App& app) { return static_cast<HeadlessApp&>(app); }

    // Returns the outcome at once, so it suits commands that answer before invoke() returns. The
    // callback writes to a local, and a call that gives no answer in that time shows up as "<no
    // answer>".
    InvokeOutcome call(App& app, HeadlessApp::Call c) {
        InvokeOutcome out{false, "<no answer>"};
        headless(app).invoke(std::move(c), [&](InvokeOutcome o) { out = std::move(o); });
        return out;
    }
};

// Setup looks up the main window, so the log proves both steps of the order: the window exists
// before setup runs, and Ready comes after setup.
TEST_F(HeadlessTest, ReadySequenceCreatesWindowsThenRunsSetupThenReady) {
    AppBuilder b;
    b.setup([this](AppHandle& h) {
        log.push_back(h.window("main") ? "setup:main-exists" : "setup:no-main");
        return Status{};
    });
    auto app = build(std::move(b));
    ASSERT_TRUE(headless(*app)
                    .start([this](AppHandle&, const RunEvent& e) {
                        if (std::holds_alternative<ReadyEvent>(e)) log.push_back("ready");
                    })
                    .ok());
    EXPECT_EQ(log, (std::vector<std::string>{"setup:main-exists", "ready"}));
    EXPECT_EQ(
        backend.records().front(),
        R"({"window":"main","op":"create","url":"https://plumeboard.app/","title":"Plumeboard","visible":true})");
}

// The two halves look at failure from both ends: run() turns a setup error into exit code 101
// without sending Ready, while start() hands a window creation error back as a status that names
// the failed operation.
TEST_F(HeadlessTest, FailingSetupOrWindowCreationEndsTheRunWith101) {
    {
        AppBuilder b;
        b.setup([](AppHandle&) { return Status{Err{"tray broke"}}; });
        auto app = build(std::move(b));
        bool ready = false;
        EXPECT_EQ(app->run([&](AppHandle&, const RunEvent& e) {
            ready = ready || std::holds_alternative<ReadyEvent>(e);
        }),
                  101);
        EXPECT_FALSE(ready);
        EXPECT_EQ(backend.records().back(), R"({"exit":101})");
    }
    backend.fail("window.main.create");
    auto app = build();
    auto st = headless(*app).start({});
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.error().find("headless: window.main.create failed"), std::string::npos);
}

TEST_F(HeadlessTest, RunDrivesStepsUntilExitAndDeliversExitLast) {
    auto app = build();
    int steps = 0;
    // The driver is called again as long as it returns true. The exit asked for in the third call
    // stops the loop before a fourth, hence exactly 3 steps although the driver never reports the
    // end of its input.
    backend.set_driver([&](HeadlessApp& a) {
        if (++steps == 3) a.handle().exit(7);
        return true;
    });
    std::vector<std::string> events;
    const int code = app->run([&](AppHandle&, const RunEvent& e) {
        events.push_back(std::holds_alternative<ReadyEvent>(e)  ? "ready"
                         : std::holds_alternative<ExitEvent>(e) ? "exit"
                                                                : "?");
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"ready", "exit"}));
    EXPECT_EQ(backend.records().back(), R"({"exit":7})");
}

TEST_F(HeadlessTest, EndOfInputExitsWithZero) {
    auto app = build();
    backend.set_driver([](HeadlessApp&) { return false; });
    EXPECT_EQ(app->run({}), 0);
}

// Both windows get the same close request and only "main" has it refused, so "other" is gone
// afterwards.
TEST_F(HeadlessTest, CloseRequestDestroysUnlessRefused) {
    AppBuilder b;
    b.on_window_event([](AppHandle&, Window& w, WindowEvent& e) {
        if (e.kind() == WindowEventKind::CloseRequested && w.label() == "main") e.prevent_close();
    });
    auto app = build(std::move(b));
    ASSERT_TRUE(headless(*app).start({}).ok());
    auto h = app->handle();
    WindowOptions o;
    o.label = "other";
    ASSERT_TRUE(h.create_window(o).ok());
    headless(*app).request_close("main");
    headless(*app).request_close("other");
    EXPECT_NE(h.window("main"), nullptr);
    EXPECT_EQ(h.window("other"), nullptr);
    // The surviving window still holds its label, and a second window with the same label is
    // refused.
    EXPECT_FALSE(h.create_window(labelled("main")).ok());
}

TEST_F(HeadlessTest, FailureInjectionByOperationAndLabel) {
    auto app = build();
    ASSERT_TRUE(headless(*app).start({}).ok());
    auto h = app->handle();
    ASSERT_TRUE(h.create_window(labelled("widget")).ok());
    auto main = h.window("main");
    auto widget = h.window("widget");
    // A name with a label fails that window alone; one without, such as "window.hide", fails the
    // operation on each window until heal() takes it back.
    backend.fail("window.main.set_zoom");
    backend.fail("window.hide");
    EXPECT_FALSE(main->set_zoom(1.1).ok());
    EXPECT_TRUE(widget->set_zoom(1.1).ok());
    EXPECT_FALSE(main->hide().ok());
    EXPECT_FALSE(widget->hide().ok());
    backend.heal("window.hide");
    EXPECT_TRUE(widget->hide().ok());
    EXPECT_EQ(backend.records().back(), R"({"window":"widget","op":"hide"})");
    // Queries can be made to fail as well as commands, and so can services outside the windows.
    backend.fail("window.main.cursor_position");
    EXPECT_FALSE(main->cursor_position().ok());
    backend.fail("opener.open");
    EXPECT_FALSE(h.opener().open_url("https://x.example/").ok());
}

TEST_F(HeadlessTest, GeometryFollowsTheMonitorScale) {
    backend.set_monitors(
        {Monitor{"retina", {0, 0}, {2880, 1800}, 2.0}, Monitor{"side", {2880, 0}, {1920, 1080}, 1.0}});
    auto app = build();
    ASSERT_TRUE(headless(*app).start({}).ok());
    auto main = app->handle().window("main");
    // The configured logical size is multiplied by the monitor's scale: 1280 x 820 at 2.0 gives
    // 2560 x 1640 physical pixels.
    EXPECT_EQ(*main->inner_size(), (PhysicalSize{2560, 1640}));
    EXPECT_DOUBLE_EQ(*main->scale_factor(), 2.0);
    ASSERT_TRUE(main->set_inner_size({100, 100}).ok());
    // The minimum is logical too: 480 x 400 at 2.0 is 960 x 800, which overrides the smaller
    // request.
    EXPECT_EQ(*main->inner_size(), (PhysicalSize{960, 800})) << "the minimum size holds";
    // The first monitor spans x from 0 to 2879, so x = 3000 lies on "side". At -5000 the window is
    // on no monitor: the current one is then empty, not an error, while the primary one is still
    // known.
    ASSERT_TRUE(main->set_outer_position({3000, 100}).ok());
    EXPECT_EQ((*main->current_monitor())->name, "side");
    ASSERT_TRUE(main->set_outer_position({-5000, -5000}).ok());
    EXPECT_FALSE(main->current_monitor()->has_value());
    EXPECT_EQ((*main->primary_monitor())->name, "retina");
    backend.set_cursor(std::nullopt);
    EXPECT_FALSE(main->cursor_position().ok());
}

// Monitors and moves come from the driver's input, so positions near the
// ends of the range must saturate rather than overflow.
TEST_F(HeadlessTest, PositionsSaturateAtTheEndsOfTheCoordinateRange) {
    constexpr std::int32_t kMax = INT32_MAX;
    // The origin leaves only 50 pixels before the largest int32, so a larger offset has to clamp.
    // Centring would add about 2,000,000,000 to 2,147,483,597, far past the limit.
    backend.set_monitors({Monitor{"far", {kMax - 50, kMax - 50}, {4000000000u, 4000000000u}, 1.0}});
    auto app = build();
    ASSERT_TRUE(headless(*app).start({}).ok());
    auto main = app->handle().window("main");
    EXPECT_EQ(*main->outer_position(), (PhysicalPosition{kMax, kMax})) << "the default place";
    ASSERT_TRUE(main->center().ok());
    EXPECT_EQ(*main->outer_position(), (PhysicalPosition{kMax, kMax}));
    ASSERT_TRUE(main->set_outer_position({0, kMax}).ok());
    EXPECT_EQ(*main->inner_position(), (PhysicalPosition{0, kMax})) << "below the title bar";
    // The height is already the largest uint32, so adding the title bar for the outer size must
    // stay there and not wrap round to a small number.
    ASSERT_TRUE(main->set_inner_size({10, UINT32_MAX}).ok());
    EXPECT_EQ(main->outer_size()->height, UINT32_MAX);
}

TEST_F(HeadlessTest, InvokeIntake) {
    auto app = build();
    ASSERT_TRUE(headless(*app).start({}).ok());
    struct Row {
        const char* command;
        const char* window;
        const char* url;
        bool ok;
        const char* value;
    };
    // Rows run in order against one app, and the order matters for the two "event.listen" rows,
    // whose listener ids count up from 1. An empty URL stands for the window's own page, as the
    // log at the end shows.
    const Row rows[] = {
        {"cmd", "main", "", true, "42"},
        {"cmd", "widget", "", false, "Command cmd not allowed by ACL"},
        {"cmd", "main", "https://evil.example/", false, "Command cmd not allowed by ACL"},
        {"nope", "main", "", false, "Command nope not allowed by ACL"},
        {"unknown_to_handler", "main", "", false, "Command unknown_to_handler not found"},
        {"throws", "main", "", false, "handler failed"},
        {"menu.new", "main", "", false, "Command menu.new not found"},
        {"event.listen", "main", "", true, "1"},
        {"event.listen", "main", "", true, "2"},
        {"window.inner_size", "main", "", true, R"({"width":1280,"height":820})"},
    };
    for (const auto& r : rows) {
        auto c = page_call(r.command);
        c.window = c.webview = r.window;
        c.url = r.url;
        auto out = call(*app, std::move(c));
        EXPECT_EQ(out.ok, r.ok) << r.command;
        EXPECT_EQ(out.value, r.value) << r.command;
    }
    // One entry for three "cmd" rows: the two refused ones never reached the handler.
    EXPECT_EQ(log, (std::vector<std::string>{"invoke:main:https://plumeboard.app/"}));
}

TEST_F(HeadlessTest, OpenerHonoursTheUrlScope) {
    auto app = build();
    ASSERT_TRUE(headless(*app).start({}).ok());
    // Starting the app recorded the main window's creation. That is dropped so the whole list can
    // be compared at the end.
    backend.clear_records();
    // The URL is spliced into the JSON unescaped, so the URLs used here must hold no quotes or
    // backslashes.
    auto open = [&](const char* url) {
        return call(*app, page_call("opener.open_url", std::string(R"({"url":")") + url + "\"}"));
    };
    EXPECT_TRUE(open("https://example.org/a").ok);
    EXPECT_TRUE(open("mailto:a@b.c").ok);
    auto refused = open("http://example.org/");
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.value, "Not allowed to open url http://example.org/");
    EXPECT_FALSE(open("tel:123").ok);
    // A port with letters fails the URL, so no scope allows it; it never names another host.
    EXPECT_EQ(open("https://bank:ing.example/").value, "Not allowed to open url https://bank:ing.example/");
    EXPECT_FALSE(open("https://plumeboard.app:x/p/y").ok);
    EXPECT_FALSE(open("https://example.org:443abc/").ok);
    EXPECT_FALSE(open("https://example.org:99999/").ok);
    // The scope is checked on, and the browser given, the URL as the parser serialises it.
    EXPECT_TRUE(open(" https://[0:0::1]:443/").ok);
    EXPECT_TRUE(open("https://0x7f.1/a/../b").ok);
    EXPECT_FALSE(open("http://0x7f.1/").ok);
    EXPECT_EQ(backend.records(), (std::vector<std::string>{
                                     R"({"open":"https://example.org/a"})", R"({"open":"mailto:a@b.c"})",
                                     R"({"open":"https://[::1]/"})", R"({"open":"https://127.0.0.1/b"})"}));
}

// Copies share one settled state: the first answer through either wins, and later ones return
// false without calling back, even when they come through the other copy.
TEST(InvokeResolver, SettlesExactlyOnceAcrossCopies) {
    std::vector<std::string> seen;
    InvokeResolver r([&](InvokeOutcome o) { seen.push_back((o.ok ? "ok:" : "err:") + o.value); });
    InvokeResolver copy = r;
    EXPECT_TRUE(copy.reject("bad"));
    EXPECT_FALSE(r.resolve("1"));
    EXPECT_FALSE(copy.reject("again"));
    EXPECT_TRUE(r.settled());
    EXPECT_EQ(seen, (std::vector<std::string>{"err:bad"}));
}

TEST_F(HeadlessTest, DialogsAreRecordedAndAnswered) {
    auto app = build();
    ASSERT_TRUE(headless(*app).start({}).ok());
    std::vector<DialogAnswer> answers;
    auto show = [&](std::vector<std::string> buttons) {
        app->handle().dialogs().show(
            MessageDialogSpec{"업데이트", "설치할까요?", DialogKind::Info, std::move(buttons)},
            [&](DialogAnswer a) { answers.push_back(a); });
    };
    show({"설치", "나중에"});
    show({"설치", "나중에"});
    show({});
    EXPECT_EQ(backend.records().back(),
              R"({"dialog":{"title":"업데이트","message":"설치할까요?","buttons":[]}})");
    EXPECT_EQ(headless(*app).open_dialogs(), 3u);
    // Answers go to the oldest open dialog first. Decline gives the second button's text, Close
    // gives no value, and Accept on the dialog without buttons gives "Ok". With none left open, a
    // further answer returns false.
    EXPECT_TRUE(headless(*app).answer_dialog(DialogReply::Decline));
    EXPECT_TRUE(headless(*app).answer_dialog(DialogReply::Close));
    EXPECT_TRUE(headless(*app).answer_dialog(DialogReply::Accept));
    EXPECT_FALSE(headless(*app).answer_dialog(DialogReply::Accept));
    EXPECT_EQ(answers, (std::vector<DialogAnswer>{std::string("나중에"), std::nullopt, std::string("Ok")}));
}

TEST_F(HeadlessTest, MenusAndTheirFailures) {
    backend.set_default_menu_titles(std::vector<std::string>{"Plumeboard", "보기"});
    auto app = build();
    auto& menus = app->handle().menus();
    auto menu = menus.default_menu();
    ASSERT_TRUE(menu.ok());
    auto item = menus.item({"zoom_in", "확대", true, "CmdOrCtrl+Plus"});
    ASSERT_TRUE(item.ok());
    auto items = (*menu)->items();
    ASSERT_TRUE(items.ok());
    // Index 1 is the second default title. The cast gives null if that entry is not a submenu, so
    // it is checked before use.
    auto view = std::dynamic_pointer_cast<Submenu>((*items)[1]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(*view->text(), "보기");
    ASSERT_TRUE(view->append(*item).ok());
    EXPECT_EQ(describe_menu(**menu),
              "Plumeboard\n  quit Quit Plumeboard [CmdOrCtrl+Q]\n보기\n  zoom_in 확대 [CmdOrCtrl+Plus]\n");

    // Item creation fails by item id, so "tray_show" still succeeds, whereas "menu.title" and
    // "menu.set_checked" name an operation.
    backend.fail("menu.item.tray_quit");
    EXPECT_FALSE(menus.item({"tray_quit", "종료", true, std::nullopt}).ok());
    EXPECT_TRUE(menus.item({"tray_show", "열기", true, std::nullopt}).ok());
    backend.fail("menu.title");
    EXPECT_FALSE(view->text().ok());
    auto check = menus.check_item({"tray_widget", "위젯", true, std::nullopt}, true);
    ASSERT_TRUE(check.ok());
    EXPECT_TRUE(*(*check)->is_checked());
    backend.fail("menu.set_checked");
    EXPECT_FALSE((*check)->set_checked(false).ok());
}

TEST_F(HeadlessTest, WaitRunsTimersOnVirtualTime) {
    auto app = build();
    ASSERT_TRUE(headless(*app).start({}).ok());
    int fired = 0;
    // Time moves only through wait(): 0.4 s falls short of the 0.5 s timer, and a further 0.2 s
    // brings the total to 0.6 s and fires it once.
    queue.post_after(0.5, [&] { ++fired; });
    headless(*app).wait(0.4);
    EXPECT_EQ(fired, 0);
    headless(*app).wait(0.2);
    EXPECT_EQ(fired, 1);
}

TEST_F(HeadlessTest, AppDataDirectoryLivesUnderPbHome) {
    auto app = build();
    const char* old = std::getenv("PB_HOME");
    // Copied to a string because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    const pb::testing::TempDir home("pb-home");
    ::setenv("PB_HOME", home.path().c_str(), 1);
    // The result is kept and the variable put back before any assertion, since a failing ASSERT
    // returns at once and would leave PB_HOME changed for later tests in the process.
    auto dir = app->handle().app_data_dir();
    if (old)
        ::setenv("PB_HOME", saved.c_str(), 1);
    else
        ::unsetenv("PB_HOME");
    ASSERT_TRUE(dir.ok());
    EXPECT_EQ(*dir, home.path() / "data");
    backend.fail("app_data_dir");
    EXPECT_FALSE(app->handle().app_data_dir().ok());
}

TEST_F(HeadlessTest, DecodeImageReadsThePngSize) {
    auto app = build();
    // The bytes end with the header, before any pixel data, so the size is all that can be read
    // from them. The pixel buffer must still be full length: 88 x 88 x 4 = 30,976 bytes.
    const std::vector<unsigned char> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0,
                                            0,    13,  'I', 'H', 'D',  'R',  0,    0,    0, 88,
                                            0,    0,   0,   88,  8,    6,    0,    0,    0};
    auto img = app->handle().core().decode_image(png);
    ASSERT_TRUE(img.ok());
    EXPECT_EQ(img->width, 88u);
    EXPECT_EQ(img->rgba.size(), 88u * 88u * 4u);
    EXPECT_FALSE(app->handle().core().decode_image({1, 2, 3}).ok());
}

}  // namespace
}  // namespace pb::shell::headless
