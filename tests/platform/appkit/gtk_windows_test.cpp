// The GTK window system alone, in the private X server: plain painted views
// in its windows, the pointer and keys of the X server moved and pressed as a
// mouse and keyboard do, and what a client of the window system is told.

#include "platform/appkit/gtk/gtk_windows.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gtk_backend.hpp"
#include "support/gtk_menu_items.hpp"

namespace pb::appkit::gtk {
namespace {

using namespace testing;

// Screen-sized enough to leave room around it; the pointer starts outside.
constexpr Rect kFrame{200, 300, 400, 200};
constexpr Point kOutside{100, 700};

class GtkWindowsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(GtkBackend::init()); }

    void SetUp() override { m_backend = std::make_unique<GtkBackend>(); }
    void TearDown() override { x11::release_buttons(); }
    // One window system at a time: a second one's raw-event selection is
    // the first's, which the first takes back when it goes.
    void start(GtkWindowsOptions options) {
        m_backend.reset();
        m_backend = std::make_unique<GtkBackend>(options);
    }

    GtkBackend& backend() { return *m_backend; }
    GtkWindows& windows() { return m_backend->windows(); }
    Client& client() { return m_backend->client; }

private:
    std::unique_ptr<GtkBackend> m_backend;
};

TEST_F(GtkWindowsTest, APressItsDragsAndItsReleaseGoToTheMonitorsThenToThePressingView) {
    auto w = backend().show(panel("panel", kFrame));
    client().watch();
    EXPECT_TRUE(backend().play({
        backend().until_shown(w),
        backend().park(kOutside),
        backend().move({250, 400}, "local 1 mouse_moved"),
        backend().button(1, true, "view 1 mouse_down"),
        backend().move({280, 420}, "view 1 mouse_dragged"),
        // Out of the window, still the pressing view's.
        backend().move({700, 450}, "view 1 mouse_dragged"),
        backend().button(1, false, "view 1 mouse_up"),
        // A move after the release is a move again, and anywhere else the
        // global monitors'.
        backend().move({750, 600}, "global mouse_moved"),
    }));
    EXPECT_EQ(client().told, (std::vector<std::string>{
                                 "local 1 mouse_moved 250,400 button left clicks 0 flags 0 key 0",
                                 "local 1 left_mouse_down 250,400 button left clicks 1 flags 0 key 1",
                                 "view 1 mouse_down 250,400",
                                 "local 1 left_mouse_dragged 280,420 button left clicks 1 flags 0 key 1",
                                 "view 1 mouse_dragged 280,420",
                                 "local 1 left_mouse_dragged 700,450 button left clicks 1 flags 0 key 1",
                                 "view 1 mouse_dragged 700,450",
                                 "local 1 left_mouse_up 700,450 button left clicks 1 flags 0 key 1",
                                 "view 1 mouse_up 700,450",
                                 "global mouse_moved 750,600 button left clicks 0 flags 0 key 1",
                             }));
}

// A local monitor that swallows the press keeps it from the view; the
// release still reaches the view, as on the platform.
TEST_F(GtkWindowsTest, ALocalMonitorMaySwallowThePress) {
    auto w = backend().show(panel("panel", kFrame));
    client().watch();
    client().swallow = [](const Event& e) { return is_mouse_down(e.type); };
    EXPECT_TRUE(backend().play({
        backend().until_shown(w),
        backend().park(kOutside),
        backend().move({250, 400}, "local 1 mouse_moved"),
        backend().button(1, true, "local 1 left_mouse_down"),
        backend().button(1, false, "view 1 mouse_up"),
    }));
    EXPECT_FALSE(client().heard("view 1 mouse_down"));
}

