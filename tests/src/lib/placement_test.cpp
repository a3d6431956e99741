// Main window placement against a scripted window whose every query can fail.

#include <gtest/gtest.h>

#include <cmath>

#include <map>
#include <set>

#include "shell_fixture.hpp"
#include "src/lib/placement.hpp"

namespace pb {
namespace {

using shell::Monitor;
using shell::PhysicalPosition;
using shell::PhysicalSize;

// Gives every monitor the same name and a scale of 1.0. Rows that test scaling set it on the
// window instead, so a result such as 2560x1640 can only come from the window's own scale factor.
Monitor monitor(std::int32_t x, std::int32_t y, std::uint32_t w, std::uint32_t h) {
    return Monitor{"m", {x, y}, {w, h}, 1.0};
}

// A window with set geometry; `failing` names queries and operations that fail.
class ScriptedWindow final : public shell::Window {
public:
    // The outer height is 28 more than the inner one (848 against 820). Sizing is judged on the
    // inner size and on-screen placement on the outer size, so a mix-up of the two changes the
    // expected numbers.
    PhysicalSize inner{1280, 820};
    PhysicalPosition position{0, 0};
    PhysicalSize outer{1280, 848};
    double scale = 1.0;
    // Empty means a successful answer of "no monitor". A query that fails is set up through
    // `failing` instead, and the tests cover both cases.
    std::optional<Monitor> current;
    std::vector<Monitor> monitors;
    shell::CursorPosition cursor{0, 0};
    // Holds query names such as "inner_size" and the first word of operations such as "size" or
    // "center". The two kinds share one set, so a name must match the text passed to `query` or
    // `op` exactly.
    std::set<std::string> failing;
    std::vector<std::string> ops;

    ScriptedWindow() : Window("main") {}

    Status show_impl() override { return op("show"); }
    Status hide_impl() override { return op("hide"); }
    Status unminimize_impl() override { return op("unminimize"); }
    Status set_focus_impl() override { return op("set_focus"); }
    Status destroy_impl() override { return op("destroy"); }
    Status center_impl() override { return op("center"); }
    Status set_always_below_impl(bool) override { return op("set_always_below"); }
    Status set_inner_size_impl(PhysicalSize s) override {
        return op("size " + std::to_string(s.width) + "x" + std::to_string(s.height));
    }
    Status set_outer_position_impl(PhysicalPosition p) override {
        return op("move " + std::to_string(p.x) + "," + std::to_string(p.y));
    }
    Status start_dragging_impl() override { return op("start_dragging"); }

