/*
 * Checks how the overlay controller turns pointer moves, clicks, menu choices, screen changes and
 * snapshots into window operations, outgoing messages and confetti. The fixture runs it on
 * headless screens and windows and a hand-driven queue, so time passes only when a test advances
 * it, and window operations arrive as JSON lines compared by text. Many tests call start() for
 * panels and a snapshot, then tabOut(), then act and read the lines, the machine's phase or the
 * recorded messages. The last two tests put a recorder between controller and window system to see
 * which edges and pointer moves it asks for.
 */
#include "macnative/overlay/blob_controller.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blob_controller_probe.hpp"
#include "core/main_queue.hpp"
#include "macnative/overlay/blob_geometry.hpp"
#include "notch_fixtures.hpp"
#include "platform/appkit/headless/headless_screens.hpp"
#include "platform/appkit/headless/headless_windows.hpp"
#include "platform/ui/text_measurer.hpp"

namespace pb::macnative {
namespace {

using appkit::MouseButton;
using appkit::Rect;
using testing::Sent;

// One confetti request as the controller made it. The rect is empty for a single finished task and
// set when the shower covers the open summary.
struct Burst {
    PBConfettiStyle style;
    appkit::Point point;
    std::optional<appkit::Rect> rect;
};

// Owns the platform the controller runs on, fresh for each test. The action and anchor callbacks
// and what Sent has recorded live outside the fixture, so the constructor resets and installs them
// and the destructor takes them out again; otherwise one test's messages would leak into the next.
class ControllerTest : public ::testing::Test {
protected:
    ControllerTest() {
        // Installed before the controller exists, so that even the creation of its panels is
        // logged.
        windows.set_sink([this](const std::string& line) { lines.push_back(line); });
        PBOverlayPlatform p;
        p.queue = &queue;
        p.screens = &screens;
        p.windows = &windows;
        p.defaults = defaults;
        p.measurer = &measurer;
        // The colour is dropped, so these tests say nothing about it.
        p.burst = [this](PBConfettiStyle s, appkit::Point at, std::optional<appkit::Rect> r,
                         const appkit::SrgbColor&) {
            bursts.push_back({s, at, r});
        };
        // The platform carries plain pointers to the fixture's members, so the controller must not
        // be kept beyond the fixture.
        controller = PlumeboardBlobController::create(std::move(p));
        Sent::reset();
        setActionCallback(&Sent::action);
        setAnchorCallback(&Sent::anchor);
    }
    ~ControllerTest() override {
        setActionCallback(nullptr);
        setAnchorCallback(nullptr);
    }

    // Bootstrapped with a snapshot of `tasks` open tasks; lines cleared.
    void start(int tasks = 2) {
        controller->bootstrap();
        controller->update(testing::snapshotWith(tasks));
        // Posted work has to run before the lines are cleared, or it would show up later as if the
        // test's own step had caused it.
        queue.run_until_idle();
        lines.clear();
    }

    // The tab out at the left middle, its emerge animation over.
    void tabOut() {
        // Two points in from the left edge, level with the tab's centre (397.5 + 80 / 2 = 437.5).
        // Needs start() first, because the move only counts once there is a panel to show and a
        // snapshot to show in it.
        windows.move_pointer({2, 437.5});
        // Longer than the 0.22 s the emerge takes, so its end has run as well.
        queue.advance(0.3);
        lines.clear();
    }

    // Built anew at each use, so it follows the controller pointer; it must not be called once a
    // test has reset that pointer.
    PlumeboardBlobControllerProbe probe() { return PlumeboardBlobControllerProbe(*controller); }
    // This and summary() need bootstrap() first, which is what makes the two panels.
    appkit::Window& tab() { return probe().blobPanel()->window(); }
    appkit::Window& summary() { return probe().expandedPanel()->window(); }

    // Matches any part of a line, so a test can give a whole JSON line, just its beginning, or a
    // single word such as "ease_in".
    bool hasLine(const std::string& needle) const {
        for (const auto& l : lines)
            if (l.find(needle) != std::string::npos) return true;
        return false;
    }
    std::size_t countLines(const std::string& needle) const {
        std::size_t n = 0;
        for (const auto& l : lines)
            if (l.find(needle) != std::string::npos) ++n;
        return n;
    }