// The raw events: moves and presses anywhere but over our windows, and the
// drags and release of a press made elsewhere also over them.
TEST_F(GtkWindowsTest, GlobalMonitorsHearThePointerEverywhereElse) {
    auto w = backend().show(panel("panel", kFrame));
    client().watch();
    EXPECT_TRUE(windows().watching_pointer());
    EXPECT_TRUE(backend().play({
        backend().until_shown(w),
        backend().park(kOutside),
        backend().move({150, 650}, "global mouse_moved"),
        backend().move({250, 400}, "local 1 mouse_moved"),
        backend().move({150, 650}, "global mouse_moved"),
        backend().button(3, true, "global right_mouse_down"),
        backend().move({250, 400}, "global right_mouse_dragged"),
        backend().button(3, false, "global right_mouse_up"),
        backend().move({260, 410}, "local 1 mouse_moved"),
    }));
    EXPECT_EQ(client().told, (std::vector<std::string>{
                                 "global mouse_moved 150,650 button left clicks 0 flags 0 key 0",
                                 "local 1 mouse_moved 250,400 button left clicks 0 flags 0 key 0",
                                 "global mouse_moved 150,650 button left clicks 0 flags 0 key 0",
                                 "global right_mouse_down 150,650 button right clicks 1 flags 0 key 0",
                                 "global right_mouse_dragged 250,400 button right clicks 1 flags 0 key 0",
                                 "global right_mouse_up 250,400 button right clicks 1 flags 0 key 0",
                                 "local 1 mouse_moved 260,410 button left clicks 0 flags 0 key 0",
                             }));
}

// Without the raw events only our windows' own events come. The move over
// the window comes after the one outside, so the first had its turn.
TEST_F(GtkWindowsTest, WithoutRawEventsTheGlobalMonitorsHearNothing) {
    GtkWindowsOptions o;
    o.raw_pointer = false;
    start(o);
    EXPECT_FALSE(windows().watching_pointer());
    auto w = backend().show(panel("panel", kFrame));
    client().watch();
    EXPECT_TRUE(backend().play({
        backend().until_shown(w),
        backend().park(kOutside),
        GtkBackend::act([] { x11::move_to(150, kScreenHeight - 650); }),
        backend().move({250, 400}, "local 1 mouse_moved"),
    }));
    EXPECT_EQ(client().told,
              (std::vector<std::string>{"local 1 mouse_moved 250,400 button left clicks 0 flags 0 key 0"}));
}

// A left press gives a window that may become key the keyboard; a right
// press does not, nor any press in a window that may not. While one of ours
// is key, the keyboard follows to a window brought front. Outside the window
// manager's care the windows take it by a grab, never the X focus.
TEST_F(GtkWindowsTest, ALeftPressMakesAWindowKeyAndTheKeyboardFollowsToOneBroughtFront) {
    auto a = backend().show(panel("a", kFrame));
    auto b = backend().show(panel("b", {700, 300, 200, 200}));
    WindowStyle no_key = panel("c", {1000, 300, 200, 200});
    no_key.can_become_key = false;
    auto c = backend().show(no_key);
    client().watch();
    WindowRef d;
    const std::uint64_t focus = x11::focus();
    EXPECT_TRUE(backend().play({
        backend().until_shown(a),
        backend().until_shown(b),
        backend().until_shown(c),
        GtkBackend::act([&] {
            for (const auto& w : {a, b, c})
                EXPECT_TRUE(x11::info(GtkBackend::on_server(w).id).override_redirect);
        }),
        backend().park(kOutside),
        backend().move({800, 400}, "local 2 mouse_moved"),
        backend().button(3, true, "view 2 right_mouse_down"),
        backend().button(3, false, "view 2 right_mouse_up"),
        GtkBackend::act([&] {
            EXPECT_EQ(windows().key_window(), nullptr);
            EXPECT_FALSE(x11::keyboard_grabbed());
        }),
        backend().move({1100, 400}, "local 3 mouse_moved"),
        backend().button(1, true, "view 3 mouse_down"),
        backend().button(1, false, "view 3 mouse_up"),
        GtkBackend::act([&] {
            EXPECT_EQ(windows().key_window(), nullptr);
            EXPECT_FALSE(x11::keyboard_grabbed());
        }),
        backend().move({250, 400}, "local 1 mouse_moved"),
        backend().button(1, true, "view 1 mouse_down"),
        backend().button(1, false, "view 1 mouse_up"),
        backend().move({250, 600}, "global mouse_moved"),
        GtkBackend::act([&] {
            EXPECT_EQ(windows().key_window(), a);
            EXPECT_TRUE(a->is_key());
            EXPECT_TRUE(x11::keyboard_grabbed());
            EXPECT_EQ(x11::focus(), focus);
            d = backend().show(panel("d", {200, 600, 200, 100}));
            d->set_cancel_operation(client().cancel(4));
        }),
        [&](Next next) { backend().until_shown(d)(next); },
        GtkBackend::act([&] {
            EXPECT_EQ(windows().key_window(), d);
            EXPECT_FALSE(a->is_key());
            x11::escape_key();
        }),
        backend().until("Escape in the window brought front",
                        [&] { return client().heard("cancel 4 key 4"); }),
        GtkBackend::act([&] {
            d->order_out();
            EXPECT_EQ(windows().key_window(), nullptr);
            GtkBackend::settle();
            EXPECT_FALSE(x11::keyboard_grabbed());
            EXPECT_EQ(x11::focus(), focus);
        }),
    }));
}

