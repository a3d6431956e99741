/*
 * Checks the blob's panel and its hosting view against a headless window system, where presses,
 * moves and Escape are simulated with calls. The panel tests cover key and main status and where
 * Escape goes; the hosting tests send pointer events through a real panel and check whether they
 * reach the context menu callback or the tap and drag gestures. Window coordinates grow upward
 * from the bottom and view coordinates grow downward from the top, so vertical drags change sign
 * on the way.
 */
#include "macnative/overlay/blob_panel.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/main_queue.hpp"
#include "platform/appkit/headless/headless_windows.hpp"
#include "platform/ui/shape.hpp"
#include "platform/ui/text_measurer.hpp"

namespace pb::macnative {
namespace {

using appkit::MouseButton;

// The members depend on their order: windows is built with queue, so queue must be declared first
// and is destroyed last. Panels use windows and must be gone before the fixture is.
class BlobPanelTest : public ::testing::Test {
protected:
    ManualMainQueue queue;
    appkit::headless::HeadlessWindows windows{queue};
    ui::FixedAdvanceMeasurer measurer;

    // Returns a panel already ordered to the front, so a test can send events to it straight away.
    // The default frame has the size of the resting tab.
    std::unique_ptr<PlumeboardBlobPanel> panel(appkit::Rect frame = {0, 0, 30, 80}) {
        appkit::WindowStyle s;
        s.content_rect = frame;
        s.can_become_main = true;  // the panel overrides it
        auto p = std::make_unique<PlumeboardBlobPanel>(windows, s);
        p->window().order_front();
        return p;
    }
};

TEST_F(BlobPanelTest, BecomesKeyButNeverMain) {
    auto p = panel();
    EXPECT_TRUE(p->canBecomeKeyWindow());
    EXPECT_FALSE(p->canBecomeMainWindow());
    EXPECT_TRUE(p->window().style().can_become_key);
    EXPECT_FALSE(p->window().style().can_become_main);
}

// Uses two panels to separate the cases: the first has a callback and runs it, the second has none
// and must swallow the key silently. The count staying at 1 also shows that one panel's Escape
// does not reach the other's callback.
TEST_F(BlobPanelTest, EscapeCallsOnCancelOnceAndNeverBeeps) {
    auto expanded = panel();
    auto resting = panel();
    int cancels = 0;
    expanded->onCancel = [&] { ++cancels; };
    windows.escape(expanded->window().number());
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(expanded->window().is_key());
    // No callback: nothing happens, and Escape is not passed on to beep.
    windows.escape(resting->window().number());
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(windows.beeps(), 0U);
}

TEST_F(BlobPanelTest, EscapeAfterThePanelIsGoneBeepsAsAPlainWindow) {
    auto p = panel();
    // Read before the reset, since p is null afterwards and the Escape has to name the window by
    // its number.
    const int number = p->window().number();
    auto window = windows.window(number);
    p.reset();  // the cancel operation goes with the panel
    windows.escape(number);
    EXPECT_EQ(windows.beeps(), 1U);
}

// The conversion is y -> height - y with x unchanged, so 900 - 437.5 = 462.5, and the same step
// leads back. A point above the primary screen's top gets a negative y: 900 - 1000 = -100.
TEST(ViewGlobalTest, FlipsAboutThePrimaryScreensTop) {
    EXPECT_EQ(toViewGlobal({10, 437.5}, 900), (ui::Point{10, 462.5}));
    EXPECT_EQ(fromViewGlobal(ui::Point{10, 462.5}, 900), (appkit::Point{10, 437.5}));
    EXPECT_EQ(toViewGlobal({-6, 1000}, 900), (ui::Point{-6, -100}));
}

// A tab of 30 x 80 with a tap and a 6-point drag, hosted in a panel at
// (0, 100) on a 900-point primary screen.
class HostingTest : public BlobPanelTest {
protected:
    // The panel comes first because the view takes a reference to its window. The gesture
    // callbacks capture this, which is valid as the view is a member of the same fixture.
    HostingTest() {
        p = panel({0, 100, 30, 80});
        ui::DragGesture drag;
        drag.minimum_distance = 6;
        drag.on_changed = [this](const ui::DragValue& v) { drags.push_back(v.translation); };
        drag.on_ended = [this](const ui::DragValue&) { ++ends; };
        const ui::View root = ui::View(ui::Color::clear())
                                  .frame(30, 80)
                                  .content_shape(ui::Shape::rectangle())
                                  .on_tap_gesture([this] { ++taps; })
                                  .gesture(drag);
        // The last argument is the primary screen's height, which the view needs to turn screen
        // points into view points.
        view = std::make_shared<PBBlobHostingView>(root, ui::Size{30, 80}, measurer, p->windowRef(), 900);
        p->window().set_content_view(view);
    }

