// The edge overlay on the GTK desktop, in the private X server: the program
// on the demo page with an overlay session and two open tasks, the real
// pointer moved and clicked through XTest, the overlay's windows read back
// with X11 calls and their pixels from the screen.

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/overlay_lines.hpp"
#include "core/json/document.hpp"
#include "core/json/writer.hpp"
#include "core/main_queue.hpp"
#include "gtk_desktop.hpp"
#include "platform/appkit/gtk/gtk_windows.hpp"
#include "platform/ui/gtk/x11_edge_strips.hpp"
#include "platform/ui/gtk/x11_window.hpp"
#include "platform/ui/hosting_view.hpp"
#include "src/lib/desktop_widget.hpp"
#include "support/child_process.hpp"
#include "support/demo_page_run.hpp"
#include "support/fake_dbus/fake_dbus.hpp"
#include "support/gtk_menu_items.hpp"
#include "support/gtk_run.hpp"
#include "support/sway_pointer.hpp"
#include "support/temp_dir.hpp"
#include "support/web_processes.hpp"
#include "support/x11.hpp"

namespace pb::app {
namespace {

using shell::gtk::GtkApp;

using testing::x11::button;
using testing::x11::colours;
using testing::x11::pointer_to;
using testing::x11::XWin;

appkit::gtk::GtkWindows& windows() {
    return dynamic_cast<appkit::gtk::GtkWindows&>(appkit::window_system());
}

appkit::WindowRef overlay_window(std::size_t index) {
    const auto all = windows().windows();
    return index < all.size() ? all[index] : nullptr;
}

XWin x_read(const appkit::WindowRef& w) {
    return testing::x11::read(w ? appkit::gtk::gtk_window_of(*w) : nullptr);
}

bool mapped(std::size_t index) {
    return x_read(overlay_window(index)).mapped;
}

// Centre of the first laid-out node of `kind` whose attribute `name` is
// `value`, in the window's points.
std::optional<ui::Point> node_centre(const ui::LayoutNode& n, const std::string& kind,
                                     const std::string& name, const std::string& value) {
    if (n.kind == kind) {
        for (const auto& a : n.attributes())
            if (a.name == name && a.value == value)
                return ui::Point{n.frame.x + n.frame.width / 2, n.frame.y + n.frame.height / 2};
    }
    for (const auto& c : n.children)
        if (auto p = node_centre(c, kind, name, value)) return p;
    return std::nullopt;
}

ui::LayoutResult layout_of(const appkit::WindowRef& w) {
    auto* hosting = w ? dynamic_cast<ui::HostingView*>(w->content_view().get()) : nullptr;
    return hosting ? hosting->layout_result() : ui::LayoutResult{};
}

// The overlay's windows as a screen reader names them.
constexpr const char* kTab = "Plumeboard 오늘 진행";
constexpr const char* kSummary = "Plumeboard 오늘 할 일";

class OverlayGtk : public ::testing::Test {
protected:
    using Next = testing::GtkRun<GtkApp>::Next;
    using Step = testing::GtkRun<GtkApp>::Step;

    void SetUp() override {
        ASSERT_TRUE(m_watcher.start()) << m_watcher.error();
        ASSERT_TRUE(m_notifications.start()) << m_notifications.error();
        ::setenv("PB_HOME", m_home.c_str(), 1);
    }
    void TearDown() override { testing::remove_home_after_web_processes(m_home); }

    int run(std::vector<Step> steps) {
        GtkDesktopOptions o;
        o.launcher = [](const std::string&) -> Status { return {}; };
        o.overlay_windows = m_overlay_windows;
        // The session and the snapshot of two open tasks, then the steps.
        steps.insert(steps.begin(), page(std::string("await window.__PB__.invoke('mac_notch_begin_session', "
                                                     "{sessionNonce: 's-1'});\n"
                                                     "await window.__PB__.invoke('mac_notch_set_snapshot', "
                                                     "{snapshot: ") +
                                         testing::snapshot_json(m_tasks) + "});\nreturn 1;"));
        steps.insert(steps.begin(), [this](GtkApp& app, Next next) { poll_overlay_ready(app, next); });
        return testing::run_on_demo_page(std::move(o), std::move(steps), m_app);
    }

    void poll_overlay_ready(GtkApp& app, Next next) {
        auto main = app.webview_window("main");
        testing::PollOptions options;
        options.step = std::chrono::milliseconds(100);
        testing::gtk_poll_async(
            "the demo page's overlay section",
            [this, main](std::function<void(bool)> answer) {
                main->call_async("return document.documentElement.dataset.overlay || '';",
                                 [this, answer](Result<std::string> r) {
                                     m_ready = r.ok() && *r == "\"ready\"";
                                     answer(m_ready);
                                 });
            },
            next, std::move(options));
    }

    // Runs `body` in the page; its JSON result goes to `out` when given.
    static Step page(std::string body, std::string* out = nullptr) {
        return [body, out](GtkApp& app, Next next) {
            app.webview_window("main")->call_async(body, [out, next](Result<std::string> r) {
                EXPECT_TRUE(r.ok()) << r.error();
                if (out) *out = r.ok() ? *r : "";
                next();
            });
        };
    }

    static Step until(std::string what, std::function<bool()> done) {
        return [what, done](GtkApp&, Next next) { testing::gtk_poll(what, done, next); };
    }

    static Step open_the_calendar_window(WidgetPrefs prefs);
    static Step until_the_calendar_window_shown(std::shared_ptr<testing::x11::MapWatch> watch,
                                                std::uint64_t& calendar);

    static Step act(std::function<void()> fn) {
        return [fn](GtkApp&, Next next) {
            fn();
            next();
        };
    }

    // Spaces two input events as a hand does; never a wait for an outcome
    // (those wait for a positive sign with until()).
    static Step pace(double seconds) {
        return [seconds](GtkApp&, Next next) { main_queue().post_after(seconds, next); };
    }

    // The events the demo page listed (kind and payload, one per line).
    Step read_events() {
        return page(
            "return [...document.querySelectorAll('#overlay-events li')].map(li => "
            "li.textContent).join('\\n');",
            &m_events);
    }

    // The pointer to the left edge at the screen's middle height, from 20
    // points in, so the X server sees it move.
    static std::vector<Step> tab_out() {
        return {act([] { pointer_to(20, 450); }), pace(0.05), act([] { pointer_to(2, 450); }),
                until("the tab on screen", [] { return mapped(0); }),
                // The emerge animation ends at the tab's resting place.
                until("the tab at rest", [] { return x_read(overlay_window(0)).x == -6; })};
    }

    // Reads the page's events until `done` holds for them.
    Step until_events(std::string what, std::function<bool(const std::string&)> done) {
        return [this, what, done](GtkApp& app, Next next) {
            testing::PollOptions options;
            options.step = std::chrono::milliseconds(50);
            options.seen = [this] { return m_events; };
            testing::gtk_poll_async(
                what,
                [this, &app, done](std::function<void(bool)> answer) {
                    read_events()(app, [this, done, answer] { answer(done(m_events)); });
                },
                next, std::move(options));
        };
    }

    // Clicks the open menu's item with this label.
    static Step click_menu_item(std::string label) {
        return [label](GtkApp& app, Next next) {
            for (const auto& [text, item] : testing::open_menu_items()) {
                if (text != label) continue;
                // Clicked once the menu is laid out where it shows.
                if (!gtk_widget_get_mapped(item) || gtk_widget_get_allocated_height(item) < 2) {
                    main_queue().post_after(0.05, [label, &app, next] { click_menu_item(label)(app, next); });
                    return;
                }
                GtkAllocation a;
                gtk_widget_get_allocation(item, &a);
                int ox = 0, oy = 0;
                gdk_window_get_origin(gtk_widget_get_window(item), &ox, &oy);
                return click_at(ox + a.x + a.width / 2.0, oy + a.y + a.height / 2.0)(app, next);
            }
            std::string labels;
            for (const auto& [text, item] : testing::open_menu_items()) labels += "[" + text + "]";
            ADD_FAILURE() << "no menu item " << label << " in " << labels;
            next();
        };
    }

    // The press and its release go together, as a click's do: a GTK menu
    // that a press opened closes at a release over none of its items half a
    // second after the press, which a loaded machine's timer could reach.
    static Step click_at(double x, double y, int b = 1) {
        return [x, y, b](GtkApp&, Next next) {
            pointer_to(x, y);
            main_queue().post_after(0.05, [b, next] {
                button(b, true);
                button(b, false);
                next();
            });
        };
    }

    // Clicks the point of window `index`'s laid-out tree (window points).
    static Step click_in(std::size_t index, std::function<std::optional<ui::Point>()> where, int b = 1) {
        return [index, where, b](GtkApp& app, Next next) {
            const auto p = where();
            const XWin w = x_read(overlay_window(index));
            EXPECT_TRUE(p && w.mapped);
            if (!p || !w.mapped) return next();
            click_at(w.x + p->x, w.y + p->y, b)(app, next);
        };
    }

    // Runs the AT-SPI reader with `args` until its output satisfies `done`
    // (read again while it does not); the last output goes to `out`. The
    // reader is another process, so this one's loop runs on and answers it.
    static Step probe_until(std::string what, std::vector<std::string> args,
                            std::function<bool(const std::string&)> done, std::string* out) {
        return [what, args, done, out](GtkApp&, Next next) {
            auto err = std::make_shared<std::string>();
            testing::PollOptions options;
            options.step = std::chrono::milliseconds(50);
            options.seen = [out, err] { return "\n" + *out + *err; };
            testing::gtk_poll_async(
                what,
                [args, done, out, err](std::function<void(bool)> answer) {
                    auto child = std::make_shared<testing::Child>(testing::Command{PB_ATSPI_PROBE, args, {}});
                    testing::gtk_when_exited(child, [child, done, out, err, answer](testing::Exit) {
                        *out = child->out();
                        *err = child->err();
                        answer(done(*out));
                    });
                },
                next, std::move(options));
        };
    }