// The key window holds the keyboard by a grab while the user's window keeps
// the focus: Escape reaches ours only while it is key, and every key goes
// back to the user's window the moment ours stops being key (ordered out)
// or a press in another client's window ends the grab.
TEST_F(GtkWindowsTest, TheKeyWindowHoldsTheKeyboardOnlyWhileKeyAndTheFocusStaysWithTheUsersWindow) {
    x11::ForeignWindow user(700, 250, 300, 300);
    user.focus();
    auto a = backend().show(panel("a", kFrame));
    a->set_cancel_operation(client().cancel(1));
    client().watch();
    const auto cancels = [&] {
        return std::count_if(client().told.begin(), client().told.end(),
                             [](const std::string& l) { return l.rfind("cancel", 0) == 0; });
    };
    EXPECT_TRUE(backend().play({
        backend().until_shown(a),
        backend().park({250, 400}),
        // Not key: the key over ours is the user's window's.
        GtkBackend::act([] { x11::escape_key(); }),
        backend().until("the key in the user's window", [&] { return user.key_presses() == 1; }),
        backend().button(1, true, "view 1 mouse_down"),
        backend().button(1, false, "view 1 mouse_up"),
        GtkBackend::act([&] {
            EXPECT_EQ(x11::focus(), user.id());
            x11::escape_key();
        }),
        backend().until("the cancel operation", [&] { return client().heard("cancel 1 key 1"); }),
        GtkBackend::act([&] {
            EXPECT_EQ(user.key_presses(), 1);
            EXPECT_EQ(cancels(), 1);
            a->order_out();
            x11::letter_key();
        }),
        backend().until("the key back in the user's window", [&] { return user.key_presses() == 2; }),
        GtkBackend::act([&] {
            EXPECT_EQ(x11::focus(), user.id());
            a->order_front();
        }),
        backend().until_shown(a),
        backend().park({250, 400}),
        backend().button(1, true, "view 1 mouse_down"),
        backend().button(1, false, "view 1 mouse_up"),
        GtkBackend::act([&] { EXPECT_TRUE(x11::keyboard_grabbed()); }),
        // A press in the user's window: the keyboard is its again.
        backend().move({800, 400}, "global mouse_moved"),
        backend().button(1, true, "global left_mouse_down"),
        backend().button(1, false, "global left_mouse_up"),
        GtkBackend::act([&] {
            EXPECT_FALSE(x11::keyboard_grabbed());
            x11::escape_key();
        }),
        backend().until("Escape in the user's window", [&] { return user.key_presses() == 3; }),
    }));
    // None since the pointer was parked again.
    EXPECT_EQ(cancels(), 0);
}

// Escape in the key window runs its cancel operation; in one without, the
// platform's default rings the bell.
TEST_F(GtkWindowsTest, EscapeRunsTheKeyWindowsCancelOperationOrRingsTheBell) {
    auto a = backend().show(panel("a", kFrame));
    auto b = backend().show(panel("b", {700, 300, 200, 200}));
    a->set_cancel_operation(client().cancel(1));
    client().watch();
    x11::BellWatch bells;
    EXPECT_TRUE(backend().play({
        backend().until_shown(a),
        backend().until_shown(b),
        backend().park(kOutside),
        backend().move({250, 400}, "local 1 mouse_moved"),
        backend().button(1, true, "view 1 mouse_down"),
        backend().button(1, false, "view 1 mouse_up"),
        GtkBackend::act([] { x11::escape_key(); }),
        backend().until("the cancel operation", [&] { return client().heard("cancel 1 key 1"); }),
        backend().move({800, 400}, "local 2 mouse_moved"),
        backend().button(1, true, "view 2 mouse_down"),
        backend().button(1, false, "view 2 mouse_up"),
        GtkBackend::act([] { x11::escape_key(); }),
        backend().until("the bell", [&] { return bells.bells() == 1; }),
    }));
    EXPECT_EQ(std::count_if(client().told.begin(), client().told.end(),
                            [](const std::string& l) { return l.rfind("cancel", 0) == 0; }),
              1);
    EXPECT_EQ(bells.bells(), 1);
}