    // Declared ahead of the windows, which are built on it: their animations move only when this
    // queue's time is advanced.
    ManualMainQueue queue;
    appkit::headless::HeadlessScreens screens{{testing::builtInDisplay()}};
    appkit::headless::HeadlessWindows windows{queue};
    std::shared_ptr<testing::MemoryDefaults> defaults = std::make_shared<testing::MemoryDefaults>();
    ui::FixedAdvanceMeasurer measurer;
    std::vector<std::string> lines;
    std::vector<Burst> bursts;
    // Last member, so it is released first, while the queue, screens, windows and recording
    // vectors it reaches are still alive.
    std::shared_ptr<PlumeboardBlobController> controller;
};

// The tab's two places on the built-in display. At rest it shows 24 of its 30 points (-6 + 30 =
// 24); hidden, its right edge lies exactly on the screen's left edge (-30 + 30 = 0). Both are
// centred at 437.5, so an animation between them changes only x.
const Rect kResting{-6, 397.5, 30, 80};
const Rect kHidden{-30, 397.5, 30, 80};

// The state machine works without panels: phases and deadlines advance as usual while no window is
// made or touched. The moves go in through the probe, so the test does not depend on any event
// monitor being installed.
TEST_F(ControllerTest, RenderBeforeBootstrapTouchesNoWindowAndArmsTheTimer) {
    controller->update(testing::snapshotWith(2));
    probe().pointerMoved({2, 437.5});
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::peeking);
    // Peeking with the pointer away: the release deadline is armed.
    probe().pointerMoved({300, 437.5});
    EXPECT_TRUE(probe().deadlinePending());
    controller->showSummary();
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(windows.windows().empty());
}

TEST_F(ControllerTest, BootstrapMakesBothPanelsOnceAndHidesThem) {
    controller->bootstrap();
    // Exactly two creates and two order_outs, in that order: both panels exist before either is
    // hidden, and panel 1 is the tab, panel 2 the summary. Other tests rely on these numbers when
    // they match lines.
    ASSERT_EQ(lines.size(), 4U);
    EXPECT_EQ(
        lines[0],
        R"({"panel":1,"op":"create","title":"Plumeboard 오늘 진행","style":128,"level":26,"behaviour":329,)"
        R"("opaque":false,"shadow":false,"ignores_mouse":false})");
    EXPECT_EQ(
        lines[1],
        R"({"panel":2,"op":"create","title":"Plumeboard 오늘 할 일","style":128,"level":26,"behaviour":329,)"
        R"("opaque":false,"shadow":false,"ignores_mouse":false})");
    EXPECT_EQ(lines[2], R"({"panel":1,"op":"order_out"})");
    EXPECT_EQ(lines[3], R"({"panel":2,"op":"order_out"})");
    EXPECT_EQ(probe().observerCount(), 1U);
    EXPECT_EQ(probe().eventMonitorCount(), 4U);
    lines.clear();
    // A second call must change nothing. Doubled observers or monitors would make each gesture
    // arrive twice, and a tab click that toggles the summary would then undo itself.
    controller->bootstrap();
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(windows.windows().size(), 2U);
    EXPECT_EQ(probe().observerCount(), 1U);
    EXPECT_EQ(probe().eventMonitorCount(), 4U);
}

TEST_F(ControllerTest, TheTabEmergesFromOutsideTheEdgeAndFadesIn) {
    start();
    windows.move_pointer({2, 437.5});
    EXPECT_TRUE(hasLine(
        R"({"panel":1,"op":"set_frame","x":-30.0,"y":397.5,"width":30.0,"height":80.0,"display":false})"));
    EXPECT_TRUE(hasLine(R"({"panel":1,"op":"animate","duration":0.22,"timing":"ease_out","x":-6.0,"y":397.5,)"
                        R"("width":30.0,"height":80.0,"display":true,"alpha":1.0})"));
    // The queue has not advanced since the move, so the window is already ordered in but still
    // stands at the start of its animation: off the edge and fully transparent.
    EXPECT_EQ(tab().frame(), kHidden);
    EXPECT_EQ(tab().alpha(), 0);
    EXPECT_TRUE(tab().is_visible());
    // Half of the 0.22 s; the second half below must land exactly on the resting frame and full
    // alpha, with no rounding left over.
    queue.advance(0.11);
    EXPECT_GT(tab().frame().x, -30);
    EXPECT_LT(tab().frame().x, -6);
    EXPECT_GT(tab().alpha(), 0.5);  // ease-out is past half way at half time
    queue.advance(0.11);
    EXPECT_EQ(tab().frame(), kResting);
    EXPECT_EQ(tab().alpha(), 1);
    EXPECT_EQ(probe().shownPhase(), PBBlobPhase::peeking);
}

TEST_F(ControllerTest, ARedrawMidEmergeFollowsFromTheFrameOfThatMoment) {
    start();
    windows.move_pointer({2, 437.5});
    // Early enough in the 0.22 s emerge that the tab is still on its way.
    queue.advance(0.05);
    lines.clear();
    // Same screen and edge, but the tab is not at its place yet: a follow
    // animation takes the frame over; the alpha keeps fading in.
    controller->setAttention(PBHandoffAttention::none());
    EXPECT_TRUE(hasLine(R"({"panel":1,"op":"animate","duration":0.12,"timing":"ease_out","x":-6.0,"y":397.5,)"
                        R"("width":30.0,"height":80.0,"display":true})"));
    EXPECT_FALSE(hasLine("set_alpha"));
    // The follow ends 0.05 + 0.12 = 0.17 s after the emerge began, while the fade still runs to
    // 0.22 s. So the frame is at its place here and the alpha is not; the 0.05 s after this
    // completes the fade.
    queue.advance(0.12);
    EXPECT_EQ(tab().frame(), kResting);
    EXPECT_LT(tab().alpha(), 1);
    queue.advance(0.05);
    EXPECT_EQ(tab().alpha(), 1);
    // At its place, a redraw starts nothing.
    lines.clear();
    controller->setAttention(PBHandoffAttention::none());
    EXPECT_FALSE(hasLine("animate"));
}

TEST_F(ControllerTest, PointerWithinReachChangesNothingAndLeavingRetractsAfterTheDelay) {
    start();
    tabOut();
    // Well off the tab, whose right edge is at 24, but still near enough to keep it out. At 130
    // the pointer is too far and the release delay begins.
    windows.move_pointer({110, 437.5});
    EXPECT_TRUE(lines.empty());
    queue.advance(0.3);
    windows.move_pointer({130, 437.5});
    // Just short of the 0.45 s delay; the 0.06 s that follow take it to 0.50 s, past the delay but
    // not past the 0.22 s retract.
    queue.advance(0.44);
    EXPECT_FALSE(hasLine("animate"));
    queue.advance(0.06);
    EXPECT_TRUE(hasLine(R"({"panel":1,"op":"animate","duration":0.22,"timing":"ease_in","x":-30.0,"y":397.5,)"
                        R"("width":30.0,"height":80.0,"display":true,"alpha":0.0})"));
    // The placement goes when the retract starts, the window only when it ends. Between the two
    // the tab is still on screen although the controller no longer counts it as placed.
    EXPECT_FALSE(probe().shownPlacement().has_value());  // cleared at once
    EXPECT_TRUE(tab().is_visible());
    queue.advance(0.3);
    EXPECT_FALSE(tab().is_visible());
    // Ordering out comes last, from the end of the animation; done earlier, it would cut the slide
    // short.
    EXPECT_EQ(lines.back(), R"({"panel":1,"op":"order_out"})");
}

TEST_F(ControllerTest, ARetractOvertakenByANewPeekKeepsTheTab) {
    start();
    tabOut();
    windows.move_pointer({130, 437.5});
    // The delay ends at 0.45 s, so the retract has run 0.05 s here and 0.15 s after the next
    // advance, which leaves 0.07 s of its 0.22 s.
    queue.advance(0.5);  // retract started
    ASSERT_TRUE(hasLine("ease_in"));
    queue.advance(0.1);
    windows.move_pointer({2, 437.5});  // back before the retract ends
    // Covers both the moment the old retract would have ended and the whole new emerge. The
    // overtaken retract must not order the window out when its time comes, or the tab would vanish
    // while the machine says peeking.
    queue.advance(0.3);
    EXPECT_TRUE(tab().is_visible());
    EXPECT_EQ(tab().frame(), kResting);
    EXPECT_EQ(tab().alpha(), 1);
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::peeking);
}

