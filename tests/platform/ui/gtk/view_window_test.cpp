// The view window in a private X server, seen through screenshots: it shows
// the painted draw list and, where nothing is painted, what lies below; a
// desktop-level window stays under a window mapped before it; pointer
// events arrive in window points, and a click-through window lets them pass.

#include "platform/ui/gtk/view_window.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/gtk/screen_capture.hpp"
#include "support/temp_dir.hpp"
#include "support/x11.hpp"

namespace pb::ui::gtk {
namespace {

using pb::testing::pump_until;
using pb::testing::Screenshot;

// Opens real windows on an X display and checks them from outside, through screenshots and through
// clicks sent by xdotool. Each test creates its windows with window(), which shows them at once,
// and runs wait_painted on each before it takes a shot or clicks. The order of creation matters,
// because the stacking and see-through checks depend on which window was mapped first. The paint
// and pointer callbacks write into locals of the test, so those are declared before the windows
// that use them and outlive them.
constexpr std::uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

Path rect_path(Rect r) {
    Path p;
    p.move_to({r.x, r.y})
        .line_to({r.max_x(), r.y})
        .line_to({r.max_x(), r.max_y()})
        .line_to({r.x, r.max_y()})
        .close();
    return p;
}

ViewWindowOptions options(WindowLevel level, ClickThrough click_through, std::optional<Rgba> background) {
    ViewWindowOptions o;
    o.level = level;
    o.click_through = click_through;
    o.background = background;
    return o;
}
ViewWindowOptions plain(Rgba background) {
    return options(WindowLevel::normal, ClickThrough::no, background);
}

// A window painted in one colour, or only its left half in `half`.
std::unique_ptr<ViewWindow> window(Rect frame, ViewWindowOptions options, std::optional<Rgba> half = {},
                                   std::vector<Size>* asked = nullptr) {
    // The callback keeps a copy of `half` but only the pointer `asked`, so the vector must live as
    // long as the window.
    auto w = std::make_unique<ViewWindow>(frame.size(), std::move(options), [half, asked](Size size) {
        if (asked) asked->push_back(size);
        DrawList list;
        // The rectangle starts at 0,0 because drawing is in window coordinates, not screen ones.
        // Without `half` the list stays empty and only the background from the options can show.
        if (half) list.push_back(FillCommand{rect_path({0, 0, size.width / 2, size.height}), *half});
        return list;
    });
    // Placed before it is shown, so the window is asked for at its final position from the start.
    w->move_to({frame.x, frame.y});
    w->show();
    return w;
}

void wait_painted(const ViewWindow& w) {
    // Both conditions are needed: a paint count above zero and a nonzero X11 id. A failed ASSERT
    // leaves only this helper, so the calling test still goes on.
    ASSERT_TRUE(pump_until("the window painted", [&] { return w.paint_count() > 0 && w.x11_id(); }));
}

class ViewWindowTest : public ::testing::Test {
protected:
    // GTK has to be initialised before the first window is created; once for the whole suite is
    // enough.
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)); }
    std::string shot_path(const char* name) const {
        return (m_shots.path() / (std::string(name) + ".png")).string();
    }

private:
    pb::testing::TempDir m_shots;
};

TEST_F(ViewWindowTest, ShowsThePaintedPixelsAndWhatLiesBelowTheRest) {
    // White from (40, 40) to (340, 240), so it surrounds the top window, which spans (60, 60) to
    // (180, 140), on every side.
    auto below = window({40, 40, 300, 200}, plain(Rgba{1, 1, 1, 1}));
    wait_painted(*below);
    std::vector<Size> asked;
    auto top = window({60, 60, 120, 80}, ViewWindowOptions{}, Rgba{1, 0, 0, 1}, &asked);
    wait_painted(*top);
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.back(), (Size{120, 80}));
    // At scale 1 a window point is one screenshot pixel, which the pixel rectangles below rely on.
    EXPECT_EQ(top->scale_factor(), 1);

    // Half of the width 120 is 60, so red is expected for x from 60 to 120 and the white of the
    // lower window from 120 to 180.
    auto shot = Screenshot::take(shot_path("view_window_painted"));
    ASSERT_TRUE(shot.ok());
    // The painted half, to its last pixel.
    EXPECT_EQ(shot.pixels_unlike(60, 60, 60, 80, kRed), 0);
    // The unpainted half shows the window below, whether cut by a shape or
    // composited.
    EXPECT_EQ(shot.pixels_unlike(120, 60, 60, 80, kWhite), 0);
}