GtkWidget* menu_item(const std::string& label) {
    for (const auto& [text, widget] : pb::testing::open_menu_items())
        if (text == label) return widget;
    return nullptr;
}

// Moves the pointer onto the open menu's item and waits until it is
// highlighted under it.
Step onto_menu_item(GtkBackend& backend, std::string label) {
    const Step highlighted = backend.until("the pointer over " + label, [label] {
        GtkWidget* w = menu_item(label);
        return w && (gtk_widget_get_state_flags(w) & GTK_STATE_FLAG_PRELIGHT) != 0;
    });
    return [label, highlighted](Next next) {
        GtkWidget* item = menu_item(label);
        if (item == nullptr) {
            ADD_FAILURE() << "no menu item " << label;
            return next();
        }
        GtkAllocation a;
        gtk_widget_get_allocation(item, &a);
        int ox = 0, oy = 0;
        gdk_window_get_origin(gtk_widget_get_window(item), &ox, &oy);
        x11::move_to(ox + a.x + a.width / 2, oy + a.y + a.height / 2);
        highlighted(std::move(next));
    };
}

// A right press opens the menu over the view (the press's release reaches
// no view); the menu runs the chosen item's action, then the completion,
// once; a menu dismissed with Escape completes once with no action.
TEST_F(GtkWindowsTest, TheContextMenuRunsTheChosenItemThenCompletesOnce) {
    auto w = backend().show(panel("panel", kFrame));
    client().watch();
    auto& told = client().told;
    Menu menu;
    menu.autoenables_items = false;
    MenuItem title;
    title.title = "제목";
    title.enabled = false;
    MenuItem choose;
    choose.title = "고르기";
    choose.represented_object = "left-middle";
    choose.action = [&told](const MenuItem& item) { told.push_back("chose " + *item.represented_object); };
    menu.items = {title, MenuItem::separator_item(), choose};
    auto* view = dynamic_cast<RecordingView*>(w->content_view().get());
    ASSERT_NE(view, nullptr);
    view->on_press = [this, menu, &told, view](const Event& e) {
        if (e.button != MouseButton::right) return;
        windows().pop_up_context_menu(menu, e, *view, [&told] { told.push_back("menu closed"); });
    };
    const auto laid_out = [] {
        GtkWidget* item = menu_item("고르기");
        return item && gtk_widget_get_mapped(item) && gtk_widget_get_allocated_height(item) > 1;
    };
    EXPECT_TRUE(backend().play({
        backend().until_shown(w),
        backend().park(kOutside),
        backend().move({250, 400}, "local 1 mouse_moved"),
        // A right click: the release comes before GTK's menu takes the
        // pointer (a release over no item half a second after the press
        // would close it).
        backend().right_click("view 1 right_mouse_down"),
        backend().until("the menu", laid_out),
        GtkBackend::act([&] {
            EXPECT_TRUE(windows().menu_open());
            std::vector<std::string> labels;
            for (const auto& [label, widget] : pb::testing::open_menu_items()) labels.push_back(label);
            EXPECT_EQ(labels, (std::vector<std::string>{"제목", "-", "고르기"}));
            EXPECT_FALSE(gtk_widget_is_sensitive(menu_item("제목")));
            EXPECT_TRUE(gtk_widget_is_sensitive(menu_item("고르기")));
        }),
        onto_menu_item(backend(), "고르기"),
        GtkBackend::act([] { x11::button(1, true); }),
        GtkBackend::act([] { x11::button(1, false); }),
        backend().until("the menu closed", [&] { return client().heard("menu closed"); }),
        GtkBackend::act([&] { EXPECT_FALSE(windows().menu_open()); }),
        backend().move({260, 410}, "local 1 mouse_moved"),
        backend().right_click("view 1 right_mouse_down 260,410"),
        backend().until("the menu again", laid_out),
        GtkBackend::act([] { x11::escape_key(); }),
        backend().until(
            "the menu dismissed",
            [&] { return std::count(told.begin(), told.end(), std::string("menu closed")) == 2; }),
    }));
    std::vector<std::string> menus;
    for (const auto& line : told)
        if (line.rfind("chose", 0) == 0 || line.rfind("menu", 0) == 0 || line.rfind("view", 0) == 0)
            menus.push_back(line);
    EXPECT_EQ(menus,
              (std::vector<std::string>{"view 1 right_mouse_down 250,400", "chose left-middle", "menu closed",
                                        "view 1 right_mouse_down 260,410", "menu closed"}));
    EXPECT_FALSE(windows().menu_open());
}