    // The tab's accessible action, then the summary on screen.
    static std::vector<Step> summary_by_reader(std::string* done) {
        return {probe_until(
                    "the tab's action", {"do", std::to_string(::getpid()), kTab, "0"},
                    [](const std::string& d) { return d == "done\n"; }, done),
                until("the summary on screen", [] { return mapped(1); })};
    }

    static std::vector<std::string> dump_args(const std::string& title) {
        return {"dump", std::to_string(::getpid()), title};
    }

    testing::FakeStatusNotifierWatcher m_watcher;
    testing::FakeNotificationServer m_notifications;
    testing::TempDir m_temp{"pb-overlay-gtk"};
    std::filesystem::path m_home = m_temp.path();
    // The keyboard's idle release only in the tests of it: a loaded machine's
    // steps may rest longer than a user does.
    appkit::gtk::GtkWindowsOptions m_overlay_windows = [] {
        appkit::gtk::GtkWindowsOptions o;
        o.keyboard_idle_ms = 600'000;
        return o;
    }();
    GtkApp* m_app = nullptr;
    bool m_ready = false;
    std::string m_events;
    int m_tasks = 2;
};

// The summary's two tasks painted on screen where its layout has them.
bool summary_painted() {
    const XWin s = x_read(overlay_window(1));
    const auto layout = layout_of(overlay_window(1));
    const auto a = node_centre(layout.root, "Text", "text", "할 일 1");
    const auto b = node_centre(layout.root, "Text", "text", "할 일 2");
    return s.mapped && a && b &&
           colours(s.x + static_cast<int>(a->x) - 15, s.y + static_cast<int>(a->y) - 6, 30, 12) > 4 &&
           colours(s.x + static_cast<int>(b->x) - 15, s.y + static_cast<int>(b->y) - 6, 30, 12) > 4;
}

// Every event the X server had sent the program by now handled: a round
// trip on GDK's connection, then what it queued dispatched. What the
// program does on an event (a tab shown) is done by then.
void x_events_handled() {
    gdk_display_sync(gdk_display_get_default());
    testing::drain_gtk_events();
}

std::size_t count_in(const std::string& text, const std::string& needle) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(needle, at)) != std::string::npos; ++at) ++n;
    return n;
}