// Each row adds 52 points: 3 rows give 274 and 6 give 274 + 3 * 52 = 430. A seventh would make
// 482, but the height stops at 460, and 12 rows get the same. With no tasks the height is 148,
// which does not follow from the row step.
TEST_F(ControllerTest, ExpandedHeightFollowsTheRows) {
    struct Case {
        int tasks;
        double height;
    };
    for (const Case c : {Case{0, 148}, Case{3, 274}, Case{6, 430}, Case{7, 460}, Case{12, 460}}) {
        SCOPED_TRACE(c.tasks);
        // Only the first round makes panels; in later rounds this call does nothing. The clear()
        // at the end closes the summary, so each case opens it afresh.
        controller->bootstrap();
        controller->update(testing::snapshotWith(c.tasks));
        controller->showSummary();
        EXPECT_EQ(summary().frame().height, c.height);
        EXPECT_TRUE(summary().is_visible());
        controller->clear();
    }
}

TEST_F(ControllerTest, SummaryOpensBesideTheTabAndClosesOnAClickElsewhere) {
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::left);
    windows.release({10, 437.5});
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
    // Eight points right of the tab's visible edge (24 + 8 = 32) and centred on the tab: 326.5 +
    // 222 / 2 = 437.5. The height is that of two rows, 274 - 52 = 222.
    EXPECT_EQ(summary().frame(), (Rect{32, 326.5, 340, 222}));
    EXPECT_EQ(summary().alpha(), 1);
    EXPECT_TRUE(hasLine(R"({"panel":2,"op":"set_content"})"));
    // Order_front is the last operation, so content, frame and alpha are in place before the panel
    // can be seen.
    EXPECT_EQ(lines.back(), R"({"panel":2,"op":"order_front"})");
    // Clicks inside either panel leave it open (here the header beside the
    // date, where no button is).
    windows.press({132, 528.5}, MouseButton::left);
    windows.release({132, 528.5});
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
    lines.clear();
    // Outside both panels: the tab ends at x 24 and the summary at 32 + 340 = 372.
    windows.press({700, 437.5}, MouseButton::left);
    windows.release({700, 437.5});
    EXPECT_NE(probe().machine().phase(), PBBlobPhase::expanded);
    EXPECT_FALSE(summary().is_visible());
}

// A press on the tab belongs to the tab: its click closes the open summary,
// and the press alone does not close it first for the release to open again.
TEST_F(ControllerTest, AClickOnTheTabClosesTheOpenSummary) {
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::left);
    windows.release({10, 437.5});
    ASSERT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
    windows.press({10, 437.5}, MouseButton::left);
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded) << "closed on the press";
    windows.release({10, 437.5});
    EXPECT_NE(probe().machine().phase(), PBBlobPhase::expanded);
    EXPECT_FALSE(summary().is_visible());
}

TEST_F(ControllerTest, EscapeInTheSummaryCollapsesWithoutABeep) {
    start();
    controller->showSummary();
    ASSERT_TRUE(summary().is_visible());
    // AppKit beeps for a key press that nothing handles, so each panel has to take Escape itself.
    // The summary uses it to close; the tab, tried afterwards, has to swallow it as well, even
    // with no summary open.
    windows.escape(summary().number());
    EXPECT_FALSE(summary().is_visible());
    EXPECT_NE(probe().machine().phase(), PBBlobPhase::expanded);
    windows.escape(tab().number());
    EXPECT_EQ(windows.beeps(), 0U);
}