// On a plain X server raw motion is followed only while it matters: with
// nothing shown and the pointer away from the sensed areas it is not, and
// input-only strips over the areas see the pointer come; they go as it
// enters (a click there reaches the window below), and motion is followed
// until the move that leaves the areas, or while a window of ours is shown.
TEST_F(GtkWindowsTest, WithNothingShownOnlyTheSensedAreasWakeTheMonitors) {
    const std::vector<Rect> areas = {{0, 0, 5, 900}, {0, 400, 60, 100}};
    client().watch();
    const auto strips_over_the_areas = [&] {
        const auto ids = windows().edge_strips();
        if (ids.size() != areas.size()) return false;
        const auto stack = x11::stacking();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto s = x11::info(ids[i]);
            const auto at = root_origin_of(areas[i]);
            if (!s.mapped || !s.input_only || !s.override_redirect || s.x != at.x || s.y != at.y ||
                s.width != static_cast<int>(areas[i].width) || s.height != static_cast<int>(areas[i].height))
                return false;
            if (std::find(stack.end() - static_cast<std::ptrdiff_t>(ids.size()), stack.end(), ids[i]) ==
                stack.end())
                return false;
        }
        return true;
    };
    const auto followed = [&] { return windows().following_motion() && windows().edge_strips().empty(); };
    WindowRef w;
    EXPECT_TRUE(backend().play({
        backend().park(kOutside),
        GtkBackend::act([&] {
            // Unknown areas: every move counts.
            EXPECT_TRUE(followed());
            windows().set_sensed_areas(areas);
            windows().set_sensed_edges({{0, 0, 1, 900}});
            EXPECT_FALSE(windows().following_motion());
        }),
        backend().until("the strips over the areas", strips_over_the_areas),
        backend().move({30, 450}, "global mouse_moved"),
        GtkBackend::act([&] { EXPECT_TRUE(followed()); }),
        // Heard through the raw events: the strips are gone.
        backend().move({40, 460}, "global mouse_moved"),
        backend().move({300, 600}, "global mouse_moved"),
        GtkBackend::act([&] { EXPECT_FALSE(windows().following_motion()); }),
        backend().until("the strips back", strips_over_the_areas),
        GtkBackend::act([&] {
            w = backend().show(panel("panel", kFrame));
            EXPECT_TRUE(followed());
        }),
        backend().until("the window on screen", [&] { return w && GtkBackend::on_server(w).mapped; }),
        backend().move({150, 650}, "global mouse_moved"),
        GtkBackend::act([&] {
            w->order_out();
            EXPECT_FALSE(windows().following_motion());
        }),
        backend().until("the strips back with the window gone", strips_over_the_areas),
        GtkBackend::act([&] {
            windows().set_sensed_areas({});
            windows().set_sensed_edges({});
            EXPECT_TRUE(windows().edge_strips().empty());
        }),
    }));
}