    // Declared in the derived class, so it is destroyed before the windows object in the base
    // class.
    std::unique_ptr<PlumeboardBlobPanel> p;
    std::shared_ptr<PBBlobHostingView> view;
    int taps = 0;
    int ends = 0;
    std::vector<ui::Size> drags;
    std::vector<appkit::Event> menus;
};

TEST_F(HostingTest, ContextClicksGoToTheCallbackAndNeverToTheGestures) {
    view->onContextMenu = [this](const appkit::Event& e) { menus.push_back(e); };
    struct Case {
        MouseButton button;
        std::uint64_t flags;
    };
    for (const Case c : {Case{MouseButton::right, 0}, Case{MouseButton::left, appkit::kModifierFlagControl},
                         Case{MouseButton::right, appkit::kModifierFlagControl}}) {
        windows.press({10, 140}, c.button, c.flags);
        // The move covers 40 points, far over the drag minimum of 6. If the press had reached the
        // gestures, drags would not stay empty.
        windows.move_pointer({10, 100});
        windows.release({10, 100});
    }
    // One event for each press: the moves and releases that follow a context click are not
    // reported. A click with Control arrives with its own type, left_mouse_down, so a callback
    // cannot rely on right_mouse_down alone.
    ASSERT_EQ(menus.size(), 3U);
    EXPECT_EQ(menus[0].type, appkit::EventType::right_mouse_down);
    EXPECT_EQ(menus[1].type, appkit::EventType::left_mouse_down);
    EXPECT_EQ(menus[1].location, (appkit::Point{10, 140}));
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(drags.empty());
    EXPECT_EQ(ends, 0);
}

// Without a callback a context click must not fall through to the gestures and count as a tap.
TEST_F(HostingTest, ContextClicksWithoutACallbackAreDropped) {
    windows.press({10, 140}, MouseButton::right);
    windows.release({10, 140});
    windows.press({10, 140}, MouseButton::left, appkit::kModifierFlagControl);
    windows.release({10, 140});
    EXPECT_EQ(taps, 0);
}

TEST_F(HostingTest, PlainClicksAndDragsReachTheGestures) {
    view->onContextMenu = [this](const appkit::Event& e) { menus.push_back(e); };
    windows.press({10, 140}, MouseButton::left);
    windows.release({10, 140});
    EXPECT_EQ(taps, 1);
    // Five points is not yet a drag; the release still counts as a tap.
    windows.press({10, 140}, MouseButton::left);
    // The path is 5 points, under the minimum of 6, so the drag does not begin and the tap is not
    // cancelled.
    windows.move_pointer({10, 135});
    windows.release({10, 135});
    EXPECT_EQ(taps, 2);
    EXPECT_TRUE(drags.empty());
    // Downward on screen is a positive height in the view layer.
    windows.press({10, 140}, MouseButton::left);
    // From y 140 to 130 is 10 points down the screen, which the flip turns into a translation of
    // (0, 10). Being over the minimum, it also keeps the release from counting as a third tap.
    windows.move_pointer({10, 130});
    windows.release({10, 130});
    EXPECT_EQ(taps, 2);
    ASSERT_EQ(drags.size(), 1U);
    EXPECT_EQ(drags[0], (ui::Size{0, 10}));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(menus.empty());
}

TEST_F(HostingTest, AClickOutsideTheTabsTapAreaDoesNotTap) {
    // The panel's top-left corner in view space is (0, 0); y = 179 is the
    // top row of the tab.
    windows.press({29, 179}, MouseButton::left);
    windows.release({29, 179});
    EXPECT_EQ(taps, 1);
    // A tap needs both ends inside: the press is on the tab, but x 31 is past its right side at
    // 30, so the count stays at 1.
    windows.press({29, 179}, MouseButton::left);
    windows.release({31, 179});  // released outside the panel
    EXPECT_EQ(taps, 1);
}

}  // namespace
}  // namespace pb::macnative
