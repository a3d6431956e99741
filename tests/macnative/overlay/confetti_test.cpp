// Confetti bursts on the manual main queue with the headless windows and
// layers: window frames and styles, emitters and their cells, the timed stop
// and order-out, overlapping bursts, reduce motion and failing images.

#include "macnative/overlay/confetti.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "core/main_queue.hpp"
#include "platform/appkit/headless/headless_layers.hpp"
#include "platform/appkit/headless/headless_windows.hpp"

namespace pb::macnative {
namespace {

using appkit::Rect;
using appkit::SrgbColor;

const SrgbColor kAccent{0.89, 0.36, 0.44, 1};

// The members are declared so that what is used outlives its user: the queue comes before the
// windows built on it, and the confetti comes last and is destroyed first. Each test gets fresh
// window, layer and image counters with them.
class ConfettiTest : public ::testing::Test {
protected:
    ConfettiTest() {
        install_main_queue(queue);
        appkit::install_window_system(windows);
        appkit::install_layer_system(layers);
        appkit::install_reduce_motion_setting(reduceMotion);
        // Both sinks append to the same vector, so window and layer operations can be checked in
        // the order they happened relative to each other.
        windows.set_sink([this](const std::string& line) { lines.push_back(line); });
        layers.set_sink([this](const std::string& line) { lines.push_back(line); });
    }
    ~ConfettiTest() override {
        // The setting cannot be uninstalled; leave one that outlives us.
        static appkit::headless::HeadlessReduceMotion motionOff;
        appkit::install_reduce_motion_setting(motionOff);
        // Runs the delayed steps still waiting while the windows, layers and line buffer they
        // write to exist. Ten seconds is well past the longest burst, whose window leaves at 3.2
        // s.
        queue.advance(10);
    }