TEST_F(ControllerTest, ShowSummaryNeedsASnapshotAndAScreen) {
    controller->bootstrap();
    // No snapshot yet, so there is nothing to list and the request is dropped, not kept for later:
    // the update() below does not open the summary by itself.
    controller->showSummary();
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::hidden);
    controller->update(testing::snapshotWith(1));
    screens.set_screens({});
    // Screen changes are handled in posted work, so the queue has to drain before the controller
    // knows that the screen is gone, and again once it is back.
    queue.run_until_idle();
    controller->showSummary();
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::hidden);
    screens.set_screens({testing::builtInDisplay()});
    queue.run_until_idle();
    controller->showSummary();  // the pointer is nowhere near
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
    EXPECT_TRUE(summary().is_visible());
}

TEST_F(ControllerTest, ScreenChangeHidesAndDocksToTheNewScreens) {
    start();
    tabOut();
    screens.set_screens({appkit::headless::external_display({0, 0, 1920, 1080}, "Wide", 2)});
    EXPECT_TRUE(tab().is_visible());  // posted, not run inside the notification
    queue.run_until_idle();
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::hidden);
    EXPECT_TRUE(hasLine("ease_in"));
    // The new screen is 1080 high and the tab's middle lies at 527.5, half of 1055. The built-in
    // one gives 437.5, half of 875 out of 900, so both leave 25 points out of the height the tab
    // is centred in.
    windows.move_pointer({2, 527.5});
    queue.advance(0.3);
    EXPECT_EQ(tab().frame(), (Rect{-6, 487.5, 30, 80}));
}

TEST_F(ControllerTest, OpacityAloneSetsAlphaAtOnceAndTheSummaryKeepsSeventyPercent) {
    start();
    tabOut();
    // Both panels have a floor: the requested 0.1 becomes 0.4 on the tab and 0.7 on the summary.
    // The exact list of lines also shows that a change of opacity alone neither moves nor animates
    // anything.
    controller->setAppearance(PBBlobAppearance(PBBlobEdgeChoice::left, PBBlobScreenChoice::any, 0.1,
                                               PBBlobAnchorChoice::leftMiddle, PBBlobEdge::left, 0.5,
                                               std::nullopt, false));
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"panel":1,"op":"set_alpha","alpha":0.4})",
                                               R"({"panel":2,"op":"set_alpha","alpha":0.7})"}));
    controller->showSummary();
    EXPECT_EQ(summary().alpha(), 0.7);
}

TEST_F(ControllerTest, OpacityWhileHiddenTouchesOnlyTheSummary) {
    start();
    controller->setAppearance(PBBlobAppearance(PBBlobEdgeChoice::left, PBBlobScreenChoice::any, 0.9,
                                               PBBlobAnchorChoice::leftMiddle, PBBlobEdge::left, 0.5,
                                               std::nullopt, false));
    // The hidden tab rests at alpha 0 and its emerge fades it in, so setting its alpha now would
    // disturb that start. 0.9 is above the summary's floor and passes unchanged.
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"panel":2,"op":"set_alpha","alpha":0.9})"}));
}

TEST_F(ControllerTest, ActionsCarryTheSnapshotsSessionAndTheTask) {
    start();
    controller->showSummary();
    // A copy, since the snapshot it comes from belongs to the controller and may change or go
    // while the item is still in use.
    const PBTaskItem first = probe().snapshot()->activeTasks[0];
    probe().openItem(first);
    EXPECT_NE(probe().machine().phase(), PBBlobPhase::expanded);
    // Opening an item closed the summary, so it is opened again; the same call after showInApp()
    // makes sure that the toggles start from an open one.
    controller->showSummary();
    probe().showInApp();
    controller->showSummary();
    lines.clear();
    probe().toggleItem(first);
    // A task that is already completed sends the same "complete" action as an open one. Only the
    // confetti tells them apart.
    probe().toggleItem(testing::task("9", PBTaskState::completed));
    EXPECT_EQ(
        Sent::actions(),
        (std::vector<std::string>{
            R"({"version":1,"sessionNonce":"nonce-1","generation":1,"action":"open","noteId":"n-1","taskId":"t-1"})",
            R"({"version":1,"sessionNonce":"nonce-1","generation":1,"action":"show"})",
            R"({"version":1,"sessionNonce":"nonce-1","generation":1,"action":"complete","noteId":"n-1","taskId":"t-1"})",
            R"({"version":1,"sessionNonce":"nonce-1","generation":1,"action":"complete","noteId":"n-9","taskId":"t-9"})"}));
    // One burst, for the unfinished task only; the summary stays as it was.
    ASSERT_EQ(bursts.size(), 1U);
    EXPECT_EQ(bursts[0].style, PBConfettiStyle::taskDone);
    EXPECT_FALSE(bursts[0].rect.has_value());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
}

TEST_F(ControllerTest, NoActionWithoutASnapshotOrACallbackOrOverTheLimit) {
    start();
    // Copied because clear() below drops the snapshot; the later toggle then has a valid task and
    // fails only for want of a session to send it in.
    const PBTaskItem t = probe().snapshot()->activeTasks[0];
    setActionCallback(nullptr);
    probe().toggleItem(t);
    setActionCallback(&Sent::action);
    controller->clear();
    probe().toggleItem(t);
    probe().showInApp();
    EXPECT_TRUE(Sent::actions().empty());

    // 2048 bytes pass, 2049 do not.
    auto s = testing::snapshotWith(1);
    const std::string shortest = R"({"version":1,"sessionNonce":"","generation":1,"action":"show"})";
    // Fills the message to the limit: the nonce gets as many one-byte letters as the message
    // without a nonce leaves free of 2048. One more letter below makes it 2049, and the count of
    // sent actions stays at 1.
    s.sessionNonce = std::string(2048 - shortest.size(), 'n');
    controller->update(s);
    probe().showInApp();
    ASSERT_EQ(Sent::actions().size(), 1U);
    EXPECT_EQ(Sent::actions()[0].size(), 2048U);
    s.sessionNonce += "n";
    controller->update(s);
    probe().showInApp();
    EXPECT_EQ(Sent::actions().size(), 1U);
}

