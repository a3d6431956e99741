/*
 * Drives the blob's state machine through its hidden, peeking and expanded phases, with the time,
 * the pointer and the screens passed in as plain arguments, so no window or real clock is
 * involved. Small set-up functions bring a machine to a known state at time 0, table rows apply
 * one call to it, and runRows compares the return value and the resulting state; the later tests
 * chain several calls. Two timers run through it all: a release while peeking (0.45 s) and a leave
 * while expanded (0.6 s), which nextDeadline announces and tick consumes. The machine remembers
 * the last pointer position, screens and appearance, so the order of the set-up calls matters.
 */
#include "macnative/overlay/blob_machine.hpp"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "macnative/overlay/overlay_fixtures.hpp"

namespace pb::macnative {
namespace {

using testing::builtinScreen;
using testing::externalScreen;

// The built-in screen (0, 0, 1440, 900), visible (0, 0, 1440, 875), with the
// default appearance: the placement's centre is 437.5 and its resting tab
// spans x -6 ... 24, y 397.5 ... 477.5.
const PBBlobMachine::Screens kScreens{builtinScreen()};

// At y 100 this point is 297.5 from the tab's nearest end, so a peek from here can come from
// touching the screen edge but not from being near the tab.
constexpr Point kEdge{2, 100};       // touching the left edge
constexpr Point kNear{60, 437.5};    // 36 from the tab: near
constexpr Point kReach{110, 437.5};  // 86 from the tab: within reach, not near
constexpr Point kAway{300, 437.5};   // 276 from the tab: away

// The placement that the default appearance gives on the built-in screen: half of the visible
// height, 875 / 2 = 437.5.
PBBlobPlacement middle() {
    return PBBlobPlacement(builtinScreen(), PBBlobEdge::left, 437.5);
}

// anchorY is a fraction of the visible height, not a coordinate: 0.25 on the built-in screen puts
// the centre at 0.25 * 875 = 218.75. Without a screen name the anchor is not tied to one screen.
PBBlobAppearance customAt(double anchorY, std::optional<std::string> screen = std::nullopt) {
    return PBBlobAppearance(PBBlobEdgeChoice::left, PBBlobScreenChoice::any, 1, PBBlobAnchorChoice::custom,
                            PBBlobEdge::left, anchorY, std::move(screen), false);
}

// ---- machine set-ups, all at time 0 ----

PBBlobMachine hidden() {
    return PBBlobMachine();
}

// Still hidden, but unlike hidden() this machine has already been told the screens and a pointer
// position. The pin rows need that difference when they pass an empty screen list.
PBBlobMachine hiddenWithCursorAway() {
    PBBlobMachine m;
    m.cursorMoved(kAway, kScreens, 0);
    return m;
}

PBBlobMachine peeking() {
    PBBlobMachine m;
    m.cursorMoved(kNear, kScreens, 0);
    return m;
}

// The release starts at 0 here. Rows act at 1 by default, so an expected releasedAt of 0.0 means
// the old release was kept and 1.0 means a new one began.
PBBlobMachine peekingReleased() {
    PBBlobMachine m = peeking();
    m.cursorMoved(kAway, kScreens, 0);
    return m;
}

PBBlobMachine peekingPinned() {
    PBBlobMachine m = peeking();
    m.setPinned(true, kScreens, 0);
    return m;
}

// The press leaves the remembered pointer at kNear, so collapsing this machine goes back to
// peeking unless a later move changes the pointer.
PBBlobMachine expanded() {
    PBBlobMachine m = peeking();
    m.pressed(0);
    return m;
}

// A move while expanded changes neither phase nor timers, but the machine stores the position and
// uses it at the next collapse to choose between peeking and hidden.
PBBlobMachine expandedAt(Point cursor) {
    PBBlobMachine m = expanded();
    m.cursorMoved(cursor, kScreens, 0);
    return m;
}

// Starts the leave timer at 0 without moving the pointer: being near the panel and being near the
// tab are separate inputs, and the remembered position is still kNear.
PBBlobMachine expandedLeft() {
    PBBlobMachine m = expanded();
    m.cursorNearPanel(false, 0);
    return m;
}

// With the pointer away, the pin is the one thing that can keep the tab visible after a collapse,
// which is what the rows using this set-up rely on.
PBBlobMachine expandedPinnedAway() {
    PBBlobMachine m = expandedAt(kAway);
    m.setPinned(true, kScreens, 0);
    return m;
}

// The pointer has left the panel at time 0 and rests away from the tab.
PBBlobMachine expandedLeftAway(bool pinned) {
    PBBlobMachine m = pinned ? expandedPinnedAway() : expandedAt(kAway);
    m.cursorNearPanel(false, 0);
    return m;
}

// One table row: setup builds the machine, op makes a single call on it, and the remaining fields
// are the expected outcome.
struct Row {
    const char* name;
    std::function<PBBlobMachine()> setup;
    std::function<bool(PBBlobMachine&)> op;
    // The value op returns. It does not report every change of state: unpinning near the tab
    // clears the pin yet returns false, and so does a stored pointer move while expanded.
    bool result;
    PBBlobPhase phase;
    // Set while a peeking tab waits to hide; empty once the pointer is back, the tab is pinned or
    // the phase changes.
    std::optional<double> releasedAt;
    // Set while an expanded panel waits to collapse; it holds the time of the first leave, which
    // later leave reports do not move.
    std::optional<double> leftPanelAt;
    bool pinned;
};

void runRows(const std::vector<Row>& rows) {
    for (const auto& row : rows) {
        // A new machine for each row, so that no row depends on what an earlier one did.
        PBBlobMachine m = row.setup();
        EXPECT_EQ(row.op(m), row.result) << row.name;
        EXPECT_EQ(m.phase(), row.phase) << row.name;
        EXPECT_EQ(m.releasedAt(), row.releasedAt) << row.name;
        EXPECT_EQ(m.leftPanelAt(), row.leftPanelAt) << row.name;
        EXPECT_EQ(m.pinned(), row.pinned) << row.name;
        // Invariant checked after every row: a placement exists exactly when the phase is not
        // hidden. Code that reads placement() in a visible phase can count on it.
        EXPECT_EQ(m.placement().has_value(), m.phase() != PBBlobPhase::hidden) << row.name;
    }
}

// Captures the point and the time by value, because the returned function runs later, inside
// runRows, when these parameters are gone.
auto moveTo(Point p, double now = 1) {
    return [p, now](PBBlobMachine& m) { return m.cursorMoved(p, kScreens, now); };
}

constexpr auto H = PBBlobPhase::hidden;
constexpr auto P = PBBlobPhase::peeking;
constexpr auto E = PBBlobPhase::expanded;
constexpr auto kNone = std::nullopt;

// The two distances give hysteresis. A hidden tab peeks at the edge or when the pointer is near,
// but a peeking tab stays until the pointer is out of the larger reach. So kReach, 86 away, does
// not reveal the tab, yet it holds a visible one and cancels a running release. Without the gap
// between the two limits the tab would flicker at the border.
TEST(BlobMachineTest, CursorMovedRows) {
    runRows({
        {"hidden, at the edge", hidden, moveTo(kEdge), true, P, kNone, kNone, false},
        {"hidden, near the tab", hidden, moveTo(kNear), true, P, kNone, kNone, false},
        {"hidden, within reach only", hidden, moveTo(kReach), false, H, kNone, kNone, false},
        {"hidden, away", hidden, moveTo(kAway), false, H, kNone, kNone, false},
        {"hidden, no screens", hidden, [](PBBlobMachine& m) { return m.cursorMoved(kEdge, {}, 1); }, false, H,
         kNone, kNone, false},
        {"peeking, near", peeking, moveTo(kNear), false, P, kNone, kNone, false},
        {"peeking, within reach", peeking, moveTo(kReach), false, P, kNone, kNone, false},
        {"peeking, away: release starts", peeking, moveTo(kAway), true, P, 1.0, kNone, false},
        {"peeking released, away again", peekingReleased, moveTo(kAway), false, P, 0.0, kNone, false},
        {"peeking released, back near", peekingReleased, moveTo(kNear), true, P, kNone, kNone, false},
        {"peeking released, back within reach", peekingReleased, moveTo(kReach), true, P, kNone, kNone,
         false},
        {"peeking pinned, away", peekingPinned, moveTo(kAway), false, P, kNone, kNone, true},
        {"peeking pinned, near", peekingPinned, moveTo(kNear), false, P, kNone, kNone, true},
        {"peeking, another screen", peeking, moveTo({2000, 100}), true, P, 1.0, kNone, false},
        {"expanded, away", expanded, moveTo(kAway), false, E, kNone, kNone, false},
        {"expanded, near", expanded, moveTo(kNear), false, E, kNone, kNone, false},
    });
}

// Both delays are inclusive: nothing happens at 0.449 s, and the tab hides at exactly 0.45 s;
// likewise 0.59 s and 0.6 s for the leave. When the leave runs out, the panel goes to peeking if
// the pointer is within reach or the tab is pinned, otherwise straight to hidden with no release
// in between.
TEST(BlobMachineTest, TickRows) {
    auto tickAt = [](double now) { return [now](PBBlobMachine& m) { return m.tick(now); }; };
    runRows({
        {"hidden", hidden, tickAt(10), false, H, kNone, kNone, false},
        {"peeking without release", peeking, tickAt(10), false, P, kNone, kNone, false},
        {"peeking, 0.449 s after release", peekingReleased, tickAt(0.449), false, P, 0.0, kNone, false},
        {"peeking, 0.45 s after release", peekingReleased, tickAt(0.45), true, H, kNone, kNone, false},
        {"peeking pinned", peekingPinned, tickAt(10), false, P, kNone, kNone, true},
        {"expanded without leave", expanded, tickAt(10), false, E, kNone, kNone, false},
        {"expanded, 0.59 s after leave", expandedLeft, tickAt(0.59), false, E, kNone, 0.0, false},
        // The cursor of expandedLeft is near the tab, so the collapse peeks.
        {"expanded, 0.6 s after leave", expandedLeft, tickAt(0.6), true, P, kNone, kNone, false},
        {"expanded, 0.6 s after leave, cursor away", [] { return expandedLeftAway(false); }, tickAt(0.6),
         true, H, kNone, kNone, false},
        {"expanded pinned, 0.6 s after leave, cursor away", [] { return expandedLeftAway(true); },
         tickAt(0.6), true, P, kNone, kNone, true},
    });
}

// A press toggles between peeking and expanded, while collapse acts on the expanded phase alone.
// Both ways of closing choose the next phase by the same rule as the leave timer. The start of a
// drag always keeps a visible tab: it ends in peeking and drops either timer, so the tab cannot
// vanish while it is being dragged.
TEST(BlobMachineTest, PressCollapseAndDragBeganRows) {
    auto press = [](PBBlobMachine& m) { return m.pressed(1); };
    auto collapse = [](PBBlobMachine& m) { return m.collapse(1); };
    auto dragBegan = [](PBBlobMachine& m) { return m.dragBegan(); };
    runRows({
        {"press hidden", hidden, press, false, H, kNone, kNone, false},
        {"press peeking", peeking, press, true, E, kNone, kNone, false},
        {"press peeking released: timers cleared", peekingReleased, press, true, E, kNone, kNone, false},
        {"press expanded, cursor near", expanded, press, true, P, kNone, kNone, false},
        {"press expanded, cursor within reach", [] { return expandedAt(kReach); }, press, true, P, kNone,
         kNone, false},
        {"press expanded, cursor away", [] { return expandedAt(kAway); }, press, true, H, kNone, kNone,
         false},
        {"press expanded, cursor (50, 437.5)",
         [] {
             // This is 26 from the tab's right side at x 24, so the press falls back to peeking.
             return expandedAt({50, 437.5});
         },
         press, true, P, kNone, kNone, false},
        {"press expanded, pinned, cursor away", expandedPinnedAway, press, true, P, kNone, kNone, true},

        {"collapse hidden", hidden, collapse, false, H, kNone, kNone, false},
        {"collapse peeking", peeking, collapse, false, P, kNone, kNone, false},
        {"collapse expanded after leaving", expandedLeft, collapse, true, P, kNone, kNone, false},
        {"collapse expanded, away", [] { return expandedAt(kAway); }, collapse, true, H, kNone, kNone, false},
        {"collapse expanded, pinned, away", expandedPinnedAway, collapse, true, P, kNone, kNone, true},

        {"drag began hidden", hidden, dragBegan, false, H, kNone, kNone, false},
        {"drag began peeking", peeking, dragBegan, false, P, kNone, kNone, false},
        {"drag began peeking released", peekingReleased, dragBegan, true, P, kNone, kNone, false},
        {"drag began expanded", expanded, dragBegan, true, P, kNone, kNone, false},
        {"drag began expanded after leaving", expandedLeft, dragBegan, true, P, kNone, kNone, false},
    });
}

// Reports about the panel count only while expanded. A second leave at 5 keeps the first time,
// 0.0, because restarting the timer on each report could postpone the collapse without end.
TEST(BlobMachineTest, CursorNearPanelRows) {
    auto near = [](bool isNear, double now) {
        return [isNear, now](PBBlobMachine& m) { return m.cursorNearPanel(isNear, now); };
    };
    runRows({
        {"hidden", hidden, near(false, 5), false, H, kNone, kNone, false},
        {"peeking", peeking, near(false, 5), false, P, kNone, kNone, false},
        {"expanded, leaves", expanded, near(false, 5), true, E, kNone, 5.0, false},
        {"expanded, leaves again", expandedLeft, near(false, 5), false, E, kNone, 0.0, false},
        {"expanded, comes back", expandedLeft, near(true, 5), true, E, kNone, kNone, false},
        {"expanded, stays near", expanded, near(true, 5), false, E, kNone, kNone, false},
    });
}

// Pinning shows a hidden tab if the machine has a screen to place it on, and drops a running
// release. With no screen known the pin is still stored and the call returns true, but the phase
// stays hidden. Unpinning returns true just where it starts a release, so with the pointer near or
// within reach it returns false.
TEST(BlobMachineTest, SetPinnedRows) {
    auto pin = [](bool v, PBBlobMachine::Screens screens = kScreens) {
        return [v, screens](PBBlobMachine& m) { return m.setPinned(v, screens, 1); };
    };
    runRows({
        {"pin hidden, screens given", hidden, pin(true), true, P, kNone, kNone, true},
        {"pin hidden, cursor away", hiddenWithCursorAway, pin(true), true, P, kNone, kNone, true},
        {"pin hidden, no screens known", hidden, pin(true, {}), true, H, kNone, kNone, true},
        {"pin hidden, empty list keeps the known screens", hiddenWithCursorAway, pin(true, {}), true, P,
         kNone, kNone, true},
        {"pin peeking", peeking, pin(true), true, P, kNone, kNone, true},
        {"pin peeking again", peekingPinned, pin(true), false, P, kNone, kNone, true},
        {"pin peeking released: the release is dropped", peekingReleased, pin(true), true, P, kNone, kNone,
         true},
        {"pin expanded", expanded, pin(true), true, E, kNone, kNone, true},
        {"unpin, not pinned", peeking, pin(false), false, P, kNone, kNone, false},
        {"unpin, cursor near", peekingPinned, pin(false), false, P, kNone, kNone, false},
        {"unpin, cursor within reach",
         [] {
             // The pin keeps this move from starting or stopping a release, but the position is
             // remembered, and unpinning decides by it.
             PBBlobMachine m = peekingPinned();
             m.cursorMoved(kReach, kScreens, 0);
             return m;
         },
         pin(false), false, P, kNone, kNone, false},
        {"unpin, cursor away: release starts",
         [] {
             // The same move made while not pinned would have started the release at 0. Under the
             // pin it starts when the pin is removed, hence 1.0 in the row.
             PBBlobMachine m = peekingPinned();
             m.cursorMoved(kAway, kScreens, 0);
             return m;
         },
         pin(false), true, P, 1.0, kNone, false},
        {"unpin, no cursor",
         [] {
             // This machine was shown by the pin alone and has never been told a pointer position.
             // An unknown pointer counts as away, so unpinning starts the release.
             PBBlobMachine m;
             m.setPinned(true, kScreens, 0);
             return m;
         },
         pin(false), true, P, 1.0, kNone, false},
        {"unpin expanded", expandedPinnedAway, pin(false), false, E, kNone, kNone, false},
    });
}

// A deadline exists only while a timer runs. It is the stored start plus the delay, so a
// controller can sleep until then instead of polling.
TEST(BlobMachineTest, Deadlines) {
    PBBlobMachine m;
    EXPECT_EQ(m.nextDeadline(), std::nullopt);

    m.cursorMoved(kNear, kScreens, 9);
    EXPECT_EQ(m.nextDeadline(), std::nullopt);
    m.cursorMoved(kAway, kScreens, 10);
    EXPECT_EQ(m.nextDeadline(), 10.0 + 0.45);

    // Coming back near cancels the release, and the press then expands the tab with neither timer
    // running.
    m.cursorMoved(kNear, kScreens, 10.1);
    m.pressed(10.2);
    EXPECT_EQ(m.nextDeadline(), std::nullopt);
    // The time passed here is earlier than that of the press at 10.2. The deadline still counts
    // from it, 10 + 0.6, since the machine has no clock of its own.
    m.cursorNearPanel(false, 10);
    EXPECT_EQ(m.nextDeadline(), 10.0 + 0.6);

    // While peeking and pinned nothing is due, so nothing can spin.
    PBBlobMachine pinned = peekingPinned();
    pinned.cursorMoved(kAway, kScreens, 3);
    EXPECT_EQ(pinned.nextDeadline(), std::nullopt);
}

// A hand-off pins the tab while its release runs: the release is dropped and
// no deadline stays due while pinned; unpinning with the pointer away starts
// a fresh release that hides the tab 0.45 s later.
TEST(BlobMachineTest, PinningDuringARunningRelease) {
    PBBlobMachine m = peeking();
    // Asserted rather than expected, because the rest of the test means nothing unless a release
    // is really running.
    ASSERT_TRUE(m.cursorMoved(kAway, kScreens, 10));
    ASSERT_EQ(m.releasedAt(), 10.0);

    EXPECT_TRUE(m.setPinned(true, kScreens, 10.2));
    EXPECT_EQ(m.releasedAt(), std::nullopt);
    EXPECT_EQ(m.nextDeadline(), std::nullopt);
    // The old release would have ended at 10.45, so a tick at 11 would hide the tab if the pin had
    // merely paused it.
    EXPECT_FALSE(m.tick(11));
    EXPECT_EQ(m.phase(), PBBlobPhase::peeking);

    EXPECT_TRUE(m.setPinned(false, kScreens, 20));
    EXPECT_EQ(m.releasedAt(), 20.0);
    EXPECT_EQ(m.nextDeadline(), 20.45);
    EXPECT_FALSE(m.tick(20.44));
    // Deadline and tick must agree to the last bit. In doubles 20 + 0.45 equals 20.45, but 20.45 -
    // 20 comes out slightly below 0.45, so a tick that compared the elapsed time with the delay
    // would miss its own deadline.
    EXPECT_TRUE(m.tick(20.45));
    EXPECT_EQ(m.phase(), PBBlobPhase::hidden);
    EXPECT_EQ(m.nextDeadline(), std::nullopt);
}

// A controller that re-arms past deadlines at once must reach a state with
// no deadline after a bounded number of ticks, whatever happened before.
TEST(BlobMachineTest, EveryDeadlineIsConsumedByTick) {
    const std::vector<std::function<PBBlobMachine()>> setups{
        peekingReleased,
        peekingPinned,
        expandedLeft,
        expandedPinnedAway,
        [] {
            PBBlobMachine m = peekingReleased();
            m.setPinned(true, kScreens, 0.1);
            return m;
        },
    };
    for (std::size_t i = 0; i < setups.size(); ++i) {
        PBBlobMachine m = setups[i]();
        int ticks = 0;
        while (const auto deadline = m.nextDeadline()) {
            // Allows two ticks at most. The assertion also ends the loop if a deadline is never
            // consumed, where the test would otherwise hang.
            ASSERT_LT(++ticks, 3) << "setup " << i << " keeps a deadline due";
            m.tick(*deadline);
        }
    }
}

TEST(BlobMachineTest, DraggedReportsTheNewAnchor) {
    // Starts expanded with a leave running, to show that a drag by itself brings the machine to
    // peeking and clears the timer, even without dragBegan before it.
    PBBlobMachine m = expandedLeft();
    // The tab is 80 high and must stay inside the visible frame, so its centre stops at 875 - 40 =
    // 835 although the pointer is at 870. The reported anchor is the limited centre as a fraction,
    // while cursor() keeps the raw point.
    const auto drop = m.dragged({10, 870}, kScreens);
    ASSERT_TRUE(drop.has_value());
    EXPECT_EQ(drop->anchor(), PBBlobAnchorChoice::custom);
    EXPECT_EQ(drop->anchorEdge(), PBBlobEdge::left);
    EXPECT_DOUBLE_EQ(*drop->anchorY(), 835.0 / 875.0);
    EXPECT_EQ(drop->anchorScreen(), "Built-in Display");

    EXPECT_EQ(m.placement()->centerY(), 835);
    EXPECT_EQ(m.placement()->edge(), PBBlobEdge::left);
    EXPECT_EQ(m.phase(), PBBlobPhase::peeking);
    EXPECT_EQ(m.leftPanelAt(), std::nullopt);
    EXPECT_EQ(m.cursor(), (Point{10, 870}));
    EXPECT_EQ(m.appearance().anchor(), PBBlobAnchorChoice::custom);
    EXPECT_DOUBLE_EQ(m.appearance().anchorY(), 835.0 / 875.0);
    EXPECT_EQ(m.appearance().anchorScreen(), "Built-in Display");
}

TEST(BlobMachineTest, DraggedEdgeCases) {
    // A hidden tab cannot be dragged. Comparing with a new machine shows that the pointer and the
    // screens are not stored either.
    PBBlobMachine hiddenMachine;
    EXPECT_EQ(hiddenMachine.dragged({10, 870}, kScreens), std::nullopt);
    EXPECT_EQ(hiddenMachine, PBBlobMachine());

    PBBlobMachine offScreen = peeking();
    const PBBlobMachine before = offScreen;
    // x -50 lies on no screen, so the drag is refused as a whole: placement, pointer and
    // appearance keep their values.
    EXPECT_EQ(offScreen.dragged({-50, 400}, kScreens), std::nullopt);
    EXPECT_EQ(offScreen, before);

    // A screen without a name reports none and the appearance keeps its own.
    const PBBlobMachine::Screens unnamed{builtinScreen(std::nullopt)};
    PBBlobMachine m;
    m.setAppearance(customAt(0.5, "Office Monitor"));
    m.setPinned(true, unnamed, 0);
    // y 100 is between the limits 40 and 835, so the centre follows the pointer unchanged and the
    // fraction is 100 / 875.
    const auto drop = m.dragged({10, 100}, unnamed);
    ASSERT_TRUE(drop.has_value());
    EXPECT_EQ(drop->anchorScreen(), std::nullopt);
    EXPECT_EQ(m.appearance().anchorScreen(), "Office Monitor");
    EXPECT_DOUBLE_EQ(*drop->anchorY(), 100.0 / 875.0);
    EXPECT_TRUE(m.pinned());

    // A flat visible frame gives the middle.
    const PBBlobMachine::Screens flat{testing::withVisibleFrame(builtinScreen(), {0, 0, 1440, 0})};
    PBBlobMachine f;
    f.setPinned(true, flat, 0);
    ASSERT_EQ(f.phase(), PBBlobPhase::peeking);
    // With a visible height of 0 the fraction would be a division by zero, so 0.5 is reported
    // instead.
    EXPECT_EQ(f.dragged({10, 100}, flat)->anchorY(), 0.5);
}

TEST(BlobMachineTest, SummonExpandsAtTheCurrentOrAFallbackPlacement) {
    // Screen choice external on the built-in screen: the right edge at 0.75.
    PBBlobMachine m;
    m.setAppearance(PBBlobAppearance(PBBlobEdgeChoice::left, PBBlobScreenChoice::external, 1,
                                     PBBlobAnchorChoice::leftMiddle, PBBlobEdge::left, 0.5, std::nullopt,
                                     false));
    // The external choice finds no screen here, so summon uses its fallback on the screen it is
    // given: 0.75 * 875 = 656.25 on the right edge.
    EXPECT_TRUE(m.summon(builtinScreen(), 1));
    EXPECT_EQ(m.phase(), PBBlobPhase::expanded);
    EXPECT_EQ(m.placement(), PBBlobPlacement(builtinScreen(), PBBlobEdge::right, 656.25));

    PBBlobMachine fixed;
    EXPECT_TRUE(fixed.summon(builtinScreen(), 1));
    EXPECT_EQ(fixed.placement(), middle());

    PBBlobMachine current = peekingReleased();
    // A visible tab expands where it is. The screen passed in is ignored, and the running release
    // is cleared so that it cannot hide the open panel.
    EXPECT_TRUE(current.summon(externalScreen(1440, "Office Monitor"), 1));
    EXPECT_EQ(current.placement(), middle());
    EXPECT_EQ(current.phase(), PBBlobPhase::expanded);
    EXPECT_EQ(current.releasedAt(), std::nullopt);
}

// The anchor's named screen wins over the screen under the pointer, even
// when that one (having no name) gives a placement too.
TEST(BlobMachineTest, TheNamedScreenWinsOverTheOneUnderThePointer) {
    const auto office = externalScreen(1440, "Office Monitor");
    const PBBlobMachine::Screens screens{builtinScreen(std::nullopt), office};
    PBBlobMachine m;
    m.setAppearance(customAt(0.25, "Office Monitor"));
    EXPECT_FALSE(m.cursorMoved(kEdge, screens, 1)) << "peeked on the screen under the pointer";
    EXPECT_EQ(m.phase(), PBBlobPhase::hidden);
    // The external screen begins at x 1440, so this is 2 points inside its left edge, the
    // counterpart of kEdge on the built-in screen.
    EXPECT_TRUE(m.cursorMoved({1442, 100}, screens, 2));
    ASSERT_TRUE(m.placement());
    EXPECT_EQ(m.placement()->screen(), office);
    EXPECT_EQ(m.placement()->centerY(), 1055 * 0.25);
}

// Disabling clears the phase, the pin and the placement but keeps the appearance, so the next
// touch of the edge brings the tab back at its custom anchor.
TEST(BlobMachineTest, DisableThenPointerBringsTheBlobBack) {
    PBBlobMachine m = peekingPinned();
    m.setAppearance(customAt(0.25));
    m.disable();
    EXPECT_EQ(m.phase(), PBBlobPhase::hidden);
    EXPECT_FALSE(m.pinned());
    EXPECT_EQ(m.placement(), std::nullopt);

    // y 218.75 is the centre of the custom anchor, 0.25 * 875.
    EXPECT_TRUE(m.cursorMoved({1, 218.75}, kScreens, 5));
    EXPECT_EQ(m.phase(), PBBlobPhase::peeking);
    EXPECT_EQ(m.placement()->centerY(), 218.75);
    EXPECT_EQ(m.appearance(), customAt(0.25));
}

// dock recomputes the placement of a visible tab from a new screen list and returns whether it
// changed. A hidden tab has no placement to move, so the call returns false.
TEST(BlobMachineTest, DockFollowsTheScreens) {
    const auto office = externalScreen(1440, "Office Monitor");

    PBBlobMachine hiddenMachine;
    EXPECT_FALSE(hiddenMachine.dock({office}));

    PBBlobMachine m = peeking();
    EXPECT_FALSE(m.dock(kScreens));  // the same placement
    EXPECT_FALSE(m.dock({}));        // nothing to choose: the placement stays
    EXPECT_EQ(m.placement(), middle());

    // The built-in screen is gone: the blob moves to the external one.
    EXPECT_TRUE(m.dock({office}));
    EXPECT_EQ(m.placement()->screen(), office);
    // The middle is taken anew from the other screen's visible height, 1055 / 2, and not carried
    // over as 437.5.
    EXPECT_EQ(m.placement()->centerY(), 527.5);
    EXPECT_EQ(m.phase(), PBBlobPhase::peeking);

    // Phase and timers are left alone: a running release or leave stays due.
    PBBlobMachine released = peekingReleased();
    EXPECT_TRUE(released.dock({office}));
    EXPECT_EQ(released.releasedAt(), 0.0);
    PBBlobMachine left = expandedLeft();
    EXPECT_TRUE(left.dock({office}));
    EXPECT_EQ(left.phase(), PBBlobPhase::expanded);
    EXPECT_EQ(left.leftPanelAt(), 0.0);

    // A changed member of the screen makes a different placement.
    PBBlobMachine n = peeking();
    EXPECT_TRUE(n.dock({builtinScreen("Renamed")}));
}

TEST(BlobMachineTest, SetAppearance) {
    // Screens known: the placement follows the anchor.
    PBBlobMachine m = peeking();
    // The return value tells whether the placement changed, not whether the appearance did: a
    // second identical call, and one that differs in opacity alone, give false.
    EXPECT_TRUE(m.setAppearance(customAt(0.25)));
    EXPECT_EQ(m.placement()->centerY(), 218.75);
    EXPECT_FALSE(m.setAppearance(customAt(0.25)));
    EXPECT_EQ(m.phase(), PBBlobPhase::peeking);

    // Only the opacity changes: the same placement.
    EXPECT_FALSE(m.setAppearance(PBBlobAppearance(PBBlobEdgeChoice::left, PBBlobScreenChoice::any, 0.5,
                                                  PBBlobAnchorChoice::custom, PBBlobEdge::left, 0.25,
                                                  std::nullopt, false)));
    EXPECT_EQ(m.appearance().opacity(), 0.5);

    // No screens known and no placement: stored, nothing else.
    PBBlobMachine fresh;
    EXPECT_FALSE(fresh.setAppearance(customAt(0.1)));
    EXPECT_EQ(fresh.appearance(), customAt(0.1));

    // No screens known but a placement (from a summon): a different fixed
    // placement resets the machine, the same one keeps it.
    PBBlobMachine summoned;
    // summon supplies a placement but no screen list, so the machine cannot work out a new
    // placement by the usual choice of screens.
    summoned.summon(builtinScreen(), 0);
    EXPECT_FALSE(summoned.setAppearance(PBBlobAppearance::defaultAppearance()));
    EXPECT_EQ(summoned.phase(), PBBlobPhase::expanded);
    // The new anchor would put the centre at 0.9 * 875 = 787.5 instead of 437.5. The machine falls
    // back to hidden but keeps the new appearance.
    EXPECT_TRUE(summoned.setAppearance(customAt(0.9)));
    EXPECT_EQ(summoned.phase(), PBBlobPhase::hidden);
    EXPECT_EQ(summoned.placement(), std::nullopt);
    EXPECT_EQ(summoned.appearance(), customAt(0.9));
}

// One visit of the pointer from start to end. It touches the edge, stays within reach at 86,
// leaves at 106, moves further out without restarting the release, and returns onto the tab. The
// tick at 2.45, exactly when the release from 2.0 would have ended, must then do nothing.
TEST(BlobMachineTest, ReleaseScenario) {
    PBBlobMachine m;
    EXPECT_TRUE(m.cursorMoved({2, 100}, kScreens, 0));
    EXPECT_FALSE(m.cursorMoved({110, 437.5}, kScreens, 1));
    EXPECT_TRUE(m.cursorMoved({130, 437.5}, kScreens, 2));
    EXPECT_FALSE(m.cursorMoved({140, 437.5}, kScreens, 2.1));
    EXPECT_EQ(m.releasedAt(), 2.0);
    EXPECT_TRUE(m.cursorMoved({20, 437.5}, kScreens, 2.3));
    EXPECT_EQ(m.releasedAt(), std::nullopt);
    EXPECT_FALSE(m.tick(2.45));
    EXPECT_EQ(m.phase(), PBBlobPhase::peeking);
}

}  // namespace
}  // namespace pb::macnative