    // The cast checks that the burst put a layer view, not some other view, into its window. The
    // reference belongs to the window's content view, so it is good as long as the window keeps
    // that view.
    const appkit::LayerView& layerView(const appkit::WindowRef& window) {
        const auto* view = dynamic_cast<const appkit::LayerView*>(window->content_view().get());
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // Returns null when the view has no emitter, because an ASSERT cannot be used in a function
    // that returns a value. Callers that may meet this check the result themselves.
    appkit::EmitterLayerRef emitter(const appkit::WindowRef& window) {
        const auto emitters = layerView(window).emitters();
        EXPECT_EQ(emitters.size(), 1u);
        return emitters.empty() ? nullptr : emitters.front();
    }

    ManualMainQueue queue;
    appkit::headless::HeadlessWindows windows{queue};
    appkit::headless::HeadlessLayers layers;
    appkit::headless::HeadlessReduceMotion reduceMotion;
    std::vector<std::string> lines;
    PBConfetti confetti;
};

// One burst's input (style, point, rectangle) followed by what its window and emitter must look
// like.
struct BurstCase {
    const char* name;
    PBConfettiStyle style;
    appkit::Point point;
    std::optional<Rect> rect;
    // In screen coordinates. A task window is 180 x 200 and starts 90 left of and 110 below the
    // point: 500 - 90 = 410, 300 - 110 = 190.
    Rect frame;
    appkit::EmitterShape shape;
    // In the window's coordinates. For the task burst, 410 + 90 = 500 and 190 + 110 = 300, so the
    // particles start exactly at the pointer.
    appkit::Point position;
    // Set for line emitters and empty for point emitters. The line is 0.6 of the rectangle's
    // width, or of the window's when there is no rectangle: 0.6 x 340 = 204, 0.6 x 660 = 396.
    std::optional<appkit::Size> size;
    float birthRate;
    double velocity;
    double scale;
};

// A day burst with a rectangle grows it by 170 on each side and 150 above and below: 32 - 170 =
// -138, 340 + 340 = 680, 378 + 300 = 678. Its line lies 24 below the rectangle's top: 261 + 378 -
// 24 = 615 on the screen, 615 - 111 = 504 in the window. Without a rectangle a 660 x 700 window is
// centred on the pointer and the line lies 24 below its top, at 676.
const BurstCase kBurstCases[] = {
    {"task done at the pointer",
     PBConfettiStyle::taskDone,
     {500, 300},
     std::nullopt,
     {410, 190, 180, 200},
     appkit::EmitterShape::point,
     {90, 110},
     std::nullopt,
     7,
     150,
     0.42},
    // A task burst ignores any rectangle.
    {"task done ignores a rectangle",
     PBConfettiStyle::taskDone,
     {500, 300},
     Rect{32, 261, 340, 378},
     {410, 190, 180, 200},
     appkit::EmitterShape::point,
     {90, 110},
     std::nullopt,
     7,
     150,
     0.42},
    {"day done over the summary",
     PBConfettiStyle::dayDone,
     {500, 300},
     Rect{32, 261, 340, 378},
     {-138, 111, 680, 678},
     appkit::EmitterShape::line,
     {340, 504},
     appkit::Size{204, 1},
     38,
     430,
     0.6},
    {"day done around the pointer",
     PBConfettiStyle::dayDone,
     {500, 300},
     std::nullopt,
     {170, -50, 660, 700},
     appkit::EmitterShape::line,
     {330, 676},
     appkit::Size{396, 1},
     38,
     430,
     0.6},
};

class ConfettiBurst : public ConfettiTest, public ::testing::WithParamInterface<BurstCase> {};

// Runs once per row of the table. No time passes here, so everything is seen as the burst call
// leaves it, before any delayed step has run.
TEST_P(ConfettiBurst, WindowEmitterAndCells) {
    const BurstCase& c = GetParam();
    confetti.burst(c.style, c.point, c.rect, kAccent);
    ASSERT_EQ(confetti.windowCount(), 1u);
    const appkit::WindowRef window = confetti.windows().front();

    EXPECT_EQ(window->frame(), c.frame);
    const appkit::WindowStyle& style = window->style();
    EXPECT_EQ(style.style_mask, 0u);
    EXPECT_EQ(style.backing, 2);
    EXPECT_FALSE(style.defer);
    EXPECT_FALSE(style.opaque);
    EXPECT_TRUE(style.clear_background);
    EXPECT_FALSE(style.has_shadow);
    EXPECT_TRUE(style.ignores_mouse_events);
    EXPECT_FALSE(style.released_when_closed);
    EXPECT_EQ(style.level, 27);
    EXPECT_EQ(style.collection_behavior, 329u);
    EXPECT_TRUE(window->is_visible());
    // Shown without becoming the key window, so a burst does not take the keyboard away from what
    // the user is typing in.
    EXPECT_FALSE(window->is_key());

    // The view and the emitter layer fill the window and start at 0, 0, whatever the window's
    // place on the screen, even when that is negative.
    EXPECT_EQ(layerView(window).frame(), (Rect{0, 0, c.frame.width, c.frame.height}));
    const auto e = emitter(window);
    ASSERT_NE(e, nullptr);
    const appkit::EmitterDescriptor& desc = e->descriptor();
    EXPECT_EQ(desc.frame, (Rect{0, 0, c.frame.width, c.frame.height}));
    EXPECT_EQ(desc.shape, c.shape);
    EXPECT_EQ(desc.position, c.position);
    EXPECT_EQ(desc.size, c.size);
    // This is the rate of the whole layer, apart from the rates of its cells checked below. The
    // timed stop sets this one to 0 and leaves the descriptor's cells alone.
    EXPECT_EQ(e->birth_rate(), 1.0f);

    // Per palette colour the bar, then the oval.
    const std::vector<SrgbColor> colours = {kAccent,
                                            {0.98, 0.75, 0.18, 1},
                                            {0.20, 0.78, 0.53, 1},
                                            {0.27, 0.62, 0.98, 1},
                                            {0.96, 0.40, 0.53, 1},
                                            {0.62, 0.48, 0.98, 1}};
    // Must stop the test on a mismatch: the loop looks up colours[i / 2], and with six colours
    // index 11 is the last that stays in range.
    ASSERT_EQ(desc.cells.size(), 12u);
    for (std::size_t i = 0; i < desc.cells.size(); ++i) {
        SCOPED_TRACE(i);
        const appkit::EmitterCell& cell = desc.cells[i];
        // Integer division pairs the cells: 2 and 3 both give colour 1, the bar at the even index
        // and the oval at the odd one.
        EXPECT_EQ(cell.color, colours[i / 2]);
        ASSERT_NE(cell.contents, nullptr);
        if (i % 2 == 0) {
            EXPECT_EQ(cell.contents->shape,
                      (appkit::FilledShape{appkit::FilledShape::Kind::rounded_rectangle, {10, 5}, 1.2, 1.2}));
        } else {
            EXPECT_EQ(cell.contents->shape,
                      (appkit::FilledShape{appkit::FilledShape::Kind::oval, {7, 7}, 0, 0}));
        }
        EXPECT_EQ(cell.birth_rate, c.birthRate);
        EXPECT_EQ(cell.lifetime, 2.6f);
        EXPECT_EQ(cell.lifetime_range, 0.6f);
        EXPECT_DOUBLE_EQ(cell.velocity, c.velocity);
        // The spread follows the speed, so a day burst has 0.45 x 430 = 193.5. Products are
        // compared with DOUBLE_EQ because rounding may differ in the last bits.
        EXPECT_DOUBLE_EQ(cell.velocity_range, 0.45 * c.velocity);
        // Straight up, as y grows upwards here; the negative y acceleration below then pulls the
        // particles back down.
        EXPECT_DOUBLE_EQ(cell.emission_longitude, std::numbers::pi / 2);
        EXPECT_DOUBLE_EQ(cell.emission_range, 1.427996660722633);
        EXPECT_EQ(cell.y_acceleration, -620);
        EXPECT_EQ(cell.spin, 3.5);
        EXPECT_EQ(cell.spin_range, 7);
        EXPECT_DOUBLE_EQ(cell.scale, c.scale);
        EXPECT_DOUBLE_EQ(cell.scale_range, 0.4 * c.scale);
        EXPECT_EQ(cell.alpha_speed, -0.32f);
    }
    // Both images are made once and shared by every cell.
    EXPECT_EQ(layers.bitmaps_made(), 2u);
    // Both indices are even, so these are the bars of the first and the last colour. The pointers
    // are compared, which proves one shared image and not two equal ones.
    EXPECT_EQ(desc.cells[0].contents, desc.cells[10].contents);
}

// GoogleTest allows only letters, digits and underscores in these names, so "task done at the
// pointer" becomes "task_done_at_the_pointer". A new row's name must use nothing but letters,
// digits and spaces, and be unique.
std::string burstName(const ::testing::TestParamInfo<BurstCase>& param) {
    std::string n = param.param.name;
    for (char& ch : n) {
        if (ch == ' ') ch = '_';
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(Styles, ConfettiBurst, ::testing::ValuesIn(kBurstCases), burstName);

// Pins the two spreads as plain numbers, where the table test derives them from ratios: 0.45 x 150
// = 67.5 and 0.4 x 0.42 = 0.168.
TEST_F(ConfettiTest, ExampleValuesOfTheTaskBurst) {
    confetti.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
    const auto& cell = emitter(confetti.windows().front())->descriptor().cells.front();
    EXPECT_DOUBLE_EQ(cell.velocity_range, 67.5);
    EXPECT_DOUBLE_EQ(cell.scale_range, 0.168);
}

// Both times are seconds counted from the burst: when the emitter's rate drops to 0 and when the
// window is ordered out.
struct TimingCase {
    PBConfettiStyle style;
    double stop;
    double out;
};

// Looks 1 ms before and 1 ms after each deadline, so a step that comes too early fails as well as
// one that comes too late.
TEST_F(ConfettiTest, StopsEmittingThenOrdersOutOnTime) {
    for (const TimingCase c : {TimingCase{PBConfettiStyle::taskDone, 0.08, 1.4},
                               TimingCase{PBConfettiStyle::dayDone, 0.16, 3.2}}) {
        SCOPED_TRACE(c.out);
        // The queue's clock runs on from one case to the next, so the second case's deadlines have
        // to be counted from its own start.
        const double start = queue.uptime();
        confetti.burst(c.style, {500, 300}, std::nullopt, kAccent);
        const appkit::WindowRef window = confetti.windows().back();
        const auto e = emitter(window);
        // The steps run on the queue, never inside the burst.
        queue.run_until_idle();
        EXPECT_EQ(e->birth_rate(), 1.0f);
        // advance() takes a length, not a moment, so the time already passed is subtracted. For
        // the task burst this stops 0.079 s after the start, and the next step reaches 0.081 s.
        queue.advance(start + c.stop - queue.uptime() - 0.001);
        EXPECT_EQ(e->birth_rate(), 1.0f);
        queue.advance(0.002);
        EXPECT_EQ(e->birth_rate(), 0.0f);
        // Stopping the emitter must leave the window up, so that particles already born can finish
        // falling.
        EXPECT_TRUE(window->is_visible());

        queue.advance(start + c.out - queue.uptime() - 0.001);
        EXPECT_TRUE(window->is_visible());
        EXPECT_EQ(confetti.windowCount(), 1u);
        queue.advance(0.002);
        EXPECT_FALSE(window->is_visible());
        EXPECT_EQ(confetti.windowCount(), 0u);
    }
}

TEST_F(ConfettiTest, OverlappingBurstsKeepTheirOwnWindowsAndTimes) {
    confetti.burst(PBConfettiStyle::dayDone, {500, 300}, std::nullopt, kAccent);
    queue.advance(0.5);
    confetti.burst(PBConfettiStyle::taskDone, {200, 200}, std::nullopt, kAccent);
    ASSERT_EQ(confetti.windowCount(), 2u);
    // These references keep both windows alive after the confetti has dropped them, so their
    // visibility can still be asked below. The list is in the order of the bursts.
    const appkit::WindowRef day = confetti.windows()[0];
    const appkit::WindowRef task = confetti.windows()[1];
    EXPECT_NE(day, task);
    EXPECT_NE(day->number(), task->number());

    queue.advance(1.41);  // 1.91 s: the task burst, 1.4 s old, is gone
    ASSERT_EQ(confetti.windowCount(), 1u);
    EXPECT_EQ(confetti.windows()[0], day);
    EXPECT_FALSE(task->is_visible());
    // The day burst started at 0 and ends at 3.2 s; the task burst in between has neither
    // shortened nor extended it.
    queue.advance(1.3);  // 3.21 s
    EXPECT_EQ(confetti.windowCount(), 0u);
    EXPECT_FALSE(day->is_visible());
}

// The setting is read at each burst: it is switched on here after the confetti object was made,
// and switching it off again works on that same object.
TEST_F(ConfettiTest, ReduceMotionCreatesAndSchedulesNothing) {
    reduceMotion.set(true);
    confetti.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
    confetti.burst(PBConfettiStyle::dayDone, {500, 300}, Rect{32, 261, 340, 378}, kAccent);
    EXPECT_EQ(confetti.windowCount(), 0u);
    EXPECT_TRUE(windows.windows().empty());
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(queue.pending_count(), 0u);
    EXPECT_FALSE(queue.next_timer_due());
    // The images are not made in the constructor or by a refused burst, but by the first burst
    // that shows.
    EXPECT_EQ(layers.bitmaps_made(), 0u);

    // Turned off again, the next burst shows.
    reduceMotion.set(false);
    confetti.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
    EXPECT_EQ(confetti.windowCount(), 1u);
}

struct FailingCase {
    const char* name;
    bool barFails;
    bool ovalFails;
    // Six palette colours for each shape that still has an image: 6 with one shape, 0 with none.
    std::size_t cells;
};

TEST_F(ConfettiTest, AShapeWhoseImageFailsIsLeftOut) {
    const FailingCase cases[] = {
        {"bar fails", true, false, 6},
        {"oval fails", false, true, 6},
        {"both fail", true, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are set on every turn, so a failure from the case before does not carry over.
        layers.set_bitmap_fails(appkit::FilledShape::Kind::rounded_rectangle, c.barFails);
        layers.set_bitmap_fails(appkit::FilledShape::Kind::oval, c.ovalFails);
        PBConfetti fresh;  // images are made once per confetti object
        fresh.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
        ASSERT_EQ(fresh.windowCount(), 1u);
        const appkit::WindowRef window = fresh.windows().front();
        const auto& cells = emitter(window)->descriptor().cells;
        ASSERT_EQ(cells.size(), c.cells);
        // With both images failing there are no cells and the loop is skipped, so barFails alone
        // tells which shape is left.
        for (std::size_t i = 0; i < cells.size(); ++i) {
            EXPECT_EQ(cells[i].contents->shape.kind, c.barFails
                                                         ? appkit::FilledShape::Kind::oval
                                                         : appkit::FilledShape::Kind::rounded_rectangle);
        }
        // Leaving out a shape must not cost a colour: the first and last cells still have the ends
        // of the palette.
        if (!cells.empty()) {
            EXPECT_EQ(cells.front().color, kAccent);
            EXPECT_EQ(cells.back().color, (SrgbColor{0.62, 0.48, 0.98, 1}));
        }
        // Empty or not, the window shows and leaves on time.
        EXPECT_TRUE(window->is_visible());
        queue.advance(1.41);
        EXPECT_FALSE(window->is_visible());
        EXPECT_EQ(fresh.windowCount(), 0u);
    }
}

// A failure is remembered like a success: the second burst does not try the oval again although it
// would now work.
TEST_F(ConfettiTest, AFailedImageStaysLeftOutForLaterBursts) {
    layers.set_bitmap_fails(appkit::FilledShape::Kind::oval, true);
    confetti.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
    layers.set_bitmap_fails(appkit::FilledShape::Kind::oval, false);
    confetti.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
    EXPECT_EQ(emitter(confetti.windows()[1])->descriptor().cells.size(), 6u);
    // Just the bar counts: the failed oval is not counted, and the second burst makes no new
    // image.
    EXPECT_EQ(layers.bitmaps_made(), 1u);
}

TEST_F(ConfettiTest, TheWindowOutlivesItsConfettiObject) {
    // Declared outside the block so that the window can still be looked at once its confetti
    // object is destroyed.
    appkit::WindowRef window;
    {
        PBConfetti shortLived;
        shortLived.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
        window = shortLived.windows().front();
    }
    // The delayed steps hold the window, not the confetti object.
    queue.advance(0.1);
    EXPECT_EQ(emitter(window)->birth_rate(), 0.0f);
    // 0.1 + 1.4 = 1.5 s after the burst, past the 1.4 s at which a task window leaves.
    queue.advance(1.4);
    EXPECT_FALSE(window->is_visible());
}

TEST_F(ConfettiTest, OperationLinesInOrder) {
    confetti.burst(PBConfettiStyle::taskDone, {500, 300}, std::nullopt, kAccent);
    // Guards the index lines.size() - 2 below, which would wrap around on a shorter list.
    ASSERT_GE(lines.size(), 3u);
    // rfind with position 0 matches at the start alone, which makes it a prefix test; fields after
    // the prefix may change freely.
    EXPECT_EQ(
        lines[0].rfind(R"({"panel":1,"op":"create","title":"","style":0,"level":27,"behaviour":329,)", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(R"("ignores_mouse":true)"), std::string::npos);
    // The emitter is added just before the window is ordered front, so the window already has its
    // content when it appears.
    const std::string& add = lines[lines.size() - 2];
    EXPECT_EQ(
        add.rfind(
            R"({"panel":1,"op":"add_emitter","shape":"point","x":90.0,"y":110.0,"cells":[{"image":"bar",)",
            0),
        0u)
        << add;
    EXPECT_NE(add.find(R"("lifetime":2.6,"lifetime_range":0.6,"velocity":150.0,"velocity_range":67.5,)"),
              std::string::npos)
        << add;
    EXPECT_NE(add.find(R"("alpha_speed":-0.32})"), std::string::npos) << add;
    EXPECT_EQ(lines.back(), R"({"panel":1,"op":"order_front_regardless"})");
    lines.clear();
    queue.advance(0.1);
    // The whole list is compared, so the stop must write exactly this one line and nothing else.
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"panel":1,"op":"set_birth_rate","rate":0.0})"}));
    lines.clear();
    queue.advance(1.4);
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"panel":1,"op":"order_out"})"}));
}

TEST_F(ConfettiTest, ALineEmitterLineCarriesItsSize) {
    confetti.burst(PBConfettiStyle::dayDone, {500, 300}, std::nullopt, kAccent);
    const std::string* add = nullptr;
    // Searches by operation and not by position, so other lines may come and go around it. One
    // burst has run, so one line can match.
    for (const auto& line : lines) {
        if (line.find(R"("op":"add_emitter")") != std::string::npos) add = &line;
    }
    ASSERT_NE(add, nullptr);
    EXPECT_NE(add->find(R"("shape":"line","x":330.0,"y":676.0,"width":396.0,"height":1.0,"cells":[)"),
              std::string::npos)
        << *add;
    EXPECT_NE(add->find(R"("birth_rate":38.0,)"), std::string::npos) << *add;
}

// palette() needs no confetti object or installed system. The caller's colour comes first with its
// alpha of 0.5 untouched, while the fixed colours are opaque.
TEST(ConfettiPalette, TheBurstColourThenFiveFixedOnes) {
    const auto p = PBConfetti::palette({0.1, 0.2, 0.3, 0.5});
    ASSERT_EQ(p.size(), 6u);
    EXPECT_EQ(p[0], (SrgbColor{0.1, 0.2, 0.3, 0.5}));
    EXPECT_EQ(p[1], (SrgbColor{0.98, 0.75, 0.18, 1}));
    EXPECT_EQ(p[5], (SrgbColor{0.62, 0.48, 0.98, 1}));
}

}  // namespace
}  // namespace pb::macnative