TEST_F(ControllerTest, TappingTheTabAcknowledgesTheNewestHandoffOnce) {
    start();
    // An attention with a hand-off not yet acknowledged pins the tab, which brings it out without
    // any pointer near the edge.
    controller->setAttention(PBHandoffAttention(3, "h1", std::nullopt, std::nullopt));
    EXPECT_TRUE(probe().machine().pinned());
    queue.advance(0.3);
    EXPECT_EQ(tab().frame(), kResting);  // pinned out with the pointer away
    // One tap does three things: it stores the hand-off's id, ends the pin and opens the summary.
    // The second tap finds the id already stored and must not write it again, hence the single
    // write.
    probe().blobTapped();
    EXPECT_EQ(defaults->suite_->values[std::string(kHandoffAcknowledgedKey)], "h1");
    EXPECT_FALSE(probe().machine().pinned());
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::expanded);
    probe().blobTapped();
    EXPECT_EQ(defaults->suite_->writes, 1);
}

TEST_F(ControllerTest, ContextMenuListsTheBackToMiddleItemOnlyForACustomAnchor) {
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::right);
    windows.release({10, 437.5});
    ASSERT_TRUE(windows.menu_open());
    EXPECT_EQ(lines.back(),
              R"({"context-menu":{"x":10.0,"y":437.5,"items":[{"title":"왼쪽 책갈피 — 위아래로 끌어 옮겨요",)"
              R"("enabled":false},{"separator":true},{"title":"책갈피 끄기","enabled":true},)"
              R"({"title":"설정 열기…","enabled":true}]}})");
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::peeking);  // the tap did not fire
    // With automatic enabling, AppKit would work out each item's state itself and override the
    // disabled title item.
    EXPECT_FALSE(windows.open_menu()->autoenables_items);
    windows.close_menu();
    EXPECT_FALSE(probe().menuOpen());

    // From here the anchor is custom, which adds the back-to-middle item at index 1, right after
    // the title, and makes five items out of four. It carries the anchor it will set as its
    // represented object.
    controller->setAppearance(probe().machine().appearance().withAnchor(PBBlobAnchorChoice::custom));
    // A left press with Control held counts as a secondary click and opens the same menu as the
    // right button did.
    windows.press({10, 437.5}, MouseButton::left, appkit::kModifierFlagControl);
    windows.release({10, 437.5});
    ASSERT_TRUE(windows.menu_open());
    ASSERT_EQ(windows.open_menu()->items.size(), 5U);
    EXPECT_EQ(windows.open_menu()->items[1].title, "가운데로 되돌리기");
    EXPECT_EQ(windows.open_menu()->items[1].represented_object, "left-middle");
    for (const auto& item : windows.open_menu()->items) EXPECT_EQ(item.key_equivalent, "");
}

TEST_F(ControllerTest, MenuItemsSendTheirAnchorDrops) {
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::right);
    windows.release({10, 437.5});
    // Opening the settings sends its message and leaves the tab out, so the menu can be opened a
    // second time below.
    ASSERT_TRUE(windows.choose_menu_item("설정 열기…"));
    EXPECT_TRUE(tab().is_visible());
    windows.press({10, 437.5}, MouseButton::right);
    windows.release({10, 437.5});
    lines.clear();
    // Switching the tab off clears the controller at once, without waiting for an answer: the tab
    // retracts and the snapshot is gone. The drop still names the current anchor, next to enabled
    // false.
    ASSERT_TRUE(windows.choose_menu_item("책갈피 끄기"));
    EXPECT_TRUE(hasLine("ease_in"));
    EXPECT_FALSE(probe().snapshot().has_value());
    EXPECT_EQ(Sent::anchors(), (std::vector<std::string>{R"({"anchor":"left-middle","openSettings":true})",
                                                         R"({"anchor":"left-middle","enabled":false})"}));
    // Without a snapshot nothing is sent any more.
    probe().showInApp();
    EXPECT_TRUE(Sent::actions().empty());
}

TEST_F(ControllerTest, AMenuItemWithAnUnknownAnchorDoesNothing) {
    start();
    appkit::MenuItem item;
    // Close to the real "left-middle" but not an anchor name; the second try carries no name at
    // all. Both have to be ignored, not replaced by some default anchor.
    item.represented_object = "middle-left";
    probe().menuChooseAnchor(item);
    item.represented_object.reset();
    probe().menuChooseAnchor(item);
    EXPECT_TRUE(Sent::anchors().empty());
}

