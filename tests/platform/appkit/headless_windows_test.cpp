/*
 * Checks the scripted windows, which log operations as JSON lines and take simulated time from a
 * manual queue. Tests create windows through HeadlessWindows, drive them with pointer, Escape,
 * animation and menu calls, then compare the log, the window state and what views or monitors
 * recorded. Animations and their completions progress when the queue is advanced or run, so a test
 * decides exactly when time passes. Pointer events pass the monitors first and then reach the
 * content view of the window that took the press.
 */
#include "platform/appkit/headless/headless_windows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/main_queue.hpp"

namespace pb::appkit::headless {
namespace {

// Sets only what the tests vary or compare; all other fields keep their defaults, and these show
// up in the create line that RecordsEveryOperationAsALine expects. The empty default frame suits
// tests that don't aim the pointer.
WindowStyle panel_style(std::string title, Rect frame = {}) {
    WindowStyle s;
    s.title = std::move(title);
    s.content_rect = frame;
    s.style_mask = kStyleMaskNonactivatingPanel;
    s.level = 26;
    return s;
}

// Records what a content view receives.
class RecordingView final : public View {
public:
    // std::to_string prints a double with six decimals, which is why the expected entries read
    // like "down 50.000000".
    void mouse_down(const Event& e) override { log.push_back("down " + std::to_string(e.location.x)); }
    void mouse_dragged(const Event& e) override { log.push_back("drag " + std::to_string(e.location.x)); }
    void mouse_up(const Event& e) override { log.push_back("up " + std::to_string(e.location.x)); }
    void right_mouse_down(const Event&) override { log.push_back("right"); }
    std::vector<std::string> log;
};

class HeadlessWindowsTest : public ::testing::Test {
protected:
    HeadlessWindowsTest() {
        windows.set_sink([this](const std::string& line) { lines.push_back(line); });
    }
    // Declared before windows, which is constructed from it; members are built in declaration
    // order.
    ManualMainQueue queue;
    HeadlessWindows windows{queue};
    std::vector<std::string> lines;
};

TEST(TimingCurveTest, EndsAtTheEndsAndBendsTheRightWay) {
    for (auto t : {AnimationTiming::linear, AnimationTiming::ease_in, AnimationTiming::ease_out}) {
        EXPECT_EQ(timing_value(t, 0), 0);
        EXPECT_NEAR(timing_value(t, 1), 1, 1e-12);
        EXPECT_NEAR(timing_value(t, 2), 1, 1e-12);  // clamped
        EXPECT_DOUBLE_EQ(timing_value(t, -1), 0);
        double last = 0;
        for (int i = 1; i <= 20; ++i) {
            const double v = timing_value(t, i / 20.0);
            EXPECT_GE(v, last);
            last = v;
        }
    }
    // Ease-in starts slow, ease-out starts fast; each is the other mirrored.
    EXPECT_LT(timing_value(AnimationTiming::ease_in, 0.5), 0.5);
    EXPECT_GT(timing_value(AnimationTiming::ease_out, 0.5), 0.5);
    EXPECT_NEAR(timing_value(AnimationTiming::ease_in, 0.3), 1 - timing_value(AnimationTiming::ease_out, 0.7),
                1e-9);
    EXPECT_DOUBLE_EQ(timing_value(AnimationTiming::linear, 0.25), 0.25);
}

TEST_F(HeadlessWindowsTest, RecordsEveryOperationAsALine) {
    auto w = windows.create_window(panel_style("Tab"));
    w->set_frame({-30, 397.5, 30, 80}, false);
    w->set_alpha(0);
    w->order_front();
    w->order_out();
    // Creating the window logs a line of its own, so four calls on it make five lines.
    ASSERT_EQ(lines.size(), 5U);
    EXPECT_EQ(lines[0],
              R"({"panel":1,"op":"create","title":"Tab","style":128,"level":26,"behaviour":0,"opaque":true,)"
              R"("shadow":true,"ignores_mouse":false})");
    EXPECT_EQ(
        lines[1],
        R"({"panel":1,"op":"set_frame","x":-30.0,"y":397.5,"width":30.0,"height":80.0,"display":false})");
    EXPECT_EQ(lines[2], R"({"panel":1,"op":"set_alpha","alpha":0.0})");
    EXPECT_EQ(lines[3], R"({"panel":1,"op":"order_front"})");
    EXPECT_EQ(lines[4], R"({"panel":1,"op":"order_out"})");
    EXPECT_EQ(windows.window(1), w);
    EXPECT_EQ(windows.window(2), nullptr);
}

TEST_F(HeadlessWindowsTest, NumbersFollowCreationAndReleasedWindowsLeave) {
    auto a = windows.create_window(panel_style("a"));
    auto b = windows.create_window(panel_style("b"));
    b->order_front();
    EXPECT_EQ(a->number(), 1);
    EXPECT_EQ(b->number(), 2);
    // Drops the last reference. HeadlessWindows does not keep a window alive, even one that was
    // ordered front, so the lookup by number finds nothing afterwards.
    b.reset();
    EXPECT_EQ(windows.window(2), nullptr);
    auto c = windows.create_window(panel_style("c"));
    EXPECT_EQ(c->number(), 3);  // never reused
    EXPECT_EQ(windows.windows().size(), 2U);
}

TEST_F(HeadlessWindowsTest, AnimationIsReadMidWayAndEndsAtTheTarget) {
    auto w = windows.create_window(panel_style("Tab", {-30, 0, 30, 80}));
    w->set_alpha(0);
    int completions = 0;
    windows.run_animation_group(
        {0.2, AnimationTiming::ease_out},
        [&](Animator& a) {
            a.set_frame(*w, {-6, 0, 30, 80}, true);
            a.set_alpha(*w, 1);
        },
        [&] { ++completions; });
    // Both changes to the same window are merged into one line, logged before any time has passed.
    EXPECT_EQ(lines.back(),
              R"({"panel":1,"op":"animate","duration":0.2,"timing":"ease_out","x":-6.0,"y":0.0,"width":30.0,)"
              R"("height":80.0,"display":true,"alpha":1.0})");
    // Starting the group does not move the window; the frame still reads as the start value until
    // the queue advances.
    EXPECT_EQ(w->frame().x, -30);
    queue.advance(0.1);
    // 0.1 s of 0.2 s is a progress of 0.5. The curve turns that into f, and x covers that share of
    // the 24 points from -30 to -6, while alpha, going from 0 to 1, equals f itself.
    const double f = timing_value(AnimationTiming::ease_out, 0.5);
    EXPECT_NEAR(w->frame().x, -30 + 24 * f, 1e-9);
    EXPECT_NEAR(w->alpha(), f, 1e-9);
    EXPECT_EQ(completions, 0);
    queue.advance(0.1);
    // Compared exactly, unlike the midway values: the end state must be the target itself, without
    // rounding left over from the curve.
    EXPECT_EQ(w->frame(), (Rect{-6, 0, 30, 80}));
    EXPECT_EQ(w->alpha(), 1);
    EXPECT_EQ(completions, 1);
    queue.advance(1);
    EXPECT_EQ(completions, 1);
}

TEST_F(HeadlessWindowsTest, ALaterAnimationOrDirectSetTakesOver) {
    auto w = windows.create_window(panel_style("Tab", {0, 0, 30, 80}));
    int completions = 0;
    windows.run_animation_group(
        {1, AnimationTiming::linear},
        [&](Animator& a) {
            a.set_frame(*w, {100, 0, 30, 80}, true);
        },
        [&] { ++completions; });
    // Half of a one-second linear move from 0 to 100 puts x at 50.
    queue.advance(0.5);
    EXPECT_DOUBLE_EQ(w->frame().x, 50);
    // The second starts where the first stands now.
    windows.run_animation_group(
        {1, AnimationTiming::linear},
        [&](Animator& a) {
            a.set_frame(*w, {0, 0, 30, 80}, true);
        },
        nullptr);
    queue.advance(0.5);
    // The second move runs from 50 to 0, so after half its second x is 25. Had the first kept
    // control, x would be 100 by now.
    EXPECT_DOUBLE_EQ(w->frame().x, 25);
    EXPECT_EQ(completions, 1);  // the first group's completion still runs once, at its own end
    // A direct set ends the running animation. Otherwise the second move would finish during the
    // next advance and leave x at 0 instead of 7.
    w->set_frame({7, 0, 30, 80}, false);
    queue.advance(1);
    EXPECT_EQ(w->frame().x, 7);
    EXPECT_EQ(completions, 1);
}

TEST_F(HeadlessWindowsTest, CompletionRunsAsQueueWorkEvenWithoutDuration) {
    int completions = 0;
    // Neither a zero duration nor a missing change callback makes the completion run inside the
    // call. It waits for the queue, so callers can rely on the same order for every duration.
    windows.run_animation_group({0, AnimationTiming::ease_in}, nullptr, [&] { ++completions; });
    EXPECT_EQ(completions, 0);
    queue.run_until_idle();
    EXPECT_EQ(completions, 1);
}

TEST_F(HeadlessWindowsTest, EventsReachLocalOrGlobalMonitorsNeverBothAndBeforeTheView) {
    auto w = windows.create_window(panel_style("Tab", {0, 0, 100, 100}));
    auto view = std::make_shared<RecordingView>();
    w->set_content_view(view);
    w->order_front();
    std::vector<std::string> seen;
    windows.add_global_monitor(kMouseDownMask, [&](const Event& e) {
        seen.push_back("global " + std::to_string(static_cast<int>(e.type)));
    });
    // The view's log size is recorded at the moment the monitor runs; "views 0" proves that the
    // press had not reached the view yet.
    windows.add_local_monitor(kMouseDownMask, [&](const Event& e) {
        seen.push_back("local " + std::to_string(e.window.value_or(0)) + " views " +
                       std::to_string(view->log.size()));
        // Returning the event passes it on to the view.
        return e;
    });
    windows.add_global_monitor(kPointerMovedMask, [&](const Event&) { seen.push_back("global move"); });

    windows.press({50, 50}, MouseButton::left);
    windows.release({50, 50});
    // x = 500 lies outside the 100-point-wide window, so this press counts as made elsewhere. The
    // pointer has to travel there first, which is why "global move" comes before the press, type
    // 3. The release happens at the same spot and adds no further move.
    windows.press({500, 50}, MouseButton::right);
    windows.release({500, 50});
    EXPECT_EQ(seen, (std::vector<std::string>{"local 1 views 0", "global move", "global 3"}));
    EXPECT_EQ(view->log, (std::vector<std::string>{"down 50.000000", "up 50.000000"}));
}

TEST_F(HeadlessWindowsTest, LocalMonitorMaySwallowAnEvent) {
    auto w = windows.create_window(panel_style("Tab", {0, 0, 100, 100}));
    auto view = std::make_shared<RecordingView>();
    w->set_content_view(view);
    w->order_front();
    // An empty optional stops the event before the view. The mask covers presses only, so the
    // release is not offered to this monitor.
    windows.add_local_monitor(kMouseDownMask,
                              [](const Event&) -> std::optional<Event> { return std::nullopt; });
    windows.press({10, 10}, MouseButton::left);
    windows.release({10, 10});
    // The press is gone; its release still reaches the window, as on the platform.
    EXPECT_EQ(view->log, (std::vector<std::string>{"up 10.000000"}));
}

TEST_F(HeadlessWindowsTest, ThePressingViewKeepsTheGestureAfterItWasReplaced) {
    auto w = windows.create_window(panel_style("Tab", {0, 0, 100, 100}));
    auto first = std::make_shared<RecordingView>();
    auto second = std::make_shared<RecordingView>();
    w->set_content_view(first);
    w->order_front();
    windows.press({10, 10}, MouseButton::left);
    // Swapped while the button is down; the gesture must stay with the view that saw the press, or
    // neither view would get a complete down, drag and up.
    w->set_content_view(second);
    // Dragged far outside the window: still the pressing view's.
    windows.move_pointer({300, 10});
    windows.release({300, 10});
    EXPECT_EQ(first->log, (std::vector<std::string>{"down 10.000000", "drag 300.000000", "up 300.000000"}));
    EXPECT_TRUE(second->log.empty());
}

TEST_F(HeadlessWindowsTest, APressWhoseWindowClosesEndsWithItNotInAnotherApplication) {
    auto w = windows.create_window(panel_style("Tab", {0, 0, 100, 100}));
    auto view = std::make_shared<RecordingView>();
    w->set_content_view(view);
    w->order_front();
    std::vector<std::string> global;
    // All mask bits are set, so an empty log later means that no event of any type was passed on
    // as foreign.
    windows.add_global_monitor(~EventMask{0}, [&](const Event& e) {
        global.push_back(std::to_string(static_cast<int>(e.type)) + " at " + std::to_string(e.location.x));
    });
    windows.press({10, 10}, MouseButton::left);
    // Destroys the window in the middle of the gesture. The test's own pointer keeps the view
    // alive, so its log can still be read.
    w.reset();
    // The press was ours: its drags and its release are nobody's, not the
    // global monitors' as if made elsewhere.
    windows.move_pointer({300, 10});
    windows.release({300, 10});
    EXPECT_TRUE(global.empty());
    EXPECT_EQ(view->log, (std::vector<std::string>{"down 10.000000"}));
    // The next press starts afresh.
    windows.press({400, 10}, MouseButton::left);
    windows.release({400, 10});
    // The pointer stood at 300, so the press at 400 is preceded by a move, type 5. The left press,
    // type 1, and its release, type 2, follow.
    EXPECT_EQ(global, (std::vector<std::string>{"5 at 400.000000", "1 at 400.000000", "2 at 400.000000"}));
}

TEST_F(HeadlessWindowsTest, TopmostVisibleWindowTakingMouseGetsThePress) {
    auto below = windows.create_window(panel_style("below", {0, 0, 100, 100}));
    auto above = windows.create_window(panel_style("above", {0, 0, 100, 100}));
    WindowStyle through = panel_style("confetti", {0, 0, 100, 100});
    // This window will be in front of both others yet must let the press through to the one
    // beneath it.
    through.ignores_mouse_events = true;
    auto confetti = windows.create_window(through);
    auto vb = std::make_shared<RecordingView>();
    auto va = std::make_shared<RecordingView>();
    below->set_content_view(vb);
    above->set_content_view(va);
    below->order_front();
    above->order_front();
    confetti->order_front_regardless();
    windows.press({1, 1}, MouseButton::right);
    windows.release({1, 1});
    // One entry, since RecordingView overrides the right press but no right release.
    EXPECT_EQ(va->log, (std::vector<std::string>{"right"}));
    above->order_out();
    // With the upper window ordered out, the same point now hits the lower one, which logs a press
    // and a release. The upper view's log stays at one entry.
    below->order_front();
    windows.press({1, 1}, MouseButton::left);
    windows.release({1, 1});
    EXPECT_EQ(vb->log.size(), 2U);
    EXPECT_EQ(va->log.size(), 1U);
}

TEST_F(HeadlessWindowsTest, EscapeRunsTheCancelOperationOrBeeps) {
    auto plain = windows.create_window(panel_style("plain"));
    auto panel = windows.create_window(panel_style("panel"));
    int cancels = 0;
    panel->set_cancel_operation([&] { ++cancels; });
    // Escape by window number first makes that window key, then runs its cancel operation. The
    // result tells whether such a window exists, not whether anything was cancelled.
    EXPECT_TRUE(windows.escape(2));
    EXPECT_TRUE(panel->is_key());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(windows.beeps(), 0U);
    // Window 1 has no cancel operation, so Escape ends in a beep that is both counted and logged,
    // and the call still returns true.
    EXPECT_TRUE(windows.escape(1));
    EXPECT_EQ(windows.key_window(), plain);
    EXPECT_EQ(windows.beeps(), 1U);
    EXPECT_EQ(lines.back(), R"({"panel":1,"op":"beep"})");
    EXPECT_FALSE(windows.escape(9));
}

// A left press gives a window that may become key the keyboard before any
// monitor hears it; Escape on the keyboard then goes to that window.
TEST_F(HeadlessWindowsTest, ALeftPressMakesAWindowKeyAndEscapeGoesToTheKeyWindow) {
    // The frames lie apart, at x from 0, 200 and 400, each 100 wide, so the press position alone
    // picks the window.
    auto a = windows.create_window(panel_style("a", {0, 0, 100, 100}));
    auto b = windows.create_window(panel_style("b", {200, 0, 100, 100}));
    WindowStyle no_key = panel_style("c", {400, 0, 100, 100});
    no_key.can_become_key = false;
    auto c = windows.create_window(no_key);
    for (const auto& w : {a, b, c}) w->order_front();
    int cancels = 0;
    a->set_cancel_operation([&] { ++cancels; });
    std::vector<int> key_at_press;
    windows.add_local_monitor(kMouseDownMask, [&](const Event& e) {
        const auto key = windows.key_window();
        key_at_press.push_back(key ? key->number() : 0);
        return e;
    });

    // No window is key yet, so Escape has nowhere to go and the call returns false without a beep.
    EXPECT_FALSE(windows.escape_key());
    // Neither of the next two presses hands over the keyboard: the first is a right press, the
    // second a left press on a window that cannot become key.
    windows.press({50, 50}, MouseButton::right);
    windows.release({50, 50});
    windows.press({450, 50}, MouseButton::left);
    windows.release({450, 50});
    EXPECT_EQ(windows.key_window(), nullptr);
    EXPECT_FALSE(windows.escape_key());

    windows.press({50, 50}, MouseButton::left);
    windows.release({50, 50});
    EXPECT_TRUE(a->is_key());
    EXPECT_TRUE(windows.escape_key());
    EXPECT_EQ(cancels, 1);

    // Moves the keyboard from a to b. b has no cancel operation, so Escape now beeps for panel 2
    // and the count of cancels stays at 1.
    windows.press({250, 50}, MouseButton::left);
    windows.release({250, 50});
    EXPECT_TRUE(windows.escape_key());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(windows.beeps(), 1U);
    EXPECT_EQ(lines.back(), R"({"panel":2,"op":"beep"})");
    // One entry per press, 0 meaning no key window. The last two already name the pressed window,
    // so it became key before the monitor ran.
    EXPECT_EQ(key_at_press, (std::vector<int>{0, 0, 1, 2}));
}

TEST_F(HeadlessWindowsTest, AWindowThatCannotBecomeKeyLeavesTheKeyWindowAlone) {
    WindowStyle s = panel_style("no key");
    s.can_become_key = false;
    auto w = windows.create_window(s);
    w->make_key();
    EXPECT_FALSE(w->is_key());
    EXPECT_EQ(windows.key_window(), nullptr);
}

TEST_F(HeadlessWindowsTest, MenuStaysOpenUntilChosenOrClosedAndCompletesOnce) {
    auto w = windows.create_window(panel_style("Tab"));
    RecordingView view;
    Menu menu;
    // With automatic enabling off, each item's own enabled flag decides whether it can be chosen.
    menu.autoenables_items = false;
    std::vector<std::string> calls;
    MenuItem off;
    off.title = "off";
    off.action = [&](const MenuItem& item) {
        calls.push_back("action " + item.represented_object.value_or("-"));
    };
    off.represented_object = "x";
    MenuItem dead;
    dead.title = "dead";
    dead.enabled = false;
    menu.items = {dead, MenuItem::separator_item(), off};
    Event e;
    e.location = {5, 6};
    // Returns with the menu still open; the completion is held back until an item is chosen or the
    // menu is closed.
    windows.pop_up_context_menu(menu, e, view, [&] { calls.push_back("done"); });
    EXPECT_EQ(lines.back(), R"({"context-menu":{"x":5.0,"y":6.0,"items":[{"title":"dead","enabled":false},)"
                            R"({"separator":true},{"title":"off","enabled":true}]}})");
    EXPECT_TRUE(windows.menu_open());
    // Queue work goes on while the menu is open.
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.run_until_idle();
    EXPECT_EQ(ran, 1);
    // A disabled item and an unknown title are both refused. The menu stays open and neither an
    // action nor the completion runs.
    EXPECT_FALSE(windows.choose_menu_item("dead"));
    EXPECT_FALSE(windows.choose_menu_item("missing"));
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(windows.choose_menu_item("off"));
    // The action runs before the completion, and it receives its item, from which it reads the
    // represented object "x".
    EXPECT_EQ(calls, (std::vector<std::string>{"action x", "done"}));
    EXPECT_FALSE(windows.menu_open());
    // Choosing an item already closed the menu, so there is nothing left to close and the
    // completion does not run again.
    EXPECT_FALSE(windows.close_menu());

    windows.pop_up_context_menu(menu, e, view, [&] { calls.push_back("closed"); });
    // Closing without a choice runs the completion but no action, so the log grows from two
    // entries to three.
    EXPECT_TRUE(windows.close_menu());
    EXPECT_EQ(calls.back(), "closed");
    EXPECT_EQ(calls.size(), 3U);
}

}  // namespace
}  // namespace pb::appkit::headless