TEST_F(OverlayGtk, TheTabTheSummaryACompletionWithConfettiAndEscape) {
    XWin tab;
    std::vector<Step> steps = tab_out();
    steps.push_back(act([&] {
        EXPECT_TRUE(windows().watching_pointer());
        tab = x_read(overlay_window(0));
        // At the left edge, the tab's size, its middle at the pointer's height.
        EXPECT_EQ(tab.width, 30);
        EXPECT_EQ(tab.height, 80);
        EXPECT_LE(std::abs(tab.y + 40 - 450), 1) << tab.y;
        // Inside the monitor's work area.
        GdkRectangle work;
        gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &work);
        EXPECT_GE(tab.y, work.y);
        EXPECT_LE(tab.y + tab.height, work.y + work.height);
    }));
    steps.push_back(until("the tab painted", [&] { return colours(0, tab.y, 24, 80) > 8; }));
    // 130 points away: it retracts and is unmapped.
    steps.push_back(act([] { pointer_to(132, 450); }));
    steps.push_back(until("the tab retracted", [] { return !mapped(0); }));
    for (auto& s : tab_out()) steps.push_back(s);
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary on screen", [] { return mapped(1); }));
    steps.push_back(act([] {
        const XWin s = x_read(overlay_window(1));
        EXPECT_EQ(s.width, 340);
        EXPECT_EQ(s.height, 222);
        const auto layout = layout_of(overlay_window(1));
        for (const char* title : {"할 일 1", "할 일 2"}) {
            const auto p = node_centre(layout.root, "Text", "text", title);
            ASSERT_TRUE(p) << title;
        }
    }));
    steps.push_back(until("the summary painted", summary_painted));
    // The first check mark: the page hears "complete", confetti comes and goes.
    steps.push_back(click_in(1, [] {
        return node_centre(layout_of(overlay_window(1)).root, "accessibility", "label", "완료로 표시");
    }));
    steps.push_back(until("the confetti window", [] { return mapped(2); }));
    steps.push_back(act([] {
        // Click-through: an empty input shape.
        EXPECT_EQ(testing::x11::input_shape_rectangles(x_read(overlay_window(2)).id), 0);
    }));
    // The page hears it when the host's event arrives.
    steps.push_back(until_events("the completion on the page", [](const std::string& e) {
        return count_in(e, R"(\"action\":\"complete\",\"noteId\":\"n1\",\"taskId\":\"t1\")") == 1;
    }));
    steps.push_back(until("the confetti gone", [] { return !mapped(2); }));
    // A click elsewhere closes the summary.
    steps.push_back(click_at(900, 300));
    steps.push_back(until("the summary closed", [] { return !mapped(1); }));
    steps.push_back(until("the tab retracted again", [] { return !mapped(0); }));
    // Opened again, Escape closes it.
    for (auto& s : tab_out()) steps.push_back(s);
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary again", [] { return mapped(1); }));
    steps.push_back(act([] {
        const XWin s = x_read(overlay_window(1));
        pointer_to(s.x + 200, s.y + 20);
    }));
    steps.push_back(pace(0.1));
    steps.push_back(act([] { testing::x11::escape_key(); }));
    steps.push_back(until("Escape closed the summary", [] { return !mapped(1); }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// The summary's keyboard grab is held only while the user is at it: with the
// pointer resting another client's grab succeeds after the idle time, the
// summary still open; motion over it takes the keyboard again, so Escape
// still closes it. A pointer that jumps away without moving (a warp) ends
// the summary as motion away does.
TEST_F(OverlayGtk, TheSummarysKeyboardGrabYieldsToTheRestingUser) {
    m_overlay_windows.keyboard_idle_ms = 1000;
    std::vector<Step> steps = tab_out();
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary on screen", [] { return mapped(1); }));
    steps.push_back(act([] { EXPECT_TRUE(testing::x11::keyboard_grabbed()); }));
    steps.push_back(
        until("another client's keyboard grab taken", [] { return !testing::x11::keyboard_grabbed(); }));
    steps.push_back(act([] { EXPECT_TRUE(mapped(1)); }));
    steps.push_back(act([] {
        const XWin s = x_read(overlay_window(1));
        testing::x11::move_by(s.x + 100 - 10, 0);
    }));
    steps.push_back(until("the keyboard taken again", [] { return testing::x11::keyboard_grabbed(); }));
    steps.push_back(act([] { testing::x11::escape_key(); }));
    steps.push_back(until("Escape closed the summary", [] { return !mapped(1); }));
    // Opened again, then the pointer warped far away.
    for (auto& s : tab_out()) steps.push_back(s);
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary again", [] { return mapped(1); }));
    steps.push_back(act([] {
        GdkDisplay* display = gdk_display_get_default();
        gdk_device_warp(gdk_seat_get_pointer(gdk_display_get_default_seat(display)),
                        gdk_display_get_default_screen(display), 900, 300);
    }));
    steps.push_back(until("the warp ended the summary", [] { return !mapped(1); }));
    steps.push_back(act([] { EXPECT_FALSE(testing::x11::keyboard_grabbed()); }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// The screen saver's start gives the keyboard up at once, however recently
// the user moved; motion over the summary takes it again.
TEST_F(OverlayGtk, TheScreenSaversStartEndsTheSummarysKeyboardGrab) {
    const auto xset = [](std::vector<std::string> args) {
        const auto out = testing::run_child({"xset", std::move(args)});
        EXPECT_EQ(out.code(), 0) << out.err;
    };
    std::vector<Step> steps = tab_out();
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary on screen", [] { return mapped(1); }));
    steps.push_back(act([&] {
        EXPECT_TRUE(testing::x11::keyboard_grabbed());
        xset({"s", "activate"});
    }));
    steps.push_back(until("the keyboard given up", [] { return !testing::x11::keyboard_grabbed(); }));
    steps.push_back(act([&] {
        EXPECT_TRUE(mapped(1));
        xset({"s", "reset"});
        const XWin s = x_read(overlay_window(1));
        testing::x11::move_by(s.x + 100 - 10, 0);
    }));
    steps.push_back(until("the keyboard taken again", [] { return testing::x11::keyboard_grabbed(); }));
    steps.push_back(act([] { testing::x11::escape_key(); }));
    steps.push_back(until("Escape closed the summary", [] { return !mapped(1); }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

TEST_F(OverlayGtk, DraggingTheTabAnchorsItAndItsMenuActs) {
    XWin before;
    std::vector<Step> steps = tab_out();
    steps.push_back(act([&] { before = x_read(overlay_window(0)); }));
    // A drag 200 points down, in steps.
    steps.push_back(act([] {
        pointer_to(10, 450);
        button(1, true);
    }));
    for (int dy = 20; dy <= 200; dy += 20) {
        steps.push_back(pace(0.03));
        steps.push_back(act([dy] { pointer_to(10, 450 + dy); }));
    }
    steps.push_back(pace(0.05));
    steps.push_back(act([] { button(1, false); }));
    steps.push_back(
        until_events("the anchor drop", [](const std::string& e) { return count_in(e, "anchor {") == 1; }));
    steps.push_back(act([&] {
        const XWin tab = x_read(overlay_window(0));
        EXPECT_TRUE(tab.mapped);
        EXPECT_LE(std::abs(tab.y - (before.y + 200)), 2) << tab.y;
    }));
    // The menu at a right click: its five items.
    steps.push_back([&](GtkApp& app, Next next) { click_at(10, before.y + 240, 3)(app, next); });
    steps.push_back(until("the menu", [] { return !testing::open_menu_items().empty(); }));
    // GTK's menu takes a release as a choice only once half a second has
    // passed since the press that opened it (the wait for the menu counts).
    steps.push_back(pace(0.3));
    steps.push_back(act([] {
        const auto items = testing::open_menu_items();
        std::vector<std::string> labels;
        for (const auto& [label, w] : items) labels.push_back(label);
        EXPECT_EQ(labels, (std::vector<std::string>{"왼쪽 책갈피 — 위아래로 끌어 옮겨요", "가운데로 되돌리기",
                                                    "-", "책갈피 끄기", "설정 열기…"}));
        ASSERT_EQ(items.size(), 5u);
        EXPECT_FALSE(gtk_widget_is_sensitive(items[0].second));
        EXPECT_TRUE(gtk_widget_is_sensitive(items[1].second));
    }));
    steps.push_back(click_menu_item("가운데로 되돌리기"));
    steps.push_back(until_events("the anchor back in the middle",
                                 [](const std::string& e) { return count_in(e, "anchor {") == 2; }));
    // The pointer went to the menu: it comes back to the edge first. The tab
    // may still be on its way back to the middle when it is at rest across.
    for (auto& step : tab_out()) steps.push_back(step);
    steps.push_back(
        until("the tab back in the middle", [&] { return x_read(overlay_window(0)).y == before.y; }));
    steps.push_back(click_at(10, 450, 3));
    steps.push_back(until("the menu again", [] { return testing::open_menu_items().size() == 4; }));
    steps.push_back(pace(0.3));
    steps.push_back(click_menu_item("책갈피 끄기"));
    steps.push_back(until_events("the tab turned off",
                                 [](const std::string& e) { return count_in(e, "anchor {") == 3; }));
    steps.push_back(until("the tab gone", [] { return !mapped(0); }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// A drag that ends on the screen's top row, moved there as a mouse moves
// (relative motion, pushed past the top so the server holds it on row 0),
// drops the anchor: the tab rests at the top of the work area instead of
// jumping back to where it was.
TEST_F(OverlayGtk, ADragEndingOnTheTopRowDropsTheAnchorAtTheTopOfTheWorkArea) {
    std::vector<Step> steps = tab_out();
    steps.push_back(act([] {
        testing::x11::move_to(10, 450);
        button(1, true);
    }));
    for (int y = 400; y >= 0; y -= 50) {
        steps.push_back(pace(0.03));
        steps.push_back(act([y] { testing::x11::move_to(10, y); }));
    }
    steps.push_back(act([] { testing::x11::move_by(0, -40); }));
    steps.push_back(until("the pointer on the top row", [] { return testing::x11::pointer().y == 0; }));
    steps.push_back(pace(0.05));
    steps.push_back(act([] { button(1, false); }));
    steps.push_back(
        until_events("the anchor drop", [](const std::string& e) { return count_in(e, "anchor {") == 1; }));
    steps.push_back(until("the tab at the top", [] {
        GdkRectangle work;
        gdk_monitor_get_workarea(gdk_display_get_monitor(gdk_display_get_default(), 0), &work);
        const XWin tab = x_read(overlay_window(0));
        return tab.mapped && tab.y == work.y;
    }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// The screen as `import` reads it (through the compositor when one runs),
// as 0xRRGGBB rows; empty when it cannot be read.
struct Capture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
    // The standard deviation of the luminance of a block.
    double spread(int x0, int y0, int w, int h) const {
        double sum = 0, squares = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x) {
                const std::uint32_t c = at(x, y);
                const double l = 0.299 * (c >> 16) + 0.587 * ((c >> 8) & 0xFF) + 0.114 * (c & 0xFF);
                sum += l;
                squares += l * l;
            }
        const double n = w * h;
        return std::sqrt(std::max(0.0, squares / n - (sum / n) * (sum / n)));
    }
};

Capture capture(const std::filesystem::path& png) {
    Capture out;
    if (!testing::run_child({"import", {"-window", "root", "-depth", "8", "png:" + png.string()}}).exit.ok())
        return out;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(png.c_str());
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        out.width = cairo_image_surface_get_width(surface);
        out.height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x) {
                std::uint32_t px = 0;
                std::memcpy(&px, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
                out.pixels.push_back(px & 0xFFFFFF);
            }
    }
    cairo_surface_destroy(surface);
    return out;
}

// Patches of 24 x 8 pixels well inside the summary's window (its shadow and
// rounded corners aside) whose pixels are all one colour, not white, over
// the white window: material with nothing drawn on it. Their top left corners.
std::vector<std::pair<int, int>> material_patches(const Capture& white, const XWin& summary) {
    std::vector<std::pair<int, int>> out;
    if (white.pixels.empty()) return out;
    for (int y = summary.y + 40; y + 8 <= summary.y + summary.height - 40; y += 4)
        for (int x = summary.x + 40; x + 24 <= summary.x + summary.width - 40; x += 8) {
            if (white.spread(x, y, 24, 8) > 0.5 || white.at(x, y) == 0xFFFFFF) continue;
            out.emplace_back(x, y);
        }
    return out;
}

// The blocks inside the summary that show its own content (its text), by the
// same grid: none while the summary shows only its material, as it does in
// its first frames.
std::size_t content_blocks(const Capture& c, const XWin& summary) {
    std::size_t out = 0;
    if (c.pixels.empty()) return out;
    for (int y = summary.y + 40; y + 8 <= summary.y + summary.height - 40; y += 4)
        for (int x = summary.x + 40; x + 24 <= summary.x + summary.width - 40; x += 8)
            if (c.spread(x, y, 24, 8) > 20) ++out;
    return out;
}

// The pixels of a capture inside `w`.
std::vector<std::uint32_t> pixels_in(const Capture& c, const XWin& w) {
    std::vector<std::uint32_t> out;
    for (int y = std::max(0, w.y); y < std::min(c.height, w.y + w.height); ++y)
        for (int x = std::max(0, w.x); x < std::min(c.width, w.x + w.width); ++x) out.push_back(c.at(x, y));
    return out;
}

// With a compositor the summary over a window of black and white stripes, a
// stand-in for text of the highest contrast, lets none of it through: in
// every patch of the material that shows no content of its own (uniform over
// a white window), the luminance spreads by less than a bound that the
// stripes alone exceed many times over.
TEST_F(OverlayGtk, WithACompositorTheSummaryOverHighContrastTextShowsNoneOfIt) {
    const std::string config = (m_home / "picom.conf").string();
    std::ofstream(config).flush();
    auto picom = std::make_shared<testing::Child>(
        testing::Command{"picom", {"--backend", "xrender", "--config", config}, {}});
    ASSERT_TRUE(picom->started()) << picom->error();
    // A window behind the summary, white until told to show stripes.
    static bool stripes = false;
    GtkWidget* behind = nullptr;
    const auto bound = 8.0;
    Capture white, striped;
    bool stripes_seen = false;
    std::chrono::steady_clock::time_point stripes_by;
    XWin summary;
    std::vector<Step> steps = {
        until("the compositor", [] { return gdk_screen_is_composited(gdk_screen_get_default()) != FALSE; }),
        act([&] {
            behind = gtk_window_new(GTK_WINDOW_TOPLEVEL);
            gtk_window_set_decorated(GTK_WINDOW(behind), FALSE);
            gtk_window_set_default_size(GTK_WINDOW(behind), 700, 900);
            gtk_window_move(GTK_WINDOW(behind), 0, 0);
            gtk_widget_set_app_paintable(behind, TRUE);
            g_signal_connect(behind, "draw", G_CALLBACK(+[](GtkWidget* w, cairo_t* cr, gpointer) -> gboolean {
                                 cairo_set_source_rgb(cr, 1, 1, 1);
                                 cairo_paint(cr);
                                 if (!stripes) return TRUE;
                                 cairo_set_source_rgb(cr, 0, 0, 0);
                                 for (int y = 0; y < gtk_widget_get_allocated_height(w); y += 4)
                                     cairo_rectangle(cr, 0, y, gtk_widget_get_allocated_width(w), 2);
                                 cairo_fill(cr);
                                 return TRUE;
                             }),
                             nullptr);
            gtk_widget_show(behind);
        }),
        until("the window behind", [&] { return testing::x11::read(GTK_WINDOW(behind)).mapped; }),
    };
    for (auto& s : tab_out()) steps.push_back(s);
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary", [] { return mapped(1); }));
    // The summary on screen over the white window, composited and done
    // opening: its material and its content show, the same in two captures
    // in a row. The compositor's first frame of a new window, and the
    // summary's first paint with its content, come when they come on a
    // loaded machine.
    steps.push_back(until("the summary's material over the white window", [&] {
        const XWin now = x_read(overlay_window(1));
        Capture shot = capture(m_home / "summary-over-white.png");
        const bool settled = now.mapped && now == summary && material_patches(shot, now).size() > 4 &&
                             content_blocks(shot, now) > 4 && pixels_in(shot, now) == pixels_in(white, now);
        summary = now;
        white = std::move(shot);
        return settled;
    }));
    steps.push_back(act([&] {
        stripes = true;
        stripes_by = std::chrono::steady_clock::now() + testing::kGtkStepDeadline;
        gtk_widget_queue_draw(behind);
    }));
    // The stripes on screen beside the summary in every band of its rows:
    // the window behind was painted again and composited, so the summary's
    // pixels below are over the stripes, not a picture from before them.
    // Each capture takes a while, so the deadline is the clock's.
    steps.push_back(until("the stripes on screen", [&] {
        striped = capture(m_home / "summary-over-stripes.png");
        if (!striped.pixels.empty()) {
            stripes_seen = true;
            for (int y = summary.y; y + 8 <= summary.y + summary.height && stripes_seen; y += 8)
                stripes_seen = striped.spread(summary.x + summary.width + 20, y, 24, 8) > 10 * bound;
        }
        return stripes_seen || std::chrono::steady_clock::now() > stripes_by;
    }));
    steps.push_back(act([&] {
        ASSERT_FALSE(white.pixels.empty());
        ASSERT_TRUE(stripes_seen) << "no stripes on screen beside the summary";
        // The stripes alone, beside the summary.
        const double text = striped.spread(summary.x + summary.width + 20, 300, 24, 8);
        EXPECT_GT(text, 10 * bound) << "the stripes behind";
        const auto patches = material_patches(white, summary);
        double worst = 0;
        for (const auto& [x, y] : patches) worst = std::max(worst, striped.spread(x, y, 24, 8));
        EXPECT_GT(patches.size(), 4u);
        EXPECT_LT(worst, bound) << patches.size() << " patches";
    }));
    EXPECT_EQ(run(std::move(steps)), 0);
    picom->signal(SIGTERM);
    EXPECT_FALSE(picom->wait(testing::kChildStopDeadline).killed);
}

// With GTK's animations off no confetti window is made; the completion
// still reaches the page.
TEST_F(OverlayGtk, WithAnimationsOffACompletionMakesNoConfetti) {
    std::vector<Step> steps = {
        act([] { g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr); })};
    for (auto& s : tab_out()) steps.push_back(s);
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary", [] { return mapped(1); }));
    steps.push_back(until("the summary painted", summary_painted));
    steps.push_back(click_in(1, [] {
        return node_centre(layout_of(overlay_window(1)).root, "accessibility", "label", "완료로 표시");
    }));
    // The page hears of the completion after the burst that would make the
    // confetti window has run.
    steps.push_back(
        until_events("the completion", [](const std::string& e) { return count_in(e, "complete") == 1; }));
    steps.push_back(act([] { EXPECT_EQ(windows().windows().size(), 2u); }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// Under XWayland the X server sees no pointer at a bare screen edge, so raw
// events miss it there: a transparent strip one point wide along the sensed
// edge sees it instead. Forced here, with the raw events unwatched, the
// strip alone brings the tab out, which then lies over the strip, so a click
// where the pointer stopped opens the summary; clearing the overlay removes
// the strip.
TEST_F(OverlayGtk, AnEdgeStripAloneBringsTheTabOutAndGoesWithTheOverlay) {
    m_overlay_windows.edge_strips = appkit::gtk::GtkWindowsOptions::EdgeStrips::always;
    m_overlay_windows.raw_pointer = false;
    std::uint64_t strip = 0;
    std::vector<Step> steps = {
        until("the edge strip", [] { return windows().edge_strips().size() == 1; }),
        act([&] {
            EXPECT_FALSE(windows().watching_pointer());
            strip = windows().edge_strips().front();
            // Transparent pixels (a Wayland surface needs some), outside the
            // window manager's care, one point wide at the left edge, the
            // screen's height, on top of every window.
            const auto s = testing::x11::info(strip);
            EXPECT_TRUE(s.mapped);
            EXPECT_FALSE(s.input_only);
            EXPECT_EQ(s.depth, 32);
            EXPECT_TRUE(s.override_redirect);
            EXPECT_EQ(s.x, 0);
            EXPECT_EQ(s.y, 0);
            EXPECT_EQ(s.width, 1);
            EXPECT_EQ(s.height, 900);
            EXPECT_EQ(testing::x11::stacking().back(), strip);
        }),
        // Two points in, beside the strip: nothing sees the pointer.
        act([] { pointer_to(20, 450); }),
        pace(0.05),
        act([] { pointer_to(2, 450); }),
        until("the pointer two points in",
              [] {
                  return testing::x11::pointer() == testing::x11::RootPoint{2, 450};
              }),
        act([] {
            x_events_handled();
            EXPECT_FALSE(mapped(0));
        }),
        // At the edge, where a pointer pushed against it rests: over the strip.
        act([] { pointer_to(0, 450); }),
        until("the tab on screen", [] { return mapped(0); }),
        until("the tab at rest", [] { return x_read(overlay_window(0)).x == -6; }),
        act([&] {
            EXPECT_LE(std::abs(x_read(overlay_window(0)).y + 40 - 450), 1);
            // The tab over the strip, the strip over every other window.
            const auto order = testing::x11::stacking();
            EXPECT_EQ(order.back(), x_read(overlay_window(0)).id);
            EXPECT_EQ(order.end()[-2], strip);
            // A click where the pointer stopped lands on the tab.
            button(1, true);
            button(1, false);
        }),
        until("the summary opened by a click at the edge", [] { return mapped(1); }),
        act([&] {
            // The summary over the strip too.
            const auto order = testing::x11::stacking();
            const auto at = [&](std::uint64_t id) { return std::find(order.begin(), order.end(), id); };
            EXPECT_LT(at(strip), at(x_read(overlay_window(1)).id));
            EXPECT_LT(at(strip), at(x_read(overlay_window(0)).id));
        }),
        page("await window.__PB__.invoke('mac_notch_clear', {sessionNonce: 's-1'}); return 1;"),
        until("the strip removed", [] { return windows().edge_strips().empty(); }),
        act([&] { EXPECT_FALSE(testing::x11::info(strip).exists); }),
    };
    EXPECT_EQ(run(std::move(steps)), 0);
}

// Without a window manager nothing honours keep-above: a plain window that
// another client maps or raises over the tab is put back under it.
TEST_F(OverlayGtk, TheTabStaysAboveAWindowMappedOverItWithoutAWindowManager) {
    std::shared_ptr<testing::x11::ForeignWindow> plain;
    const auto tab_above_plain = [&] {
        const auto order = testing::x11::stacking();
        const auto at = [&](std::uint64_t id) {
            return std::find(order.begin(), order.end(), id) - order.begin();
        };
        const std::uint64_t tab = x_read(overlay_window(0)).id;
        return plain && tab != 0 && at(plain->id()) < static_cast<std::ptrdiff_t>(order.size()) &&
               at(tab) > at(plain->id());
    };
    std::vector<Step> steps = tab_out();
    steps.push_back(act([&] {
        plain = std::make_shared<testing::x11::ForeignWindow>(0, 400, 300, 100);
        EXPECT_TRUE(testing::x11::info(plain->id()).mapped);
    }));
    steps.push_back(until("the tab above the plain window", tab_above_plain));
    // Raised by the time raise() returns (a round trip), so the tab is
    // above it only once the program has restacked it.
    steps.push_back(act([&] { plain->raise(); }));
    steps.push_back(until("the tab above the raised window", tab_above_plain));
    steps.push_back(act([&] {
        EXPECT_TRUE(mapped(0));
        plain.reset();
    }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// The X window of our toplevel with this title.
std::uint64_t toplevel_named(const std::string& title) {
    std::uint64_t found = 0;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* l = toplevels; l != nullptr; l = l->next) {
        const char* t = gtk_window_get_title(GTK_WINDOW(l->data));
        if (t == nullptr || title != t) continue;
        found = testing::x11::read(GTK_WINDOW(l->data)).id;
    }
    g_list_free(toplevels);
    return found;
}

// A window manager is told from the moment it starts, and its end too.
TEST_F(OverlayGtk, AWindowManagerIsToldFromItsStart) {
    GSubprocess* wm = nullptr;
    std::vector<Step> steps = {
        act([] { EXPECT_FALSE(ui::gtk::window_manager_runs(gdk_display_get_default())); }),
        act([&] {
            GError* error = nullptr;
            wm = g_subprocess_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE, &error, "openbox", "--sm-disable",
                                  nullptr);
            EXPECT_TRUE(wm) << (error ? error->message : "");
        }),
        until("the window manager seen",
              [] { return ui::gtk::window_manager_runs(gdk_display_get_default()); }),
        act([&] {
            if (!wm) return;
            g_subprocess_force_exit(wm);
            g_subprocess_wait(wm, nullptr, nullptr);
            g_clear_object(&wm);
        }),
        until("the window manager gone",
              [] { return !ui::gtk::window_manager_runs(gdk_display_get_default()); }),
    };
    EXPECT_EQ(run(std::move(steps)), 0);
    if (wm) {
        g_subprocess_force_exit(wm);
        g_subprocess_wait(wm, nullptr, nullptr);
        g_object_unref(wm);
    }
}

// Openbox on the private X server, for one test; stopped when it goes.
class WindowManager {
public:
    WindowManager() {
        GError* error = nullptr;
        m_process =
            g_subprocess_new(G_SUBPROCESS_FLAGS_STDERR_SILENCE, &error, "openbox", "--sm-disable", nullptr);
        EXPECT_TRUE(m_process) << (error ? error->message : "");
        if (error) g_error_free(error);
    }
    ~WindowManager() {
        if (!m_process) return;
        g_subprocess_force_exit(m_process);
        g_subprocess_wait(m_process, nullptr, nullptr);
        g_object_unref(m_process);
    }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

private:
    GSubprocess* m_process = nullptr;
};

// A screenshot of the X screen into PB_SHOT_DIR, when that is set.
void keep_x_shot(const std::string& name) {
    const char* dir = std::getenv("PB_SHOT_DIR");
    if (dir == nullptr) return;
    const auto out =
        testing::run_child({"import", {"-window", "root", std::string(dir) + "/" + name + ".png"}});
    EXPECT_TRUE(out.exit.ok()) << out.err;
}

// Where window `a` lies in the root window's stacking against `b` (above:
// greater).
std::ptrdiff_t stacked_above(std::uint64_t a, std::uint64_t b) {
    const auto order = testing::x11::stacking();
    const auto at = [&](std::uint64_t id) {
        return std::find(order.begin(), order.end(), id) - order.begin();
    };
    if (a == 0 || b == 0 || at(a) == static_cast<std::ptrdiff_t>(order.size()) ||
        at(b) == static_cast<std::ptrdiff_t>(order.size()))
        return 0;
    return at(a) - at(b);
}

// The confetti (level 27) flies over the summary and the tab (26): above
// them as it maps, and still above once a new snapshot has laid the summary
// out again and brought it front (read while the confetti, which lives
// 1.4 s, still shows).
TEST_F(OverlayGtk, TheConfettiStaysOverTheSummaryAsANewSnapshotBringsTheSummaryFront) {
    std::uint64_t confetti = 0, summary = 0, tab = 0;
    const appkit::View* laid = nullptr;
    std::vector<Step> steps = tab_out();
    steps.push_back(click_at(10, 450));
    steps.push_back(until("the summary on screen", [] { return mapped(1); }));
    steps.push_back(click_in(1, [] {
        return node_centre(layout_of(overlay_window(1)).root, "accessibility", "label", "완료로 표시");
    }));
    steps.push_back(until("the confetti window", [] { return mapped(2); }));
    steps.push_back(act([&] {
        confetti = x_read(overlay_window(2)).id;
        summary = x_read(overlay_window(1)).id;
        tab = x_read(overlay_window(0)).id;
        EXPECT_GT(stacked_above(confetti, summary), 0);
        EXPECT_GT(stacked_above(confetti, tab), 0);
        laid = overlay_window(1)->content_view().get();
    }));
    // A later generation of the snapshot: the summary is laid out again and
    // ordered front while the confetti flies.
    steps.push_back(page(std::string("await window.__PB__.invoke('mac_notch_set_snapshot', {snapshot: ") +
                         testing::snapshot_json(2, 2) + "}); return 1;"));
    steps.push_back(
        until("the summary laid out again", [&] { return overlay_window(1)->content_view().get() != laid; }));
    steps.push_back(act([&] {
        gdk_display_sync(gdk_display_get_default());
        if (!x_read(overlay_window(2)).mapped) {
            std::printf("the confetti had gone before the summary was laid out again\n");
            return;
        }
        EXPECT_GT(stacked_above(confetti, summary), 0);
        EXPECT_GT(stacked_above(confetti, tab), 0);
    }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// Under openbox a full-screen window of another client, which has the
// focus, does not cover the tab, and the tab's click (the pointer moved as a
// mouse moves) reaches the tab. The summary takes the keyboard only while it
// is key: Escape closes it, and the full-screen window keeps the focus and
// has every key again after; a key while no overlay window is key is its.
TEST_F(OverlayGtk, UnderAWindowManagerAFullScreenWindowCoversNoOverlayWindowAndKeepsTheKeyboard) {
    auto wm = std::make_shared<WindowManager>();
    std::shared_ptr<testing::x11::ForeignWindow> full;
    const auto frame_of_full = [&] { return full ? full->frame() : 0; };
    std::vector<Step> steps = {
        until("the window manager", [] { return ui::gtk::window_manager_runs(gdk_display_get_default()); }),
        act([&] {
            full = std::make_shared<testing::x11::ForeignWindow>(
                300, 200, 400, 300, testing::x11::ForeignWindow::State::full_screen);
        }),
        until("the full-screen window across the screen, with the focus",
              [&] {
                  const auto f = testing::x11::info(frame_of_full());
                  return f.mapped && f.x == 0 && f.y == 0 && f.width == 1440 && f.height == 900 &&
                         testing::x11::focus() == full->id();
              }),
        // Over the bare edge with relative motion.
        act([] { testing::x11::move_to(60, 450); }),
        until("the pointer in",
              [] {
                  return testing::x11::pointer() == testing::x11::RootPoint{60, 450};
              }),
        act([] { testing::x11::move_by(-100, 0); }),
        until("the tab on screen", [] { return mapped(0); }),
        until("the tab at rest", [] { return x_read(overlay_window(0)).x == -6; }),
        until("the tab over the full-screen window",
              [&] { return stacked_above(x_read(overlay_window(0)).id, frame_of_full()) > 0; }),
        act([&] {
            const XWin tab = x_read(overlay_window(0));
            EXPECT_TRUE(testing::x11::info(tab.id).override_redirect);
            EXPECT_LE(std::abs(tab.y + 40 - 450), 1) << tab.y;
            // Not key: the key is the full-screen window's.
            testing::x11::escape_key();
        }),
        until("the tab painted over the full-screen window",
              [] { return colours(0, x_read(overlay_window(0)).y, 24, 80) > 8; }),
        until("Escape in the full-screen window", [&] { return full->key_presses() == 1; }),
        act([] { keep_x_shot("openbox-full-tab"); }),
        // Raised over it again, it goes under the tab again.
        act([&] { full->raise(); }),
        until("the tab over the raised full-screen window",
              [&] { return stacked_above(x_read(overlay_window(0)).id, frame_of_full()) > 0; }),
        act([] { testing::x11::move_by(10, 0); }),
        pace(0.05),
        act([] {
            button(1, true);
            button(1, false);
        }),
        until("the summary on screen", [] { return mapped(1); }),
        until("the summary over the full-screen window",
              [&] { return stacked_above(x_read(overlay_window(1)).id, frame_of_full()) > 0; }),
        until("the summary painted over the full-screen window",
              [] {
                  const XWin s = x_read(overlay_window(1));
                  return colours(s.x + 20, s.y + 20, s.width - 40, s.height - 40) > 8;
              }),
        act([&] {
            const XWin s = x_read(overlay_window(1));
            const XWin tab = x_read(overlay_window(0));
            // Beside the tab.
            EXPECT_GE(s.x, tab.x + tab.width - 1);
            EXPECT_TRUE(testing::x11::info(s.id).override_redirect);
            EXPECT_TRUE(testing::x11::keyboard_grabbed());
            EXPECT_EQ(testing::x11::focus(), full->id());
            keep_x_shot("openbox-full-summary");
            testing::x11::escape_key();
        }),
        until("Escape closed the summary", [] { return !mapped(1); }),
        act([&] {
            EXPECT_EQ(full->key_presses(), 1);
            EXPECT_EQ(testing::x11::focus(), full->id());
            testing::x11::letter_key();
        }),
        until("the keyboard back with the full-screen window", [&] { return full->key_presses() == 2; }),
        act([&] {
            EXPECT_FALSE(testing::x11::keyboard_grabbed());
            full.reset();
            wm.reset();
        }),
    };
    EXPECT_EQ(run(std::move(steps)), 0);
}

// Under sway: the compositor's own pointer (a device on its seat), its tree
// and its screenshots. Runs inside tests/support/sway_session (CTest's
// overlay_gtk.sway); skipped elsewhere.
namespace sway {

// The tab mapped and at rest. Under XWayland its X window stands over all of
// the tab's way: the tab's own frame tells where it is.
bool tab_at_rest() {
    return mapped(0) && overlay_window(0)->frame().x == -6;
}

using testing::sway::here;
using testing::sway::pointer;

void move_by(int dx, int dy) {
    pointer({"move", std::to_string(dx), std::to_string(dy)});
}

std::string msg(std::vector<std::string> args) {
    const auto out = testing::run_child({"swaymsg", std::move(args)});
    EXPECT_TRUE(out.exit.ok()) << out.err;
    return out.out;
}

// Where sway keeps the X window `id`: its node's full-screen mode and
// rectangle, read from sway's tree; nothing while it is not in the tree.
struct Node {
    std::int64_t fullscreen_mode = 0;
    std::int64_t x = 0, y = 0, width = 0, height = 0;
};

std::optional<Node> find_node(json::Element e, std::uint64_t id, std::size_t depth = 0) {
    if (depth > json::kMaxDepth) return std::nullopt;
    std::uint64_t window = 0;
    if (e["window"].get(window) == simdjson::SUCCESS && window == id) {
        Node n;
        json::Element r;
        if (e["fullscreen_mode"].get(n.fullscreen_mode) != simdjson::SUCCESS ||
            e["rect"].get(r) != simdjson::SUCCESS || r["x"].get(n.x) != simdjson::SUCCESS ||
            r["y"].get(n.y) != simdjson::SUCCESS || r["width"].get(n.width) != simdjson::SUCCESS ||
            r["height"].get(n.height) != simdjson::SUCCESS)
            return std::nullopt;
        return n;
    }
    for (const char* key : {"nodes", "floating_nodes"}) {
        json::Array children;
        if (e[key].get(children) != simdjson::SUCCESS) continue;
        for (json::Element c : children)
            if (auto n = find_node(c, id, depth + 1)) return n;
    }
    return std::nullopt;
}

std::optional<Node> node_of(std::uint64_t id) {
    auto tree = json::Document::parse_owned(msg({"-t", "get_tree"}));
    if (!tree.ok()) return std::nullopt;
    return find_node(tree->root(), id);
}

// A screenshot of the output through the compositor; kept in PB_SHOT_DIR
// under `name` when that is set.
std::string shot(const std::filesystem::path& dir, const std::string& name) {
    const auto path = (dir / (name + ".png")).string();
    // Uncompressed: the case takes many, and compressing is most of their cost.
    const auto out = testing::run_child({"grim", {"-l", "0", path}});
    EXPECT_TRUE(out.exit.ok()) << out.err;
    if (const char* keep = std::getenv("PB_SHOT_DIR"))
        std::filesystem::copy_file(path, std::filesystem::path(keep) / (name + ".png"),
                                   std::filesystem::copy_options::overwrite_existing);
    return path;
}

// Distinct colours in a rectangle of a screenshot.
std::size_t colours_in(const std::string& png, int x, int y, int width, int height) {
    GdkPixbuf* image = gdk_pixbuf_new_from_file(png.c_str(), nullptr);
    if (image == nullptr) return 0;
    const int w = gdk_pixbuf_get_width(image), h = gdk_pixbuf_get_height(image);
    const int n = gdk_pixbuf_get_n_channels(image), stride = gdk_pixbuf_get_rowstride(image);
    const guchar* pixels = gdk_pixbuf_get_pixels(image);
    std::set<std::uint32_t> seen;
    for (int j = std::max(0, y); j < std::min(h, y + height); ++j)
        for (int i = std::max(0, x); i < std::min(w, x + width); ++i) {
            const guchar* p = pixels + j * stride + i * n;
            seen.insert(static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 |
                        p[2]);
        }
    g_object_unref(image);
    return seen.size();
}

// sway's cursor, in the output's pixels, followed from a corner.
struct Cursor {
    int x = 0, y = 0;
    void go(int to_x, int to_y) {
        move_by(to_x - x, to_y - y);
        x = to_x;
        y = to_y;
    }
    // The program's main window to another workspace (the left edge is
    // bare), the cursor to the top right corner, then 60 px in from the
    // left edge at mid-height.
    void start() {
        msg({"[pid=" + std::to_string(::getpid()) + "]", "move", "container", "to", "workspace", "9"});
        move_by(3000, -3000);
        x = 1439;
        y = 0;
        go(60, 450);
    }
};

}  // namespace sway

// Under sway (Xwayland), the compositor's own pointer pushed to x = 0 over
// the bare desktop brings the tab out at the left edge, a click on it opens
// the summary beside it, a click on a check mark reaches the page, Escape
// closes the summary, and a full-screen window covers neither the tab nor
// the summary. The pointer moves only through sway's input.
TEST_F(OverlayGtk, UnderSwayTheCompositorsPointerBringsTheTabOutOverTheBareDesktopAndAFullScreenWindow) {
    if (!sway::here()) GTEST_SKIP() << "runs inside tests/support/sway_session";
    const std::filesystem::path shots = m_temp.path();
    std::shared_ptr<testing::x11::ForeignWindow> full;
    double pushed = 0;
    sway::Cursor cursor;
    const auto go = [&](int x, int y) { cursor.go(x, y); };
    std::vector<Step> steps = {
        act([&] {
            // XWayland that offers no XWAYLAND extension is told all the same,
            // and its edge strip made.
            EXPECT_TRUE(ui::gtk::is_xwayland(gdk_display_get_default()));
            cursor.start();
        }),
        until("the edge strip", [] { return windows().edge_strips().size() == 1; }),
        act([&] {
            EXPECT_FALSE(mapped(0));
            go(0, 450);
            pushed = main_queue().uptime();
        }),
        until("the tab on screen", [] { return mapped(0); }),
        act([&] {
            // A figure for the report, not a limit: the case waits for the map.
            std::printf("sway: the tab mapped %.0f ms after the pointer reached the edge\n",
                        (main_queue().uptime() - pushed) * 1000);
        }),
        until("the tab at rest", [] { return sway::tab_at_rest(); }),
        until("the tab in sway's screenshot",
              [&] { return sway::colours_in(sway::shot(shots, "sway-tab"), 0, 410, 24, 80) > 8; }),
        act([&] {
            EXPECT_LE(std::abs(x_read(overlay_window(0)).y + 40 - 450), 1);
            go(10, 450);
            sway::pointer({"click"});
        }),
        until("the summary on screen", [] { return mapped(1); }),
        until("the summary painted in sway's screenshot",
              [&] {
                  const XWin s = x_read(overlay_window(1));
                  return s.mapped && sway::colours_in(sway::shot(shots, "sway-summary"), s.x + 20, s.y + 20,
                                                      s.width - 40, s.height - 40) > 8;
              }),
        act([&] {
            const XWin s = x_read(overlay_window(1));
            const XWin tab = x_read(overlay_window(0));
            EXPECT_GE(s.x, tab.x + tab.width - 1);
            const auto mark =
                node_centre(layout_of(overlay_window(1)).root, "accessibility", "label", "완료로 표시");
            ASSERT_TRUE(mark);
            go(s.x + static_cast<int>(mark->x), s.y + static_cast<int>(mark->y));
            sway::pointer({"click"});
        }),
        until_events("the completion on the page",
                     [](const std::string& e) {
                         return count_in(
                                    e, R"(\"action\":\"complete\",\"noteId\":\"n1\",\"taskId\":\"t1\")") == 1;
                     }),
        // Keys come through Xwayland's XTest: the compositor's seat has no
        // keyboard here.
        act([] { testing::x11::escape_key(); }),
        until("Escape closed the summary", [] { return !mapped(1); }),
        // A full-screen window (an X client's) over the whole output.
        act([&] {
            go(700, 450);
            full = std::make_shared<testing::x11::ForeignWindow>(
                300, 200, 400, 300, testing::x11::ForeignWindow::State::full_screen);
        }),
        until("the tab retracted", [] { return !mapped(0); }),
        // sway may read the window's state set before its map too late and
        // tile it; a mapped client's request is always taken. The node
        // itself, not any node (its workspace reports full-screen mode 1).
        until("the plain window in sway's tree", [&] { return sway::node_of(full->id()).has_value(); }),
        act([&] { full->request_full_screen(); }),
        until("the plain window full screen in sway's tree",
              [&] {
                  const auto n = sway::node_of(full->id());
                  return n && n->fullscreen_mode == 1 && n->x == 0 && n->y == 0 && n->width == 1440 &&
                         n->height == 900;
              }),
        until("the full-screen window painted white",
              [&] { return sway::colours_in(sway::shot(shots, "sway-full"), 0, 400, 300, 100) == 1; }),
        act([&] { go(0, 450); }),
        until("the tab over the full-screen window", [] { return mapped(0); }),
        until("the tab at rest over it", [] { return sway::tab_at_rest(); }),
        until("the tab in sway's screenshot over the full-screen window",
              [&] { return sway::colours_in(sway::shot(shots, "sway-full-tab"), 0, 410, 24, 80) > 8; }),
        // The tab's map took no key from the window under it: sway gives the
        // keyboard to an override-redirect window that wants it.
        act([] { testing::x11::letter_key(); }),
        until("a key in the full-screen window with the tab out", [&] { return full->key_presses() == 1; }),
        act([&] {
            go(10, 450);
            sway::pointer({"click"});
        }),
        until("the summary over the full-screen window", [] { return mapped(1); }),
        until("the summary painted over the full-screen window in sway's screenshot",
              [&] {
                  const XWin s = x_read(overlay_window(1));
                  return s.mapped && sway::colours_in(sway::shot(shots, "sway-full-summary"), s.x + 20,
                                                      s.y + 20, s.width - 40, s.height - 40) > 8;
              }),
        act([] { testing::x11::escape_key(); }),
        until("Escape closed the summary over the full-screen window", [] { return !mapped(1); }),
        act([&] {
            EXPECT_EQ(full->key_presses(), 1);
            testing::x11::letter_key();
        }),
        until("the keyboard back with the full-screen window", [&] { return full->key_presses() == 2; }),
        act([&] { full.reset(); }),
    };
    EXPECT_EQ(run(std::move(steps)), 0);
}

// Under sway the pointer leaving the overlay over the bare desktop, where
// the X server no longer sees it, counts as outside everything: the summary
// collapses and the tab retracts after their delays, and a tab alone
// retracts too. A click on the tab that slid out under a pointer that did
// not move opens the summary, every time. The pointer moves only through
// sway's input.
TEST_F(OverlayGtk, UnderSwayThePointerLeavingOverTheBareDesktopClosesTheSummaryAndTheTab) {
    if (!sway::here()) GTEST_SKIP() << "runs inside tests/support/sway_session";
    sway::Cursor cursor;
    const auto go = [&](int x, int y) { cursor.go(x, y); };
    double left = 0;
    const auto since = [&] { return (main_queue().uptime() - left) * 1000; };
    const auto away = [&] {
        go(10, 450);
        go(700, 450);
        left = main_queue().uptime();
    };
    const auto tab_at_rest = sway::tab_at_rest;
    std::vector<Step> steps = {
        act([&] { cursor.start(); }),
        until("the edge strip", [] { return windows().edge_strips().size() == 1; }),
        act([&] { go(0, 450); }),
        until("the tab at rest", tab_at_rest),
        // The tab alone: the pointer away over the bare desktop.
        act(away),
        until("the tab retracted after the pointer left it", [] { return !mapped(0); }),
        act([&] { std::printf("sway: the tab gone %.0f ms after the pointer left it\n", since()); }),
    };
    for (int round = 1; round <= 10; ++round) {
        const std::string n = " (round " + std::to_string(round) + ")";
        for (Step s : {
                 // Pushed to the edge from the left of the screen, then still.
                 act([&] { go(60, 450); }),
                 act([&] { go(0, 450); }),
                 until("the tab at rest" + n, tab_at_rest),
                 act([] { sway::pointer({"click"}); }),
                 until("the summary opened by the first click" + n, [] { return mapped(1); }),
                 // Away over the bare desktop, well out of the margin.
                 act(away),
                 until("the summary closed after the pointer left it" + n, [] { return !mapped(1); }),
                 act([&, round] {
                     std::printf("sway: round %d: the summary gone %.0f ms after the pointer left it\n",
                                 round, since());
                 }),
                 until("the tab retracted after the summary" + n, [] { return !mapped(0); }),
                 act([&, round] {
                     std::printf("sway: round %d: the tab gone %.0f ms after the pointer left the summary\n",
                                 round, since());
                 }),
             })
            steps.push_back(s);
    }
    EXPECT_EQ(run(std::move(steps)), 0);
}

// Under sway a click on the tab while it still slides out opens the summary,
// and the compositor keeps the pointer over the tab once it rests under the
// still pointer: the summary stays, the next click closes it and the one
// after opens it again, every time.
TEST_F(OverlayGtk, UnderSwayAClickWhileTheTabSlidesKeepsThePointerOverTheTab) {
    if (!sway::here()) GTEST_SKIP() << "runs inside tests/support/sway_session";
    sway::Cursor cursor;
    const auto go = [&](int x, int y) { cursor.go(x, y); };
    const auto tab_at_rest = sway::tab_at_rest;
    std::vector<Step> steps = {
        act([&] { cursor.start(); }),
        until("the edge strip", [] { return windows().edge_strips().size() == 1; }),
        // Out and in once, as sway settles the main window's move to
        // another workspace.
        act([&] { go(0, 450); }),
        until("the tab at rest", tab_at_rest),
        act([&] { go(700, 450); }),
        until("the tab retracted", [] { return !mapped(0); }),
    };
    for (int round = 1; round <= 10; ++round) {
        const std::string n = " (round " + std::to_string(round) + ")";
        for (Step s : {
                 act([&] { go(60, 450); }),
                 act([&] { go(0, 450); }),
                 until("the tab mapped" + n, [] { return mapped(0); }),
                 act([&] { go(8, 450); }),
                 // A click once the tab is well under the pointer, while it
                 // slides.
                 until("the tab under the pointer, sliding" + n,
                       [] {
                           const appkit::Rect f = overlay_window(0)->frame();
                           return f.max_x() > 18 && f.x < -6.5;
                       }),
                 act([] { sway::pointer({"click"}); }),
                 until("the summary opened by the click" + n, [] { return mapped(1); }),
                 until("the tab at rest under the pointer" + n, tab_at_rest),
                 // Neither the summary's map nor the slide took the pointer
                 // from the tab: a click there closes the summary, the next
                 // opens it. A summary that collapsed on its own by then
                 // would not open again under the still pointer.
                 act([] { sway::pointer({"click"}); }),
                 until("the summary closed by a click on the tab" + n, [] { return !mapped(1); }),
                 act([] { sway::pointer({"click"}); }),
                 until("the summary opened again" + n, [] { return mapped(1); }),
                 act([] { testing::x11::escape_key(); }),
                 until("Escape closed the summary" + n, [] { return !mapped(1); }),
                 act([&] { go(700, 450); }),
                 until("the tab retracted" + n, [] { return !mapped(0); }),
             })
            steps.push_back(s);
    }
    EXPECT_EQ(run(std::move(steps)), 0);
}

// Whether the calendar window `id` was mapped while its shape was empty and
// shown (the shape removed) only after that, with nothing else in between.
void expect_mapped_unseen_then_shown(testing::x11::MapWatch& watch, std::uint64_t id) {
    using Kind = testing::x11::MapWatch::Change::Kind;
    std::vector<Kind> kinds;
    for (const auto& c : watch.changes())
        if (c.id == id) kinds.push_back(c.kind);
    EXPECT_EQ(kinds, (std::vector<Kind>{Kind::shape_emptied, Kind::map, Kind::shape_removed}));
}

bool shown_after_map(testing::x11::MapWatch& watch, std::uint64_t id) {
    bool mapped_yet = false;
    for (const auto& c : watch.changes()) {
        if (c.id != id) continue;
        if (c.kind == testing::x11::MapWatch::Change::Kind::map) mapped_yet = true;
        if (mapped_yet && c.kind == testing::x11::MapWatch::Change::Kind::shape_removed) return true;
    }
    return false;
}

// Stores the calendar window's settings and opens it.
OverlayGtk::Step OverlayGtk::open_the_calendar_window(WidgetPrefs prefs) {
    return [prefs](GtkApp& app, Next next) {
        save_widget_prefs(app.handle(), prefs);
        open_desktop_widget_window(app.handle());
        next();
    };
}

// Waits until the calendar window is shown, then checks it mapped unseen
// and showed only after that; `calendar` is its id from then on.
OverlayGtk::Step OverlayGtk::until_the_calendar_window_shown(std::shared_ptr<testing::x11::MapWatch> watch,
                                                             std::uint64_t& calendar) {
    Step wait = until("the calendar window shown", [watch, &calendar] {
        calendar = toplevel_named("Plumeboard 달력 위젯");
        return calendar != 0 && shown_after_map(*watch, calendar);
    });
    return [wait, watch, &calendar](GtkApp& app, Next next) {
        wait(app, [watch, &calendar, next] {
            expect_mapped_unseen_then_shown(*watch, calendar);
            next();
        });
    };
}

// The desktop calendar window maps at its stored place, below the main
// window, never at the origin on its way there; it maps with an empty shape
// and shows once its page has painted, so what first shows is the page.
TEST_F(OverlayGtk, TheDesktopCalendarWindowMapsAtItsPlaceBelowTheMainWindow) {
    auto watch = std::make_shared<testing::x11::MapWatch>();
    std::uint64_t calendar = 0;
    const std::vector<Step> steps = {
        open_the_calendar_window(WidgetPrefs{.enabled = true, .x = 300, .y = 200}),
        until_the_calendar_window_shown(watch, calendar),
        act([&] {
            for (const auto& m : watch->maps()) {
                if (m.id != calendar) continue;
                EXPECT_EQ(m.x, 300);
                EXPECT_EQ(m.y, 200);
            }
            const auto order = testing::x11::stacking();
            const auto at = [&](std::uint64_t id) {
                return std::find(order.begin(), order.end(), id) - order.begin();
            };
            const std::uint64_t main = toplevel_named("Plumeboard");
            ASSERT_NE(main, 0u);
            EXPECT_LT(at(calendar), at(main));
        }),
        // With the main window out of the way the page shows on screen.
        [](GtkApp& app, Next next) {
            if (auto main = app.handle().window("main")) (void)main->hide();
            next();
        },
        until("the calendar's page on screen", [] { return colours(300, 200, 620, 372) > 2; }),
    };
    EXPECT_EQ(run(steps), 0);
}

// Without a stored place the calendar window opens in the top-right corner of
// the primary monitor, 24 points from its right edge and 56 below its top,
// read back from the X server; it maps there, never at the origin.
TEST_F(OverlayGtk, TheDesktopCalendarWindowMapsInTheMonitorsCornerWithoutAStoredPlace) {
    auto watch = std::make_shared<testing::x11::MapWatch>();
    std::uint64_t calendar = 0;
    const std::vector<Step> steps = {
        open_the_calendar_window(WidgetPrefs{.enabled = true, .x = std::nullopt, .y = std::nullopt}),
        until_the_calendar_window_shown(watch, calendar),
        act([&] {
            GdkDisplay* display = gdk_display_get_default();
            GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
            if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
            GdkRectangle frame, work;
            gdk_monitor_get_geometry(monitor, &frame);
            gdk_monitor_get_workarea(monitor, &work);
            const int x = frame.x + frame.width - 620 - 24;
            const int y = frame.y + 56;
            for (const auto& m : watch->maps()) {
                if (m.id != calendar) continue;
                EXPECT_EQ(m.x, x);
                EXPECT_EQ(m.y, y);
            }
            const auto placed = testing::x11::info(calendar);
            EXPECT_TRUE(placed.mapped);
            EXPECT_EQ(placed.x, x);
            EXPECT_EQ(placed.y, y);
            EXPECT_EQ(placed.width, 620);
            EXPECT_EQ(placed.height, 372);
            // Within the monitor's work area (here the whole monitor).
            EXPECT_GE(placed.x, work.x);
            EXPECT_GE(placed.y, work.y);
            EXPECT_LE(placed.x + placed.width, work.x + work.width);
            EXPECT_LE(placed.y + placed.height, work.y + work.height);
        }),
    };
    EXPECT_EQ(run(steps), 0);
}

// An object's line of a reader's dump: role, quoted name and the rest.
struct ProbeLine {
    int depth = 0;
    std::string role;
    std::string name;
    std::string rest;
    std::string path;  // child indices from the window
};

std::vector<ProbeLine> probe_lines(const std::string& dump) {
    std::vector<ProbeLine> out;
    std::vector<int> counts{0};
    std::vector<std::string> path;
    std::size_t at = 0;
    while (at < dump.size()) {
        std::size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        const std::string line = dump.substr(at, end - at);
        at = end + 1;
        ProbeLine l;
        while (static_cast<std::size_t>(l.depth * 2) < line.size() &&
               line[static_cast<std::size_t>(l.depth * 2)] == ' ')
            ++l.depth;
        const std::size_t open = line.find(" \"");
        const std::size_t close = line.find('"', open + 2);
        if (open == std::string::npos || close == std::string::npos) continue;
        l.role =
            line.substr(static_cast<std::size_t>(l.depth * 2), open - static_cast<std::size_t>(l.depth * 2));
        l.name = line.substr(open + 2, close - open - 2);
        l.rest = line.substr(close + 1);
        if (l.depth > 0) {
            counts.resize(static_cast<std::size_t>(l.depth) + 1, 0);
            path.resize(static_cast<std::size_t>(l.depth) - 1);
            path.push_back(std::to_string(counts[static_cast<std::size_t>(l.depth) - 1]++));
            counts.resize(static_cast<std::size_t>(l.depth) + 1);
            counts[static_cast<std::size_t>(l.depth)] = 0;
            for (std::size_t i = 0; i < path.size(); ++i) l.path += (i ? "." : "") + path[i];
        }
        out.push_back(std::move(l));
    }
    return out;
}

const ProbeLine* probe_find(const std::vector<ProbeLine>& lines, const std::string& role,
                            const std::string& name) {
    for (const auto& l : lines)
        if (l.role == role && l.name == name) return &l;
    return nullptr;
}

// Read as a screen reader reads it: the peeking tab is one button whose
// action opens the summary; the summary's elements come in the views' order,
// its marks and its close button with actions that do what their clicks do.
TEST_F(OverlayGtk, AScreenReaderReadsAndActsOnTheTabAndTheSummary) {
    m_tasks = 3;
    std::string tab, summary, done;
    std::vector<Step> steps = tab_out();
    steps.push_back(probe_until(
        "the tab's element", dump_args(kTab),
        [](const std::string& d) {
            return d.find("Plumeboard 오늘 할 일 3개 중 0개 완료, 0퍼센트") != std::string::npos;
        },
        &tab));
    steps.push_back(act([&] {
        const auto lines = probe_lines(tab);
        ASSERT_GE(lines.size(), 2u) << tab;
        EXPECT_EQ(lines[0].role, "frame");
        int top = 0;
        for (const auto& l : lines) top += l.depth == 1;
        EXPECT_EQ(top, 1) << tab;
        EXPECT_EQ(lines[1].role, "push button");
        EXPECT_EQ(lines[1].name, "Plumeboard 오늘 할 일 3개 중 0개 완료, 0퍼센트");
        EXPECT_NE(lines[1].rest.find("actions=click"), std::string::npos) << tab;
        EXPECT_NE(lines[1].rest.find("[showing visible sensitive focusable"), std::string::npos) << tab;
        // Its extents are the tab's on the screen.
        const XWin w = x_read(overlay_window(0));
        EXPECT_NE(lines[1].rest.find("(" + std::to_string(w.x)), std::string::npos) << tab << w.x;
    }));
    for (auto& step : summary_by_reader(&done)) steps.push_back(step);
    steps.push_back(probe_until(
        "the summary's elements", dump_args(kSummary),
        [](const std::string& d) { return d.find("오늘 노트 열기") != std::string::npos; }, &summary));
    steps.push_back(act([&] {
        const auto lines = probe_lines(summary);
        std::vector<std::string> names;
        for (const auto& l : lines)
            if (l.depth > 0) names.push_back(l.role + ": " + l.name);
        const std::vector<std::string> expected = {
            "label: 12월 16일",         "label: 0%",      "push button: 닫기", "push button: 할 일 1, 노트",
            "push button: 완료로 표시", "label: 할 일 1", "label: 노트",       "push button: 할 일 2, 노트",
            "push button: 완료로 표시", "label: 할 일 2", "label: 노트",       "push button: 할 일 3, 노트",
            "push button: 완료로 표시", "label: 할 일 3", "label: 노트",       "push button: 오늘 노트 열기",
        };
        EXPECT_EQ(names, expected) << summary;
        for (const auto& l : lines)
            if (l.role == "push button") {
                EXPECT_NE(l.rest.find("actions=click"), std::string::npos) << l.name;
            }
        // The summary holds the keyboard, so that Escape reaches it.
        EXPECT_NE(lines[0].rest.find("focused"), std::string::npos) << lines[0].rest;
    }));
    // The first mark's action: the page hears "complete" for that task, and
    // the summary stays open.
    steps.push_back([&](GtkApp& app, Next next) {
        const auto lines = probe_lines(summary);
        const ProbeLine* mark = probe_find(lines, "push button", "완료로 표시");
        EXPECT_TRUE(mark);
        probe_until(
            "the mark's action", {"do", std::to_string(::getpid()), kSummary, mark ? mark->path : "9"},
            [](const std::string& d) { return d == "done\n"; }, &done)(app, next);
    });
    steps.push_back(until_events("the completion on the page", [](const std::string& e) {
        return count_in(e, R"(\"action\":\"complete\",\"noteId\":\"n1\",\"taskId\":\"t1\")") == 1;
    }));
    steps.push_back(act([] { EXPECT_TRUE(mapped(1)); }));
    steps.push_back(until("the confetti gone", [] { return !mapped(2); }));
    steps.push_back(act([] { EXPECT_TRUE(mapped(1)); }));
    // "닫기" collapses the summary.
    steps.push_back([&](GtkApp& app, Next next) {
        const auto lines = probe_lines(summary);
        const ProbeLine* close = probe_find(lines, "push button", "닫기");
        EXPECT_TRUE(close);
        probe_until(
            "the close action", {"do", std::to_string(::getpid()), kSummary, close ? close->path : "9"},
            [](const std::string& d) { return d == "done\n"; }, &done)(app, next);
    });
    steps.push_back(until("the summary closed", [] { return !mapped(1); }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// A reader that kept the summary's elements acts on them only while they are
// shown: after Escape the first mark's action answers false and the page
// hears nothing; an element the tree let go (the summary shown again with one
// task) is defunct and refuses too.
TEST_F(OverlayGtk, AScreenReaderActsOnlyOnWhatIsShown) {
    m_tasks = 3;
    std::string summary, done, events_before;
    std::shared_ptr<testing::Child> first_mark, last_mark;
    const auto keep = [&](std::shared_ptr<testing::Child>& held, const char* which) -> Step {
        return [&held, which, &summary](GtkApp& app, Next next) {
            const auto lines = probe_lines(summary);
            std::vector<const ProbeLine*> marks;
            for (const auto& l : lines)
                if (l.role == "push button" && l.name == "완료로 표시") marks.push_back(&l);
            EXPECT_EQ(marks.size(), 3u) << summary;
            if (marks.size() != 3) return next();
            const std::string path = std::string(which) == "first" ? marks.front()->path : marks.back()->path;
            held = std::make_shared<testing::Child>(
                testing::Command{PB_ATSPI_PROBE, {"keep", std::to_string(::getpid()), kSummary, path}});
            until("the reader holding the mark", [&held] { return held->out() == "held\n"; })(app, next);
        };
    };
    const auto act_on = [](std::shared_ptr<testing::Child>& held, std::string expected) -> Step {
        return [&held, expected](GtkApp& app, Next next) {
            held->send("act");
            until("the reader's action", [&held] { return held->exited().has_value(); })(
                app, [&held, expected, next] {
                    EXPECT_EQ(held->out(), expected) << held->err();
                    next();
                });
        };
    };
    std::vector<Step> steps = tab_out();
    for (auto& step : summary_by_reader(&done)) steps.push_back(step);
    steps.push_back(probe_until(
        "the summary's elements", dump_args(kSummary),
        [](const std::string& d) { return d.find("오늘 노트 열기") != std::string::npos; }, &summary));
    steps.push_back(keep(first_mark, "first"));
    steps.push_back(keep(last_mark, "last"));
    steps.push_back(read_events());
    steps.push_back(act([&] {
        events_before = m_events;
        EXPECT_TRUE(testing::x11::keyboard_grabbed());
        testing::x11::escape_key();
    }));
    steps.push_back(until("Escape closed the summary", [] { return !mapped(1); }));
    steps.push_back(act_on(first_mark, "held\nrefused\n"));
    // The page's events after a round trip through the page: none came.
    steps.push_back(read_events());
    steps.push_back(act([&] { EXPECT_EQ(m_events, events_before); }));
    // One task now: the summary's tree has lost the last mark.
    steps.push_back(page("await window.__PB__.invoke('mac_notch_set_snapshot', {snapshot: " +
                         testing::snapshot_json(1, 2) + "});\nreturn 1;"));
    for (auto& step : tab_out()) steps.push_back(step);
    for (auto& step : summary_by_reader(&done)) steps.push_back(step);
    steps.push_back(probe_until(
        "the summary of one task", dump_args(kSummary),
        [](const std::string& d) { return count_in(d, "완료로 표시") == 1; }, &summary));
    steps.push_back(act_on(last_mark, "held\nrefused\ndefunct\n"));
    steps.push_back(read_events());
    steps.push_back(act([&] { EXPECT_EQ(count_in(m_events, R"(\"action\":\"complete\")"), 0) << m_events; }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

// With 150 hand-offs the tab's badge says the text it shows, "99+", as its
// own label; the summary's card says the whole count with what it does.
TEST_F(OverlayGtk, AScreenReaderReadsTheHandoffCountWhole) {
    m_tasks = 3;
    std::string tab, summary, done;
    std::vector<Step> steps = {
        page("await window.__PB__.invoke('mac_notch_set_attention', {attention: {count: 150}});\nreturn 1;")};
    for (auto& s : tab_out()) steps.push_back(s);
    steps.push_back(probe_until(
        "the badge's element", dump_args(kTab),
        [](const std::string& d) { return d.find("받은 업무 전달 99+건") != std::string::npos; }, &tab));
    steps.push_back(act([&] {
        const auto lines = probe_lines(tab);
        const ProbeLine* badge = probe_find(lines, "label", "받은 업무 전달 99+건");
        ASSERT_TRUE(badge) << tab;
        EXPECT_EQ(badge->depth, 2) << tab;
        // What the capsule draws.
        const auto layout = layout_of(overlay_window(0));
        EXPECT_TRUE(layout.root.find("Text", "text", "99+")) << "the capsule's text";
    }));
    for (auto& step : summary_by_reader(&done)) steps.push_back(step);
    steps.push_back(probe_until(
        "the card's element", dump_args(kSummary),
        [](const std::string& d) {
            return d.find("push button \"받은 업무 전달 150건 열기\"") != std::string::npos;
        },
        &summary));
    steps.push_back(act([&] {
        // The card's capsule shows the capped count.
        EXPECT_TRUE(layout_of(overlay_window(1)).root.find("Text", "text", "99+")) << "the card's capsule";
    }));
    EXPECT_EQ(run(std::move(steps)), 0);
}

}  // namespace
}  // namespace pb::app