TEST_F(ControllerTest, WhileTheMenuIsOpenNothingMovesAndTheHeldTickRunsAfterIt) {
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::right);
    windows.release({10, 437.5});
    ASSERT_TRUE(probe().menuOpen());
    lines.clear();
    // A move out of reach and a click elsewhere would normally start a release or close a summary.
    // Under an open menu they leave no trace in the lines.
    windows.move_pointer({300, 437.5});
    windows.press({700, 437.5}, MouseButton::left);
    windows.release({700, 437.5});
    queue.advance(1);
    EXPECT_TRUE(lines.empty());
    // No work spins while the menu holds the tick back.
    EXPECT_TRUE(queue.run_until_idle(1000));
    // With the menu open no timer may be left waiting either; closing the menu is what sets things
    // going again.
    EXPECT_FALSE(queue.next_timer_due().has_value());
    ASSERT_TRUE(windows.close_menu());
    // The pointer went away while the menu was open: a release starts now.
    queue.advance(0.44);
    EXPECT_FALSE(hasLine("ease_in"));
    queue.advance(0.02);
    EXPECT_TRUE(hasLine("ease_in"));
}

TEST_F(ControllerTest, ADeadlineFallingDueUnderTheMenuRunsOnceItCloses) {
    start();
    tabOut();
    windows.move_pointer({300, 437.5});  // release armed for +0.45
    // Opened through the probe, because a real right click on the tab would first bring the
    // pointer back and cancel the release that this test needs.
    probe().showContextMenu(appkit::Event{});
    ASSERT_TRUE(probe().menuOpen());
    queue.advance(1);
    EXPECT_TRUE(tab().is_visible());
    EXPECT_TRUE(queue.run_until_idle(1000));
    windows.close_menu();
    // The deadline passed 0.55 s ago under the menu, so it runs now without a fresh delay. That is
    // the difference from a pointer that leaves only while the menu is open. The 0.3 s after it
    // cover the 0.22 s retract.
    queue.run_until_idle();
    queue.advance(0.3);
    EXPECT_FALSE(tab().is_visible());
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::hidden);
}

TEST_F(ControllerTest, DraggingMovesTheTabAndTheDropPlacesItAtOnce) {
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::left);
    // 442 - 437.5 = 4.5 points, so the press may still become a click.
    windows.move_pointer({10, 442});  // under the 6-point minimum
    EXPECT_FALSE(probe().dragging());
    windows.move_pointer({10, 700});
    EXPECT_TRUE(probe().dragging());
    EXPECT_FALSE(probe().deadlinePending());
    // The press took the tab at its centre, so the centre follows the pointer: 700 - 80 / 2 = 660.
    // The pointer's x plays no part while the tab stays on its edge.
    EXPECT_EQ(tab().frame(), (Rect{-6, 660, 30, 80}));
    queue.advance(2);  // no timer runs during the drag
    EXPECT_TRUE(tab().is_visible());
    lines.clear();
    windows.release({10, 700});
    EXPECT_FALSE(probe().dragging());
    EXPECT_EQ(tab().frame(), (Rect{-6, 660, 30, 80}));
    EXPECT_FALSE(hasLine("animate"));
    // The drop stores the centre as a share of the height the tab moves in: 700 / 875 = 0.8. As a
    // share it still fits a screen of another height, and the screen's name goes along with it.
    EXPECT_EQ(Sent::anchors(),
              (std::vector<std::string>{R"({"anchor":"custom","anchorEdge":"left","anchorY":0.8,)"
                                        R"("anchorScreen":"Built-in Display"})"}));
    EXPECT_EQ(probe().machine().appearance().anchor(), PBBlobAnchorChoice::custom);
    // The drop leaves the tab out, since the pointer is still on it.
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::peeking);

    // Back to the middle: the tab follows in 0.12 s.
    lines.clear();
    windows.press({10, 700}, MouseButton::right);
    windows.release({10, 700});
    ASSERT_TRUE(windows.choose_menu_item("가운데로 되돌리기"));
    // Unlike the drop, which leaves the tab where the hand put it, this move starts away from the
    // target and is therefore animated.
    EXPECT_TRUE(
        hasLine(R"({"panel":1,"op":"animate","duration":0.12,"timing":"ease_out","x":-6.0,"y":397.5,)"));
    EXPECT_EQ(Sent::anchors().back(), R"({"anchor":"left-middle"})");
    queue.advance(0.12);
    EXPECT_EQ(tab().frame(), kResting);
}

TEST_F(ControllerTest, ADragEndingAfterAScreenChangeSendsNothing) {
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::left);
    windows.move_pointer({10, 600});
    ASSERT_TRUE(probe().dragging());
    // The same display again: it is the notification that counts, not a difference in the list. It
    // hides the tab in the middle of the drag, so the release has no place left to report.
    screens.set_screens({testing::builtInDisplay()});
    queue.run_until_idle();
    EXPECT_EQ(probe().machine().phase(), PBBlobPhase::hidden);
    windows.release({10, 600});
    EXPECT_FALSE(probe().dragging());
    EXPECT_TRUE(Sent::anchors().empty());
}

TEST_F(ControllerTest, AnAnchorDropOverItsLimitIsNotSent) {
    auto screen = testing::builtInDisplay();
    // The screen's name travels in the drop message, so a long name is enough to push it over the
    // limit. The drag itself is an ordinary one.
    screen.name = std::string(1000, 'x');
    screens.set_screens({screen});
    start();
    tabOut();
    windows.press({10, 437.5}, MouseButton::left);
    windows.move_pointer({10, 600});
    windows.release({10, 600});
    EXPECT_TRUE(Sent::anchors().empty());
}