// Where the X server sees the pointer only over windows, strips along the
// sensed edges see it there: made on demand here, the raw events off, the
// strip alone tells the global monitors; it goes with the edges.
TEST_F(GtkWindowsTest, AnEdgeStripSeesThePointerAtTheEdgeAndGoesWithTheEdges) {
    GtkWindowsOptions o;
    o.raw_pointer = false;
    o.edge_strips = GtkWindowsOptions::EdgeStrips::always;
    start(o);
    client().watch();
    std::uint64_t strip = 0;
    EXPECT_TRUE(backend().play({
        GtkBackend::act([&] {
            windows().set_sensed_edges({{0, 0, 1, 900}});
            ASSERT_EQ(windows().edge_strips().size(), 1u);
            strip = windows().edge_strips().front();
        }),
        backend().until("the strip mapped", [&] { return x11::info(strip).mapped; }),
        GtkBackend::act([&] {
            // Transparent pixels, outside the window manager's care, one
            // point wide along the left edge, on top of every window.
            const auto s = x11::info(strip);
            EXPECT_FALSE(s.input_only);
            EXPECT_EQ(s.depth, 32);
            EXPECT_TRUE(s.override_redirect);
            EXPECT_EQ(s.x, 0);
            EXPECT_EQ(s.y, 0);
            EXPECT_EQ(s.width, 1);
            EXPECT_EQ(s.height, 900);
            EXPECT_EQ(x11::stacking().back(), strip);
        }),
        backend().park({20, 450}),
        backend().move({0, 450}, "global mouse_moved"),
        GtkBackend::act([&] {
            windows().set_sensed_edges({});
            EXPECT_TRUE(windows().edge_strips().empty());
            GtkBackend::settle();
            EXPECT_FALSE(x11::info(strip).exists);
        }),
    }));
}

// Without a window manager nothing keeps levels: a window above the normal
// level is raised again over a window another client maps or raises over it;
// a normal window of ours is left where it is.
TEST_F(GtkWindowsTest, AWindowAboveTheNormalLevelIsRaisedOverAWindowAnotherClientPutsOverIt) {
    auto above = backend().show(panel("above", kFrame));
    WindowStyle plain = panel("normal", {250, 350, 100, 100});
    plain.level = 0;
    auto normal = backend().show(plain);
    std::shared_ptr<x11::ForeignWindow> foreign;
    const auto at = [](std::uint64_t id) {
        const auto order = x11::stacking();
        return std::find(order.begin(), order.end(), id) - order.begin();
    };
    const auto above_foreign = [&] {
        return foreign && at(GtkBackend::on_server(above).id) > at(foreign->id());
    };
    EXPECT_TRUE(backend().play({
        backend().until_shown(above),
        backend().until_shown(normal),
        GtkBackend::act([&] { foreign = std::make_shared<x11::ForeignWindow>(150, 350, 500, 300); }),
        backend().until("the panel over the window mapped over it", above_foreign),
        GtkBackend::act([&] { foreign->raise(); }),
        backend().until("the panel over the raised window", above_foreign),
        GtkBackend::act([&] { EXPECT_LT(at(GtkBackend::on_server(normal).id), at(foreign->id())); }),
    }));
}

// Each window keeps its level among ours: one above the panels' (the
// confetti's) stays over a panel that is brought front again or mapped after
// it; panels of one level keep the order they were brought front in.
TEST_F(GtkWindowsTest, AWindowOfAHigherLevelStaysOverPanelsBroughtFrontOrMappedAfterIt) {
    auto first = backend().show(panel("first", kFrame));
    WindowStyle high = panel("high", {250, 350, 100, 100});
    high.level = kStatusWindowLevel + 2;
    high.ignores_mouse_events = true;
    auto over = backend().show(high);
    const auto at = [](const WindowRef& w) {
        const auto order = x11::stacking();
        return std::find(order.begin(), order.end(), GtkBackend::on_server(w).id) - order.begin();
    };
    EXPECT_TRUE(backend().play({
        backend().until_shown(first),
        backend().until_shown(over),
        GtkBackend::act([&] {
            GtkBackend::settle();
            EXPECT_GT(at(over), at(first));
            first->order_front();
            GtkBackend::settle();
            EXPECT_GT(at(over), at(first));
        }),
    }));
    auto second = backend().show(panel("second", {300, 320, 200, 100}));
    EXPECT_TRUE(backend().play({
        backend().until_shown(second),
        backend().until("the higher window over the panel mapped after it",
                        [&] { return at(over) > at(second); }),
        GtkBackend::act([&] {
            EXPECT_GT(at(second), at(first));
            first->order_front();
            GtkBackend::settle();
            EXPECT_GT(at(first), at(second));
            EXPECT_GT(at(over), at(first));
        }),
    }));
}

}  // namespace
}  // namespace pb::appkit::gtk
