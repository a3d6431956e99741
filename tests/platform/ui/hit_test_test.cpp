// Hit areas, links and pointer routing.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/hit_test.hpp"
#include "platform/ui/hosting_view.hpp"
#include "platform/ui/view.hpp"

namespace pb::ui {
namespace {

// Lays out small views and checks which button or link a point reaches, then sends mouse events to
// a hosting view and checks the taps and drags that come out. The HitTest cases pass a view
// through lay() and query the result with tap_target_at or url_at, which run no action themselves.
// The HostingView cases share gesture_view and send press, drag and release in that order. Actions
// write into locals captured by reference, so these must outlive the view. Text of size 10 is 5
// wide per character, which lets the points be worked out by hand.
View T(std::string s) {
    return Text(std::move(s)).font(Font::system(10));
}

// A 100×10 row: "abcd" (20 wide) at the leading edge, then a spacer.
View row_label() {
    // The text ends at x = 20 and the spacer draws nothing, so the points from 20 to 100 belong to
    // the row without being painted.
    return HStack({.spacing = 0}, {T("abcd"), Spacer(0)}).frame(100, 10);
}

// The measurer lives only for this call, while callers go on using the result after it.
LayoutResult lay(const View& v, Size size) {
    FixedAdvanceMeasurer m;
    return layout(v, size, Environment{}, m);
}

TEST(HitTest, PlainButtonCatchesOnlyWhatItDraws) {
    std::string hit;
    const View plain = Button([&] { hit = "plain"; }, row_label());
    // The content shape makes the whole 100×10 row catch clicks: (60, 5) now hits although nothing
    // is drawn there, while (60, 15) is below the row and still misses.
    const View shaped = Button([&] { hit = "shaped"; }, row_label().content_shape(Rectangle()));
    struct Case {
        const View* view;
        Point at;
        const char* expected;
    } cases[] = {
        {&plain, {5, 5}, "plain"},   {&plain, {60, 5}, ""},   {&shaped, {60, 5}, "shaped"},
        {&shaped, {5, 5}, "shaped"}, {&shaped, {60, 15}, ""},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a miss reads as the empty string and not as the previous
        // case's hit.
        hit.clear();
        const LayoutResult r = lay(*c.view, {100, 10});
        // A point that reaches no button gives a null target, which is what the cases expecting ""
        // rely on.
        if (const HitRegion* target = tap_target_at(r, c.at)) target->action();
        EXPECT_EQ(hit, c.expected) << c.at.x << "," << c.at.y;
    }
}

TEST(HitTest, InnermostButtonWins) {
    std::vector<std::string> calls;
    const View mark = Button([&] { calls.push_back("toggle"); },
                             Circle().fill(Color::black()).frame(10, 10).content_shape(Rectangle()));
    // The mark takes x from 0 to 10 and the title 10 to 35; the rest up to 100 is blank and caught
    // only through the outer content shape.
    const View v = Button(
        [&] { calls.push_back("open"); },
        HStack({.spacing = 0}, {mark, T("title"), Spacer(0)}).frame(100, 10).content_shape(Rectangle()));
    const LayoutResult r = lay(v, {100, 10});
    // (5, 5) lies in both buttons and must run only the inner action. (30, 5) on the title and
    // (90, 5) in the blank part reach the outer one.
    for (Point p : {Point{5, 5}, Point{30, 5}, Point{90, 5}}) tap_target_at(r, p)->action();
    EXPECT_EQ(calls, (std::vector<std::string>{"toggle", "open", "open"}));
}

TEST(HitTest, LinksWinOverTheWidgetUrl) {
    // The link fills y from 0 to 20 and the plain text 20 to 40, both 100 wide. Only the second
    // row falls back to the widget URL, and x = 150 is outside the widget, so it has no URL at
    // all.
    const View v = VStack({.spacing = 0}, {Link("plumeboard://note?id=a", T("note").frame(100, 20)),
                                           T("rest").frame(100, 20)})
                       .widget_url("plumeboard://calendar?view=timegrid");
    const LayoutResult r = lay(v, {100, 40});
    EXPECT_EQ(url_at(r, {50, 10}), "plumeboard://note?id=a");
    EXPECT_EQ(url_at(r, {50, 30}), "plumeboard://calendar?view=timegrid");
    EXPECT_EQ(url_at(r, {150, 30}), std::nullopt);
}

TEST(HitTest, ClipLimitsHitAreas) {
    bool hit = false;
    // Two rows of 20 put the button at y 20 to 40 in the content, while the scroll view shows only
    // 0 to 20.
    const View v =
        ScrollView(VStack({.spacing = 0}, {T("a").frame(100, 20),
                                           Button([&] { hit = true; }, View(Color::black()).frame(100, 20))}))
            .frame(100, 20);
    const LayoutResult r = lay(v, {100, 20});
    // The button lies below the visible 20 points.
    EXPECT_EQ(tap_target_at(r, {50, 30}), nullptr);
    // Neither the layout nor the lookup may run the button's action.
    EXPECT_FALSE(hit);
}

// Collects what the gestures report: `changes` gets the translation of each on_changed call,
// `ends` that of each on_ended call.
struct Recorder {
    int taps = 0;
    std::vector<Size> changes;
    std::vector<Size> ends;
};

// The callbacks keep a reference to `rec`, so it must outlive the view and any host built from it.
View gesture_view(Recorder& rec) {
    return RoundedRectangle(10)
        .fill(Color::black())
        .frame(30, 80)
        .on_tap_gesture([&rec] { ++rec.taps; })
        .gesture({.minimum_distance = 6,
                  .on_changed = [&rec](const DragValue& v) { rec.changes.push_back(v.translation); },
                  .on_ended = [&rec](const DragValue& v) { rec.ends.push_back(v.translation); }});
}

TEST(HostingView, ClickTapsAndDragNeedsItsMinimumDistance) {
    FixedAdvanceMeasurer m;
    Recorder rec;
    HostingView host(gesture_view(rec), {30, 80}, Environment{}, m);

    host.mouse_down({.location = {15, 40}});
    host.mouse_dragged({.location = {18, 43}});  // 4.2 points: not yet a drag
    host.mouse_up({.location = {18, 43}});
    // The movement stayed under the minimum distance of 6, so the release still counts as a tap.
    EXPECT_EQ(rec.taps, 1);
    EXPECT_TRUE(rec.changes.empty());

    // Global locations decide the translation, y pointing down.
    host.mouse_down({.location = {15, 40}, .global_location = Point{515, 340}});
    // The translation is (0, 7), and 7 is past the minimum of 6, so the drag starts here and
    // reports at once.
    host.mouse_dragged({.location = {15, 47}, .global_location = Point{515, 347}});
    host.mouse_dragged({.location = {5, 60}, .global_location = Point{505, 360}});
    // Once started, a drag follows back to within its minimum distance.
    host.mouse_dragged({.location = {17, 42}, .global_location = Point{517, 342}});
    // The two locations disagree on purpose: the local one would give a height of 20, the global
    // one gives 362 - 340 = 22, the value expected in `ends`.
    host.mouse_up({.location = {5, 60}, .global_location = Point{505, 362}});
    // Still 1 from the first click: a release that ends a drag is not a tap as well.
    EXPECT_EQ(rec.taps, 1);
    EXPECT_EQ(rec.changes, (std::vector<Size>{{0, 7}, {-10, 20}, {2, 2}}));
    EXPECT_EQ(rec.ends, (std::vector<Size>{{-10, 22}}));
}

// A hosting view that sends right clicks and Control-clicks to a context-menu
// hook and keeps them from the gestures.
class ContextMenuHost : public HostingView {
public:
    using HostingView::HostingView;
    int menus = 0;
    // Does not call the base class, so the hosting view never sees the right click.
    void right_mouse_down(const MouseEvent&) override { ++menus; }
    void mouse_down(const MouseEvent& e) override {
        // Tests only the Control bit, so the click is caught whatever other modifiers are held.
        if (e.modifier_flags & modifier_flag_control) {
            ++menus;
            // Remembered for the release, because the base class got no press to match it with.
            m_swallowed = true;
            return;
        }
        // Reset on each ordinary press; otherwise one Control-click would keep swallowing later
        // releases.
        m_swallowed = false;
        HostingView::mouse_down(e);
    }
    void mouse_up(const MouseEvent& e) override {
        // Goes by the remembered press and not by the event's own flags, since Control may be let
        // go before the button.
        if (!m_swallowed) HostingView::mouse_up(e);
    }

private:
    bool m_swallowed = false;
};

TEST(HostingView, RightAndControlClicksCanBeRoutedAwayFromGestures) {
    FixedAdvanceMeasurer m;
    Recorder rec;
    ContextMenuHost host(gesture_view(rec), {30, 80}, Environment{}, m);
    host.right_mouse_down({.location = {15, 40}});
    host.mouse_down({.location = {15, 40}, .modifier_flags = modifier_flag_control});
    // Sent without the Control flag, yet it must not count as a tap.
    host.mouse_up({.location = {15, 40}});
    // One from the right click and one from the Control-click.
    EXPECT_EQ(host.menus, 2);
    EXPECT_EQ(rec.taps, 0);
    // An ordinary click afterwards must tap again, which shows that the swallowed state does not
    // stick.
    host.mouse_down({.location = {15, 40}});
    host.mouse_up({.location = {15, 40}});
    EXPECT_EQ(rec.taps, 1);
}

TEST(HostingView, PlainHostDropsRightClicks) {
    FixedAdvanceMeasurer m;
    Recorder rec;
    HostingView host(gesture_view(rec), {30, 80}, Environment{}, m);
    host.right_mouse_down({.location = {15, 40}});
    EXPECT_EQ(rec.taps, 0);
    // A release away from the target is no click.
    host.mouse_down({.location = {15, 40}});
    // The view is 80 high, so y = 200 is well outside it. No drag event comes in between, so only
    // the place of the release decides.
    host.mouse_up({.location = {15, 200}});
    EXPECT_EQ(rec.taps, 0);
}

}  // namespace
}  // namespace pb::ui