TEST_F(ControllerTest, DayDoneBurstsOnlyForASnapshotThatFinishesTheDayAfterAToggle) {
    start(1);
    controller->showSummary();
    probe().toggleItem(probe().snapshot()->activeTasks[0]);
    // Drops the burst of the finished task, so that only a day-done burst can appear after this.
    bursts.clear();
    // The host's snapshots carry completed 0: no burst.
    auto hostLike = testing::snapshotWith(0, 2);
    controller->update(hostLike);
    EXPECT_TRUE(bursts.empty());

    controller->update(testing::snapshotWith(1, 3));
    probe().toggleItem(probe().snapshot()->activeTasks[0]);
    bursts.clear();
    auto done = testing::snapshotWith(0, 4);
    // The day counts as done when no open task is left and at least one is completed. The earlier
    // snapshot also had no open task, but its completed count was 0.
    done.counts.completed = 1;
    controller->update(done);
    ASSERT_EQ(bursts.size(), 1U);
    EXPECT_EQ(bursts[0].style, PBConfettiStyle::dayDone);
    // The summary was open: the shower covers it.
    ASSERT_TRUE(bursts[0].rect.has_value());
    // Once only.
    controller->update(testing::snapshotWith(1, 5));
    // No toggle lies between this and the first burst, so the same finished day arriving again
    // stays quiet.
    controller->update(done);
    EXPECT_EQ(bursts.size(), 1U);
}

TEST_F(ControllerTest, ClosuresDoNothingOnceTheControllerIsGone) {
    start();
    tabOut();
    // The pointer away: the tab's release deadline is armed.
    windows.move_pointer({300, 437.5});
    ASSERT_TRUE(probe().deadlinePending());
    // Drops the fixture's reference while its deadline is armed and its monitors and observer are
    // registered. The platform lives on, so whatever stayed behind could still be called.
    controller.reset();
    // Cleared after the reset, so that lines written by the teardown itself do not count.
    lines.clear();
    Sent::reset();
    bursts.clear();
    // The deadline's time, the pointer back at the edge, a screen change:
    // what the gone controller had armed or watched finds nothing to act on.
    queue.advance(2);
    windows.move_pointer({2, 437.5});
    screens.set_screens({testing::builtInDisplay()});
    queue.run_until_idle();
    // Compared with an empty list instead of asking empty(), so that a failure prints what was
    // sent.
    EXPECT_EQ(lines, std::vector<std::string>{});
    EXPECT_EQ(Sent::actions(), std::vector<std::string>{});
    EXPECT_EQ(Sent::anchors(), std::vector<std::string>{});
    EXPECT_TRUE(bursts.empty());
}

// The screen edges the overlay senses reach the window system: with a
// snapshot, the left edge of each screen the appearance allows, following
// the screens and the appearance; none once the overlay is cleared.
class EdgeRecorder final : public appkit::WindowSystem {
public:
    // Passes window creation, monitors, animations and menus on to the inner system, which must
    // outlive it. The calls about sensed edges and about following the pointer end here and are
    // only recorded.
    explicit EdgeRecorder(appkit::WindowSystem& inner) : m_inner(inner) {}
    // One entry for each call, so the size shows how often the controller spoke and the last entry
    // what holds now.
    std::vector<std::vector<Rect>> sent;

    appkit::WindowRef create_window(const appkit::WindowStyle& style) override {
        return m_inner.create_window(style);
    }
    appkit::WindowRef key_window() const override { return m_inner.key_window(); }
    // Only a direct question for the position sees the set point; the monitors stay with the inner
    // system and hear nothing of it.
    appkit::Point mouse_location() const override { return at ? *at : m_inner.mouse_location(); }
    MonitorId add_global_monitor(appkit::EventMask mask, GlobalHandler handler) override {
        return m_inner.add_global_monitor(mask, std::move(handler));
    }
    MonitorId add_local_monitor(appkit::EventMask mask, LocalHandler handler) override {
        return m_inner.add_local_monitor(mask, std::move(handler));
    }
    void run_animation_group(const appkit::AnimationGroup& group,
                             const std::function<void(appkit::Animator&)>& changes,
                             std::function<void()> completion) override {
        m_inner.run_animation_group(group, changes, std::move(completion));
    }
    void pop_up_context_menu(appkit::Menu menu, const appkit::Event& event, appkit::View& view,
                             std::function<void()> completion) override {
        m_inner.pop_up_context_menu(std::move(menu), event, view, std::move(completion));
    }
    void set_sensed_edges(std::vector<Rect> edges) override { sent.push_back(std::move(edges)); }
    void set_pointer_followed_while_shown(bool f) override { followed.push_back(f); }

    // Where the pointer is when set, unheard by the monitors (a window
    // system that follows it no more).
    std::optional<appkit::Point> at;
    // One entry for each call as well, so a repeated value would show up as an extra element.
    std::vector<bool> followed;

private:
    appkit::WindowSystem& m_inner;
};

// A controller on the headless screens and windows, its window system
// recorded.
struct RecordedController {
    // The order of the members matters: each is built from ones above it, and the controller comes
    // last because its initializer uses them all. It is also released first, before anything its
    // platform points to.
    ManualMainQueue queue;
    appkit::headless::HeadlessScreens screens{{testing::builtInDisplay()}};
    appkit::headless::HeadlessWindows headless{queue};
    EdgeRecorder windows{headless};
    ui::FixedAdvanceMeasurer measurer;
    std::shared_ptr<PlumeboardBlobController> controller = [this] {
        PBOverlayPlatform p;
        p.queue = &queue;
        p.screens = &screens;
        p.windows = &windows;
        p.defaults = std::make_shared<testing::MemoryDefaults>();
        p.measurer = &measurer;
        p.burst = [](PBConfettiStyle, appkit::Point, std::optional<appkit::Rect>, const appkit::SrgbColor&) {
        };
        return PlumeboardBlobController::create(std::move(p));
    }();
};

