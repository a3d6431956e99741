// The navigation guard and the tray, which start-up registers.

#include <gtest/gtest.h>

#include <utility>

#include "platform/shell/headless/headless_menu.hpp"
#include "shell_fixture.hpp"
#include "src/lib/navigation_guard.hpp"
#include "src/lib/tray.hpp"

namespace pb {
namespace {

using testing::calls;
using testing::ShellTest;

TEST_F(ShellTest, NavigationGuardDecisionTable) {
    auto& app = start();
    struct Row {
        const char* url;
        bool allowed;
        // True when the refused link is handed to the system opener. That happens for http and
        // https URLs only; mailto, tel, file and ws links are refused and go nowhere.
        bool opened;
    };
    // On the app's own host the port is ignored and https is required. Paths under "/p/" count as
    // outside, but "/p", "/px" and "/P/x" do not: the match is case-sensitive and needs the
    // trailing slash. "%70" is not decoded to "p", so "/%70/x" stays inside, whereas "/a/../p/x"
    // is resolved first and goes out.
    const Row rows[] = {
        {"https://plumeboard.app/", true, false},
        {"https://plumeboard.app:8443/notes?x#y", true, false},
        {"https://plumeboard.app/p", true, false},
        {"https://plumeboard.app/P/x", true, false},
        {"https://plumeboard.app/px", true, false},
        {"https://plumeboard.app/p/", false, true},
        {"https://plumeboard.app/p/shared", false, true},
        {"http://plumeboard.app/", false, true},
        {"https://www.plumeboard.app/", false, true},
        {"https://example.org/x", false, true},
        {"http://127.0.0.1/", false, true},
        {"http://[::1]/", false, true},
        {"http://localhost/", false, true},
        {"http://ipc.localhost/x", true, false},
        {"https://ipc.localhost:9000/", true, false},
        {"http://pbapp.localhost/index.html", true, false},
        {"pbapp://localhost/index.html", true, false},
        {"about:blank", true, false},
        {"data:text/html,hi", true, false},
        {"blob:https://plumeboard.app/1234", true, false},
        {"ipc://localhost/cmd", true, false},
        {"mailto:a@b.c", false, false},
        {"tel:123", false, false},
        {"file:///etc/passwd", false, false},
        {"plumeboard://note?id=a", false, false},
        // Decided on the URL as the parser serialises it.
        {"HTTPS://Plumeboard.APP/notes", true, false},
        {"HTTP://PLUMEBOARD.APP/", false, true},
        {"https://plumeboard.app/a/../p/x", false, true},
        {"https://plumeboard.app/%70/x", true, false},
        {"https://plumeboard.app/P/", true, false},
        {"https://user@plumeboard.app/", true, false},
        // Lookalike hosts are outside.
        {"https://plumeboard.app.example.org/", false, true},
        {"https://evilplumeboard.app/", false, true},
        {"https://plumeboard.app./", false, true},
        {"https://[::1]:8443/", false, true},
        {"https://10.0.0.1:443/", false, true},
        {"http://pbapp.localhost:1430/", true, false},
        {"https://pbapp.localhost/", true, false},
        {"ws://plumeboard.app/", false, false},
        {"PBAPP://localhost/x", true, false},
        // What the parser cannot read is refused.
        {"https://exa mple.org/", false, false},
        // A port with letters fails the URL: it is never glued onto the host or the path.
        {"https://bank:ing.example/", false, false},
        {"https://plumeboard.app:x/p/y", false, false},
        {"https://plumeboard.app:443abc/", false, false},
        {"https://plumeboard.app:99999/", false, false},
        // Outer spaces, inner tabs and newlines, backslashes and dot segments are read as a browser does.
        {"  https://plumeboard.app/notes", true, false},
        {"https://plume\tboard.app/no\ntes", true, false},
        {"https://plumeboard.app\\p\\x", false, true},
        {"https://plumeboard.app/%2e%2E/p/x", false, true},
        {"https://PLUMEBOARD.app./", false, true},
        // Without a host, removing dot segments makes none.
        {"plumeboard:/.//note?id=y", false, false},
        {"a:/.//h/p", false, false},
    };
    for (const auto& r : rows) {
        backend.clear_records();
        EXPECT_EQ(app.navigate("main", r.url), r.allowed) << r.url;
        const auto rec = backend.records();
        // Compares in both directions: a row with `opened` false also fails if the opener was
        // called. The emptiness check must come first, since `front()` needs an element.
        EXPECT_EQ(!rec.empty() && rec.front().rfind("{\"open\":", 0) == 0, r.opened) << r.url;
    }
    // Outside links are opened as the parser serialises them.
    const std::pair<const char*, const char*> opened[] = {
        {"HTTP://Plumeboard.App/a/./b?Q#F", R"({"open":"http://plumeboard.app/a/b?Q#F"})"},
        {"https://[0:0::1]/", R"({"open":"https://[::1]/"})"},
        {"http://0x7f.1/", R"({"open":"http://127.0.0.1/"})"},
        {" https://example.org\\a b?q r#f g\t", R"({"open":"https://example.org/a%20b?q%20r#f%20g"})"},
    };
    // Matching the whole list requires exactly one record per link. In "0x7f.1" the first part is
    // hexadecimal 127 and the last part fills the three remaining bytes, which gives 127.0.0.1.
    for (const auto& [url, record] : opened) {
        backend.clear_records();
        EXPECT_FALSE(app.navigate("main", url));
        EXPECT_EQ(backend.records(), (std::vector<std::string>{record})) << url;
    }
    // The desktop calendar window is guarded alike.
    ASSERT_TRUE(handle()
                    .create_window([] {
                        shell::WindowOptions o;
                        o.label = "widget";
                        return o;
                    }())
                    .ok());
    EXPECT_FALSE(app.navigate("widget", "https://example.org/"));
}

TEST_F(ShellTest, NavigationGuardReportsAFailedOpen) {
    auto& app = start();
    // A failed open must not turn into permission: the navigation is still refused, and the error
    // is only written to stderr.
    backend.fail("opener.open");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(app.navigate("main", "https://example.org/"));
    // Exactly one line of the guard; other threads may write lines of their own.
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string line = "[navigation] 바깥 링크를 열지 못했습니다: headless: opener.open failed\n";
    EXPECT_NE(err.find(line), std::string::npos) << err;
    // The first and the last occurrence of the prefix are at the same position only if it appears
    // once.
    EXPECT_EQ(err.find("[navigation] "), err.rfind("[navigation] ")) << err;
}

TEST_F(ShellTest, TrayMenuAndIcon) {
    auto& app = start();
    const auto trays = app.tray_icons();
    // Has to stop the test on a mismatch, because the next line takes the first element.
    ASSERT_EQ(trays.size(), 1u);
    const auto& tray = trays[0];
    EXPECT_EQ(tray.id, "main");
    EXPECT_TRUE(tray.icon_as_template);
    EXPECT_FALSE(tray.menu_on_left_click);
    EXPECT_EQ(tray.icon.width, 88u);
    EXPECT_EQ(tray.icon.height, 88u);
    // The text form fixes the order of the items as well as their ids and labels. "[ ]" marks the
    // widget entry as a check item that starts unchecked.
    EXPECT_EQ(shell::headless::describe_menu(*tray.menu),
              "tray_show Plumeboard 열기\n"
              "tray_quick 새 노트\n"
              "tray_notch 오늘 할 일 요약\n"
              "[ ] tray_widget 바탕화면 달력 위젯\n"
              "tray_test 알림 시험\n"
              "---\n"
              "tray_quit 종료\n");
    // The tray build registers the check item as managed state, so other code can find it through
    // the handle.
    ASSERT_NE(handle().try_state<TrayWidgetCheck>(), nullptr);

    auto shows = [&] {
        int n = 0;
        for (const auto& r : backend.records()) n += r == R"({"window":"main","op":"show"})";
        return n;
    };
    using shell::MouseButton;
    using shell::MouseButtonState;
    using shell::TrayIconEventKind;
    // One tray event and the number of times it should show the main window.
    struct Click {
        MouseButton button;
        TrayIconEventKind kind;
        MouseButtonState state;
        int restores;
    };
    // A left click restores on the press and again on the release.
    const Click clicks[] = {
        {MouseButton::Left, TrayIconEventKind::Click, MouseButtonState::Down, 1},
        {MouseButton::Left, TrayIconEventKind::Click, MouseButtonState::Up, 1},
        {MouseButton::Right, TrayIconEventKind::Click, MouseButtonState::Down, 0},
        {MouseButton::Right, TrayIconEventKind::Click, MouseButtonState::Up, 0},
        {MouseButton::Middle, TrayIconEventKind::Click, MouseButtonState::Up, 0},
        {MouseButton::Left, TrayIconEventKind::DoubleClick, MouseButtonState::Down, 0},
        {MouseButton::Left, TrayIconEventKind::Enter, MouseButtonState::Down, 0},
    };
    for (const auto& c : clicks) {
        // Cleared for each event so that the count belongs to that event alone; otherwise the left
        // release would count the press as well and give 2.
        backend.clear_records();
        shell::TrayIconEvent e;
        e.kind = c.kind;
        e.button = c.button;
        e.button_state = c.state;
        ASSERT_TRUE(app.tray_icon_event(e));
        EXPECT_EQ(shows(), c.restores);
    }

    calls().clear();
    backend.clear_records();
    app.tray_menu_event("tray_quick");
    // The script is the last record, so whatever restoring the window does comes before the
    // quick-note event is sent.
    EXPECT_EQ(backend.records().back(),
              R"x({"eval":"window.dispatchEvent(new Event('pb-quick-note'))","webview":"main"})x");
    app.tray_menu_event("tray_notch");
    app.tray_menu_event("zoom_in");  // an app-menu id: nothing
    // One entry for two menu events shows that the foreign id "zoom_in" reached no native call.
    EXPECT_EQ(calls(), (std::vector<std::string>{"native:show_summary"}));
    // Without a main window "tray_quick" shows nothing and runs no script.
    ASSERT_TRUE(handle().window("main")->destroy().ok());
    backend.clear_records();
    app.tray_menu_event("tray_quick");
    EXPECT_TRUE(backend.records().empty());
    // Checked just before "tray_quit", so the exit request can only come from that item.
    EXPECT_FALSE(app.exit_requested());
    app.tray_menu_event("tray_quit");
    EXPECT_TRUE(app.exit_requested());
    EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(ShellTest, TrayBuildFailuresAreReturned) {
    // The items are created in another order than they are shown: "tray_test"
    // and "tray_notch" before the check item, "tray_quit" after it.
    struct Row {
        const char* op;
        // Whether TrayWidgetCheck is still found after the failure. It is registered once the
        // check item exists and is not withdrawn when a later step fails, so an error from
        // `build_tray` does not mean that nothing was left behind.
        bool check_registered;
    };
    const Row rows[] = {
        {"menu.item.tray_show", false},
        {"menu.item.tray_test", false},
        {"menu.item.tray_notch", false},
        {"menu.check_item", false},
        {"menu.item.tray_quit", true},
        {"menu.separator", true},
        {"menu.menu", true},
        {"menu.append", true},
        {"image.decode", true},
        {"tray.create", true},
    };
    for (const auto& r : rows) {
        // Each row gets its own backend and app, so neither the injected failure nor the
        // registered state carries over to the next one.
        shell::headless::HeadlessBackend b(queue);
        b.fail(r.op);
        // Built with an empty first argument instead of through `start()`, so no tray state exists
        // before `build_tray` is called below. Otherwise the rows that expect none would fail.
        auto app = b.build({}, config::generate_app_context().app);
        ASSERT_TRUE(app.ok());
        auto enabled = build_tray((*app)->handle());
        EXPECT_FALSE(enabled.ok()) << r.op;
        EXPECT_EQ((*app)->handle().try_state<TrayWidgetCheck>() != nullptr, r.check_registered) << r.op;
    }
}

}  // namespace
}  // namespace pb