TEST_F(ViewWindowTest, DesktopLevelStaysBelowAWindowMappedBefore) {
    // The normal window spans 40 to 240 on both axes and the desktop one 140 to 340, so they share
    // the square from 140 to 240. The overlay shares x 180 to 240, y 40 to 100 with the normal
    // window.
    auto normal = window({40, 40, 200, 200}, plain(Rgba{1, 1, 1, 1}));
    wait_painted(*normal);
    auto desktop =
        window({140, 140, 200, 200}, options(WindowLevel::desktop, ClickThrough::no, Rgba{1, 0, 0, 1}));
    wait_painted(*desktop);
    auto overlay =
        window({180, 40, 100, 60}, options(WindowLevel::overlay, ClickThrough::no, Rgba{0, 0, 1, 1}));
    wait_painted(*overlay);

    auto shot = Screenshot::take(shot_path("view_window_levels"));
    ASSERT_TRUE(shot.ok());
    // The sample from 150 to 230 lies inside the shared square, so its colour tells which window
    // is on top.
    EXPECT_EQ(shot.pixels_unlike(150, 150, 80, 80, kWhite), 0) << "the desktop window covers the normal one";
    // From 250 to 330 only the desktop window is present. Without this check, a desktop window
    // that never appeared would pass the one above.
    EXPECT_EQ(shot.pixels_unlike(250, 250, 80, 80, kRed), 0) << "the desktop window is not shown";
    EXPECT_EQ(shot.pixels_unlike(180, 40, 60, 60, kBlue), 0) << "the overlay is not above the normal window";
}

struct Recorded {
    std::vector<PointerEvent> events;
    // The handler holds `this`, so the Recorded must stay in place and outlive the window it is
    // set on.
    ViewWindow::PointerHandler handler() {
        return [this](const PointerEvent& e) {
            // Moving the pointer to the click position causes motion and enter events as well.
            // Dropping them lets a test expect the press at index 0; leave events are still kept.
            if (e.kind != PointerEvent::Kind::motion && e.kind != PointerEvent::Kind::enter)
                events.push_back(e);
        };
    }
    bool pressed_and_released() const {
        int n = 0;
        for (const auto& e : events)
            if (e.kind == PointerEvent::Kind::press || e.kind == PointerEvent::Kind::release) ++n;
        // Counts presses and releases together and ignores their order, which the tests check
        // themselves where it matters.
        return n >= 2;
    }
};

// Takes screen coordinates. With --sync, xdotool waits for the pointer to have moved before it
// clicks, so the click lands at x, y.
void click(int x, int y) {
    const auto run = testing::run_child(
        {"xdotool", {"mousemove", "--sync", std::to_string(x), std::to_string(y), "click", "1"}});
    ASSERT_TRUE(run.exit.ok()) << run.exit.describe() << " " << run.err;
}

TEST_F(ViewWindowTest, PointerEventsArriveInWindowPointsAndPassThroughAClickThroughWindow) {
    Recorded under, over;
    auto target = window({400, 100, 100, 100}, plain(Rgba{0, 1, 0, 1}));
    target->set_pointer_handler(under.handler());
    wait_painted(*target);

    click(430, 150);
    ASSERT_TRUE(pump_until("the press and release", [&] { return under.pressed_and_released(); }));
    ASSERT_GE(under.events.size(), 2u);
    EXPECT_EQ(under.events[0].kind, PointerEvent::Kind::press);
    // The window's origin is (400, 100), so the screen point (430, 150) becomes (30, 50).
    EXPECT_EQ(under.events[0].position, (Point{30, 50}));
    EXPECT_EQ(under.events[0].screen, (Point{430, 150}));
    EXPECT_EQ(under.events[0].button, 1);
    EXPECT_EQ(under.events[1].kind, PointerEvent::Kind::release);

    // A click-through window over it: the next click still reaches the one below.
    auto glass =
        window({400, 100, 100, 100}, options(WindowLevel::normal, ClickThrough::yes, Rgba{1, 1, 0, 0.5}));
    glass->set_pointer_handler(over.handler());
    wait_painted(*glass);
    // Without clearing, the press and release of the first click would satisfy the wait below at
    // once.
    under.events.clear();
    click(470, 120);
    ASSERT_TRUE(pump_until("the click below the glass", [&] { return under.pressed_and_released(); }));
    EXPECT_EQ(under.events[0].position, (Point{70, 20}));
    // Leave events are tolerated, but a press or release here would mean that the glass took the
    // click.
    for (const auto& e : over.events) EXPECT_EQ(e.kind, PointerEvent::Kind::leave);

    // Taking click-through away makes the glass catch the next click.
    glass->set_click_through(ClickThrough::no);
    // The change has no visible result to poll for, so pending work gets time to finish before the
    // click.
    pb::testing::settle();
    click(410, 110);
    // `over` needs no clearing: the loop above accepts only leave events, and those are not
    // counted.
    ASSERT_TRUE(pump_until("the click on the glass", [&] { return over.pressed_and_released(); }));
}

}  // namespace
}  // namespace pb::ui::gtk