TEST(ControllerEdges, TheSensedEdgesFollowTheSnapshotTheScreensAndTheAppearance) {
    RecordedController r;
    auto& queue = r.queue;
    auto& screens = r.screens;
    auto& headless = r.headless;
    auto& windows = r.windows;
    auto& controller = r.controller;

    // No snapshot: nothing is sensed, and nothing is said while that holds.
    controller->bootstrap();
    // Sensing no edge is the state the window system starts in, so bootstrap without a snapshot
    // has no change to report.
    EXPECT_TRUE(windows.sent.empty());
    controller->update(testing::snapshotWith(2));
    ASSERT_EQ(windows.sent.size(), 1U);
    // One point wide and as high as the whole screen, 900, not just the 875 the tab is centred in.
    EXPECT_EQ(windows.sent.back(), (std::vector<Rect>{{0, 0, 1, 900}}));
    // Moving about changes nothing.
    headless.move_pointer({2, 437.5});
    queue.advance(0.3);
    EXPECT_EQ(windows.sent.size(), 1U);

    // Two screens: both left edges; external only: the external one's.
    screens.set_screens(
        {testing::builtInDisplay(), appkit::headless::external_display({1440, 0, 1920, 1080}, "Wide", 2)});
    // The change of screens is posted, so it needs the queue; the change of appearance below takes
    // effect within the call.
    queue.run_until_idle();
    EXPECT_EQ(windows.sent.back(), (std::vector<Rect>{{0, 0, 1, 900}, {1440, 0, 1, 1080}}));
    controller->setAppearance(*PBBlobAppearance::decode(R"({"screen":"external"})"));
    EXPECT_EQ(windows.sent.back(), (std::vector<Rect>{{1440, 0, 1, 1080}}));

    // Cleared: none.
    controller->clear();
    // An explicit empty list, because the window system would otherwise go on sensing the last
    // edges it was given.
    EXPECT_EQ(windows.sent.back(), std::vector<Rect>{});
}

// While a hand-off holds the tab out, moves away from it matter no more: the
// window system is told so, and told again once they matter. Where the
// pointer went meanwhile is read as the pin ends: a pointer on the tab keeps
// it out, one away lets it go after the release delay.
TEST(ControllerEdges, APinnedTabLeavesThePointerUnfollowedAndReadsItAsThePinEnds) {
    RecordedController r;
    auto& queue = r.queue;
    auto& headless = r.headless;
    auto& windows = r.windows;
    auto& controller = r.controller;
    PlumeboardBlobControllerProbe probe(*controller);
    controller->bootstrap();
    controller->update(testing::snapshotWith(2));
    headless.move_pointer({700, 450});
    // Being followed is the starting assumption, so nothing is said until a pin changes it.
    EXPECT_EQ(windows.followed, std::vector<bool>{});

    struct Case {
        const char* name;
        appkit::Point unheard;  // where the pointer went while pinned
        bool stays;
    };
    for (const Case& c : {Case{"on the tab", {10, 437.5}, true}, Case{"away", {700, 450}, false}}) {
        SCOPED_TRACE(c.name);
        // Each round begins followed again, as the previous one ended, so only this round's
        // changes are compared.
        windows.followed.clear();
        windows.at.reset();
        // Nothing in the loop taps the tab, so h1 is not acknowledged and pins it again in the
        // second round.
        controller->setAttention(PBHandoffAttention(3, "h1", std::nullopt, std::nullopt));
        queue.advance(0.3);
        ASSERT_EQ(probe.machine().phase(), PBBlobPhase::peeking);
        EXPECT_EQ(windows.followed, std::vector<bool>{false});
        // A move while pinned changes nothing and says nothing.
        probe.pointerMoved({800, 300});
        EXPECT_EQ(windows.followed, std::vector<bool>{false});

        // Set without any event, so the controller can learn of it only by asking for the position
        // when the pin ends. {10, 437.5} lies within the resting tab, x -6 to 24 and y 397.5 to
        // 477.5; {700, 450} is far from it.
        windows.at = c.unheard;
        controller->setAttention(PBHandoffAttention::none());
        EXPECT_EQ(windows.followed, (std::vector<bool>{false, true}));
        // The pointer is judged in the same call that ends the pin: the release is armed at once
        // when it is away and not at all when it is on the tab.
        EXPECT_EQ(probe.deadlinePending(), !c.stays);
        // Longer than the 0.45 s delay and the 0.22 s retract together, so an armed release has
        // finished.
        queue.advance(1);
        EXPECT_EQ(probe.machine().phase(), c.stays ? PBBlobPhase::peeking : PBBlobPhase::hidden);
        // Back to the start: the tab gone, the pointer away.
        windows.at.reset();
        // In the first case the tab is still out here, and this move is what lets it go; in the
        // second it is already hidden.
        probe.pointerMoved({700, 450});
        queue.advance(1);
        EXPECT_EQ(probe.machine().phase(), PBBlobPhase::hidden);
    }
}

}  // namespace
}  // namespace pb::macnative