    Result<PhysicalSize> inner_size_impl() const override { return query("inner_size", inner); }
    Result<PhysicalPosition> inner_position_impl() const override {
        return query("inner_position", position);
    }
    // Both position queries answer from the one `position` field but fail under separate names, so
    // a test can break one and leave the other working.
    Result<PhysicalPosition> outer_position_impl() const override {
        return query("outer_position", position);
    }
    Result<PhysicalSize> outer_size_impl() const override { return query("outer_size", outer); }
    Result<double> scale_factor_impl() const override { return query("scale_factor", scale); }
    Result<std::optional<Monitor>> current_monitor_impl() const override {
        return query("current_monitor", current);
    }
    // Derived from the front of `monitors`. An empty list gives a successful empty answer, and a
    // failing "available_monitors" has no effect here.
    Result<std::optional<Monitor>> primary_monitor_impl() const override {
        return query("primary_monitor",
                     monitors.empty() ? std::optional<Monitor>{} : std::optional<Monitor>{monitors.front()});
    }
    Result<std::vector<Monitor>> available_monitors_impl() const override {
        return query("available_monitors", monitors);
    }
    Result<shell::CursorPosition> cursor_position_impl() const override {
        return query("cursor_position", cursor);
    }
    // This answer and the other constant ones below do not go through `query`, so putting their
    // names in `failing` changes nothing.
    Result<bool> is_visible_impl() const override { return true; }
    Result<bool> is_minimized_impl() const override { return false; }
    Result<bool> is_focused_impl() const override { return true; }
    Result<std::string> title_impl() const override { return std::string("t"); }
    Status eval_impl(const std::string&) override { return op("eval"); }
    Status reload_impl() override { return op("reload"); }
    Status set_zoom_impl(double) override { return op("set_zoom"); }
    Result<std::string> url_impl() const override { return std::string(); }

private:
    // Records the operation before deciding whether it fails, so `ops` lists attempts and not
    // successes. The lookup key is the text up to the first space: "size 1280x820" fails under
    // "size", while "center" has no space and is used whole.
    Status op(const std::string& what) {
        ops.push_back(what);
        if (failing.count(what.substr(0, what.find(' ')))) return Err{"failed"};
        return {};
    }
    // Queries leave no trace in `ops`, so an empty `ops` means that no operation was tried,
    // however many queries were made.
    template <class T>
    Result<T> query(const std::string& name, T value) const {
        if (failing.count(name)) return Err{name + " failed"};
        return value;
    }
};

// The fraction is dropped, not rounded: 479.9 gives 479. Negative and NaN products become 0, and
// 1e12 stops at 4294967295, the largest 32-bit unsigned value. These cases matter because
// converting an out-of-range double to an integer is undefined in C++.
TEST(PhysicalLength, TruncatesAndClamps) {
    EXPECT_EQ(physical_length(480, 1.5), 720u);
    EXPECT_EQ(physical_length(820, 1.5), 1230u);
    EXPECT_EQ(physical_length(479.9, 1.0), 479u);
    EXPECT_EQ(physical_length(80, -1.0), 0u);
    EXPECT_EQ(physical_length(80, std::nan("")), 0u);
    EXPECT_EQ(physical_length(1e12, 1.0), 4294967295u);
}

// A window below 480x400 logical in either dimension is set to 1280x820 logical, limited to the
// display less 80 logical, but never below the minimum. At scale 1.5 on 1920x1300 the margin is
// 120, so 1920x1230 is cut to 1800x1180. On a 50x50 display the subtraction has to stop at zero: a
// wrapped unsigned result would lift the limit and give 1280x820 instead of 480x400.
TEST(EnsureMainWindowSize, WorkedExamples) {
    struct Row {
        const char* name;
        double scale;
        PhysicalSize inner;
        std::optional<Monitor> current;
        std::vector<std::string> ops;
    };
    const Row rows[] = {
        {"minimum size is left alone", 1.0, {480, 400}, monitor(0, 0, 1920, 1080), {}},
        {"larger than its display is left alone", 1.0, {4000, 3000}, monitor(0, 0, 1280, 800), {}},
        {"one dimension short: both set, the height shrinks",
         1.0,
         {479, 900},
         monitor(0, 0, 1920, 1080),
         {"size 1280x820", "center"}},
        {"limited by the display less the margin",
         1.0,
         {300, 300},
         monitor(0, 0, 1280, 800),
         {"size 1200x720", "center"}},
        {"the minimum wins over the margin",
         1.0,
         {300, 300},
         monitor(0, 0, 500, 420),
         {"size 480x400", "center"}},
        {"a display smaller than the margin",
         1.0,
         {300, 300},
         monitor(0, 0, 50, 50),
         {"size 480x400", "center"}},
        {"scale 2", 2.0, {958, 800}, monitor(0, 0, 2880, 1800), {"size 2560x1640", "center"}},
        {"scale 1.5, no margin limit",
         1.5,
         {719, 600},
         monitor(0, 0, 3840, 2160),
         {"size 1920x1230", "center"}},
        {"scale 1.5 margin is 120", 1.5, {100, 100}, monitor(0, 0, 1920, 1300), {"size 1800x1180", "center"}},
        {"no current monitor", 1.0, {100, 100}, std::nullopt, {"size 1280x820", "center"}},
    };
    for (const auto& r : rows) {
        ScriptedWindow w;
        w.scale = r.scale;
        w.inner = r.inner;
        w.current = r.current;
        ensure_main_window_size(w);
        // Compares the whole list, so the order counts too: the resize comes before the centring,
        // which depends on the new size.
        EXPECT_EQ(w.ops, r.ops) << r.name;
    }
}

// With nothing failing, this setup gives 1840x1640: 958 is below the scaled minimum width of 960,
// and the 2000x1800 display loses a margin of 160 each way. Without the current monitor that limit
// disappears and the full 2560x1640 is used. Without the inner size there is nothing to judge, so
// the window is left alone.
TEST(EnsureMainWindowSize, FailedQueriesAndOperations) {
    struct Row {
        const char* failing;
        std::vector<std::string> ops;
    };
    const Row rows[] = {
        {"inner_size", {}},
        // Scale 1.0 in its place: 958 x 800 is above 480 x 400.
        {"scale_factor", {}},
        {"current_monitor", {"size 2560x1640", "center"}},
        // A failed resize is still centred.
        {"size", {"size 1840x1640", "center"}},
    };
    for (const auto& r : rows) {
        ScriptedWindow w;
        w.scale = 2.0;
        w.inner = {958, 800};
        w.current = monitor(0, 0, 2000, 1800);
        w.failing = {r.failing};
        ensure_main_window_size(w);
        EXPECT_EQ(w.ops, r.ops) << r.failing;
    }
}

// The probe is the point halfway along the outer width and 14 below the top; for a window at
// 100,100 it is 740,114. If the pointer's display differs from the probe's, the window is centred
// on the pointer's. With no pointer display, a probe that lies on a display keeps the window in
// place; otherwise the current monitor is used, and last the centre operation. Centring on B gives
// 1920 + (2560 - 1280) / 2 = 2560 and (1440 - 848) / 2 = 296; on A it gives 320,116.
TEST(EnsureMainWindowOnScreen, DecisionTable) {
    const Monitor a = monitor(0, 0, 1920, 1080);
    const Monitor b = monitor(1920, 0, 2560, 1440);
    struct Row {
        const char* name;
        PhysicalPosition position;
        std::optional<shell::CursorPosition> cursor;  // nullopt: the query fails
        std::optional<Monitor> current;
        std::vector<std::string> ops;
    };
    const Row rows[] = {
        {"probe and pointer on A: stays", {100, 100}, shell::CursorPosition{500, 500}, a, {}},
        {"probe on A, pointer on B: centred on B",
         {100, 100},
         shell::CursorPosition{2000, 10},
         a,
         {"move 2560,296"}},
        {"overhanging onto B, probe and pointer on A: stays",
         {1000, 100},
         shell::CursorPosition{10, 10},
         a,
         {}},
        {"probe on no display, pointer on B",
         {-5000, 0},
         shell::CursorPosition{3000, 700},
         std::nullopt,
         {"move 2560,296"}},
        {"pointer in no display, probe on A: stays", {100, 100}, shell::CursorPosition{-10, -10}, a, {}},
        {"both on none: centred on the current monitor",
         {-5000, 0},
         shell::CursorPosition{-10, -10},
         b,
         {"move 2560,296"}},
        {"both on none, no current monitor: centre operation",
         {-5000, 0},
         shell::CursorPosition{-10, -10},
         std::nullopt,
         {"center"}},
        {"probe on the right edge of A lies on B",
         {1920 - 640, 0},
         shell::CursorPosition{500, 500},
         a,
         {"move 320,116"}},
        {"probe on the bottom edge of A lies outside",
         {100, 1080 - 14},
         shell::CursorPosition{500, 500},
         a,
         {"move 320,116"}},
        {"pointer query fails, probe on A: stays", {100, 100}, std::nullopt, a, {}},
        {"pointer query fails, probe on none: fallback", {-5000, 0}, std::nullopt, a, {"move 320,116"}},
        {"NaN pointer counts as 0,0 (on A)",
         {-5000, 0},
         shell::CursorPosition{std::nan(""), std::nan("")},
         std::nullopt,
         {"move 320,116"}},
        {"huge pointer clamps and lies on no display",
         {100, 100},
         shell::CursorPosition{1e300, -1e300},
         a,
         {}},
    };
    for (const auto& r : rows) {
        ScriptedWindow w;
        w.monitors = {a, b};
        w.position = r.position;
        w.outer = {1280, 848};
        w.current = r.current;
        // An empty cursor in a row makes the query itself fail, which is a different case from a
        // pointer that lies outside both displays.
        if (r.cursor)
            w.cursor = *r.cursor;
        else
            w.failing.insert("cursor_position");
        ensure_main_window_on_screen(w);
        EXPECT_EQ(w.ops, r.ops) << r.name;
    }
}

TEST(EnsureMainWindowOnScreen, SameOriginCountsAsTheSameMonitor) {
    // Two reports of one display with different sizes are still the same one.
    ScriptedWindow w;
    // The probe at 25,14 is found in the first entry, while the pointer at 500,500 fits only the
    // second. Monitors are compared by origin, so both count as one display and nothing moves;
    // comparing sizes as well would recentre the window.
    w.monitors = {monitor(0, 0, 100, 100), monitor(0, 0, 1920, 1080)};
    w.position = {0, 0};
    w.outer = {50, 50};
    w.cursor = {500, 500};
    ensure_main_window_on_screen(w);
    EXPECT_TRUE(w.ops.empty());
}

// The probe at 1600,114 is on the first display and the pointer on the second, so the window
// moves. Plain centring would give x = 1920 + (1280 - 3000) / 2 = 1060, back on the first display.
// The offset is held at zero instead, and likewise for the height, 900 against 800.
TEST(EnsureMainWindowOnScreen, WiderThanTheDisplayLandsOnItsLeftEdge) {
    ScriptedWindow w;
    w.monitors = {monitor(0, 0, 1920, 1080), monitor(1920, 0, 1280, 800)};
    w.position = {100, 100};
    w.outer = {3000, 900};
    w.cursor = {2000, 100};
    ensure_main_window_on_screen(w);
    EXPECT_EQ(w.ops, (std::vector<std::string>{"move 1920,0"}));
}

// The probe is on the first display and the pointer on the second, so with all queries working the
// result is "move 2560,296". A failing "current_monitor" keeps that result because the fallback is
// not reached. A missing position or size leaves no probe to compute, so nothing is done.
TEST(EnsureMainWindowOnScreen, FailedQueries) {
    struct Row {
        const char* failing;
        std::vector<std::string> ops;
    };
    const Row rows[] = {
        {"outer_position", {}},
        {"outer_size", {}},
        // No monitor list: neither the probe nor the pointer is on a display.
        {"available_monitors", {"move 320,116"}},
        {"current_monitor", {"move 2560,296"}},
    };
    for (const auto& r : rows) {
        ScriptedWindow w;
        w.monitors = {monitor(0, 0, 1920, 1080), monitor(1920, 0, 2560, 1440)};
        w.position = {100, 100};
        w.outer = {1280, 848};
        w.cursor = {2000, 10};
        w.current = monitor(0, 0, 1920, 1080);
        w.failing = {r.failing};
        ensure_main_window_on_screen(w);
        EXPECT_EQ(w.ops, r.ops) << r.failing;
    }
    // Both the monitor list and the current monitor missing: the centre operation.
    ScriptedWindow w;
    w.failing = {"available_monitors", "current_monitor"};
    ensure_main_window_on_screen(w);
    EXPECT_EQ(w.ops, (std::vector<std::string>{"center"}));
}

// The left and top edges belong to a monitor, the right and bottom ones do not: 100,50 is outside
// the first monitor but inside the second. Where they overlap, as at 60,60, the earlier entry
// wins.
TEST(MonitorContainingPoint, HalfOpenAndFirstInListOrder) {
    ScriptedWindow w;
    w.monitors = {monitor(0, 0, 100, 100), monitor(50, 50, 100, 100), monitor(-100, 0, 100, 100)};
    struct Row {
        std::int32_t x, y;
        // The three monitors have different x origins, so this value alone tells which one was
        // found; empty means none.
        std::optional<std::int32_t> origin_x;
    };
    const Row rows[] = {{0, 0, 0},
                        {99, 99, 0},
                        {100, 50, 50},
                        {60, 60, 0},
                        {-1, 0, -100},
                        {-101, 0, std::nullopt},
                        {149, 149, 50},
                        {150, 150, std::nullopt},
                        {0, -1, std::nullopt}};
    for (const auto& r : rows) {
        const auto m = monitor_containing_point(w, r.x, r.y);
        EXPECT_EQ(m.has_value(), r.origin_x.has_value()) << r.x << "," << r.y;
        // EXPECT_EQ does not stop the test on a mismatch, so both optionals are checked before
        // they are dereferenced.
        if (m && r.origin_x) {
            EXPECT_EQ(m->position.x, *r.origin_x) << r.x << "," << r.y;
        }
    }
    w.failing = {"available_monitors"};
    EXPECT_FALSE(monitor_containing_point(w, 0, 0).has_value());
}

using testing::ShellTest;

TEST_F(ShellTest, RestoreMainWindowAttemptsEveryStep) {
    auto& app = start();
    backend.clear_records();
    // Unlike ScriptedWindow, this backend leaves a failed operation out of its records. The failed
    // show is therefore absent below, while the two later steps still run.
    backend.fail("window.main.show");
    restore_main_window(handle());
    EXPECT_EQ(backend.records(), (std::vector<std::string>{R"({"window":"main","op":"unminimize"})",
                                                           R"({"window":"main","op":"set_focus"})"}));
    backend.heal("window.main.show");

    // Left on a display that has since been unplugged.
    backend.set_monitors({Monitor{"a", {0, 0}, {1920, 1080}, 1.0}});
    backend.set_cursor(shell::CursorPosition{100, 100});
    auto main = handle().window("main");
    // Puts the window where its probe is on no display while the pointer is on the only one, so it
    // is centred there before being shown.
    app.move_window("main", {5000, 5000});
    backend.clear_records();
    restore_main_window(handle());
    EXPECT_EQ(backend.records(), (std::vector<std::string>{
                                     R"({"window":"main","op":"set_outer_position","x":320,"y":116})",
                                     R"({"window":"main","op":"show"})",
                                     R"({"window":"main","op":"unminimize"})",
                                     R"({"window":"main","op":"set_focus"})",
                                 }));

    // `main` was obtained earlier, so the window can be destroyed through it; after that a restore
    // finds no window and does nothing.
    ASSERT_TRUE(main->destroy().ok());
    backend.clear_records();
    restore_main_window(handle());
    EXPECT_TRUE(backend.records().empty()) << "no window is created";
}

}  // namespace
}  // namespace pb
