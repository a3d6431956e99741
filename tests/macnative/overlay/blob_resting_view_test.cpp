// The resting tab: its outline, its layout on both edges with and without
// the hand-off badge, the ring's arc and what the dump shows.

#include "macnative/overlay/blob_resting_view.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <variant>
#include <vector>

#include "macnative/overlay/overlay_view_fixtures.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/ui/test_printers.hpp"
#include "support/temp_dir.hpp"

namespace pb::macnative {
namespace {

using testing::layFixed;
using testing::nth;
using testing::textNode;
using ui::PathElement;
using ui::Rect;
using Op = PathElement::Op;

PathElement el(Op op, ui::Point a = {}, ui::Point b = {}) {
    PathElement e;
    e.op = op;
    e.p[0] = a;
    e.p[1] = b;
    return e;
}
// A quadratic element as the path stores it: control first, then the end.
PathElement quad(ui::Point end, ui::Point control) {
    return el(Op::quad, control, end);
}

struct OutlineCase {
    const char* name;
    PBBlobEdge edge;
    double radius;
    Rect rect;
    std::vector<PathElement> expected;
};

TEST(PBBookmarkTabShape, OutlinePoints) {
    const OutlineCase cases[] = {
        {"left edge: flat left side, corners on the right",
         PBBlobEdge::left,
         10,
         {0, 0, 30, 80},
         {el(Op::move, {0, 0}), el(Op::line, {20, 0}), quad({30, 10}, {30, 0}), el(Op::line, {30, 70}),
          quad({20, 80}, {30, 80}), el(Op::line, {0, 80}), el(Op::close)}},
        {"right edge: the mirror image",
         PBBlobEdge::right,
         10,
         {0, 0, 30, 80},
         {el(Op::move, {30, 0}), el(Op::line, {10, 0}), quad({0, 10}, {0, 0}), el(Op::line, {0, 70}),
          quad({10, 80}, {0, 80}), el(Op::line, {30, 80}), el(Op::close)}},
        {"16 wide with radius 10 uses 8",
         PBBlobEdge::left,
         10,
         {2, 3, 16, 80},
         {el(Op::move, {2, 3}), el(Op::line, {10, 3}), quad({18, 11}, {18, 3}), el(Op::line, {18, 75}),
          quad({10, 83}, {18, 83}), el(Op::line, {2, 83}), el(Op::close)}},
        {"12 high with radius 10 uses 6",
         PBBlobEdge::right,
         10,
         {0, 0, 30, 12},
         {el(Op::move, {30, 0}), el(Op::line, {6, 0}), quad({0, 6}, {0, 0}), el(Op::line, {0, 6}),
          quad({6, 12}, {0, 12}), el(Op::line, {30, 12}), el(Op::close)}},
        {"radius 0 is a rectangle with degenerate corners",
         PBBlobEdge::left,
         0,
         {0, 0, 30, 80},
         {el(Op::move, {0, 0}), el(Op::line, {30, 0}), quad({30, 0}, {30, 0}), el(Op::line, {30, 80}),
          quad({30, 80}, {30, 80}), el(Op::line, {0, 80}), el(Op::close)}},
    };
    for (const auto& c : cases) {
        const PBBookmarkTabShape shape{c.edge, c.radius};
        EXPECT_EQ(shape.path(c.rect).elements(), c.expected) << c.name;
    }
}

TEST(PBBookmarkTabShape, FillsTheScreenSideOnly) {
    // The flat side reaches the corner on the edge side; the far corner is cut.
    const ui::Path left = PBBookmarkTabShape{PBBlobEdge::left, 10}.path({0, 0, 30, 80});
    EXPECT_TRUE(left.contains({0.5, 0.5}));
    EXPECT_FALSE(left.contains({29.5, 0.5}));
    const ui::Path right = PBBookmarkTabShape{PBBlobEdge::right, 10}.path({0, 0, 30, 80});
    EXPECT_TRUE(right.contains({29.5, 79.5}));
    EXPECT_FALSE(right.contains({0.5, 79.5}));
}

struct RestingCase {
    const char* name;
    PBBlobEdge edge;
    std::optional<std::string> badge;
    Rect stack;  // the content VStack
    std::optional<Rect> capsule;
    Rect ring;
    Rect digits;
    Rect percent;
    double shadowX;
};

// In the 30 × 80 panel. Badge 16 × 16 ("3": 4.75 + 2 × 4, raised to 16),
// ring 14, digits "33" 10.5 × 10.5, "%" 4 × 8 pulled 5 up (3 high in the
// stack), 6 apart: 61.5 high with the badge, 39.5 without. The stack is
// padded 6 on the edge side and the whole centred, so its centre sits in the
// middle of the 24 on-screen points.
const RestingCase kRestingCases[] = {
    {"left with badge",
     PBBlobEdge::left,
     "3",
     {10, 9.25, 16, 61.5},
     Rect{10, 9.25, 16, 16},
     {11, 31.25, 14, 14},
     {12.75, 51.25, 10.5, 10.5},
     {16, 62.75, 4, 8},
     1},
    {"right with badge",
     PBBlobEdge::right,
     "3",
     {4, 9.25, 16, 61.5},
     Rect{4, 9.25, 16, 16},
     {5, 31.25, 14, 14},
     {6.75, 51.25, 10.5, 10.5},
     {10, 62.75, 4, 8},
     -1},
    {"left without badge",
     PBBlobEdge::left,
     std::nullopt,
     {11, 20.25, 14, 39.5},
     std::nullopt,
     {11, 20.25, 14, 14},
     {12.75, 40.25, 10.5, 10.5},
     {16, 51.75, 4, 8},
     1},
    {"right without badge",
     PBBlobEdge::right,
     std::nullopt,
     {5, 20.25, 14, 39.5},
     std::nullopt,
     {5, 20.25, 14, 14},
     {6.75, 40.25, 10.5, 10.5},
     {10, 51.75, 4, 8},
     -1},
};

class RestingLayout : public ::testing::TestWithParam<RestingCase> {};

TEST_P(RestingLayout, FramesAsWorkedOut) {
    const RestingCase& c = GetParam();
    const auto r = layFixed(PBBlobRestingView{PBCompactProgress(1, 3), c.edge, c.badge}.body(), {30, 80});
    EXPECT_EQ(nth(r.root, "PBBookmarkTabShape", 0).frame, (Rect{0, 0, 30, 80}));
    EXPECT_EQ(nth(r.root, "VStack", 0).frame, c.stack);
    const auto capsules = r.root.find_all("Capsule");
    ASSERT_EQ(capsules.size(), c.capsule ? 1u : 0u);
    if (c.capsule) {
        EXPECT_EQ(capsules[0]->frame, *c.capsule);
    }
    EXPECT_EQ(nth(r.root, "Circle", 0).frame, c.ring);
    EXPECT_EQ(textNode(r.root, "33").frame, c.digits);
    EXPECT_EQ(textNode(r.root, "%").frame, c.percent);
    EXPECT_EQ(nth(r.root, "shadow", 0).attribute("x"), c.shadowX > 0 ? "1" : "-1");
}

std::string caseName(const ::testing::TestParamInfo<RestingCase>& param) {
    std::string n = param.param.name;
    for (char& ch : n) {
        if (ch == ' ') ch = '_';
    }
    return n;
}

INSTANTIATE_TEST_SUITE_P(Edges, RestingLayout, ::testing::ValuesIn(kRestingCases), caseName);

TEST(RestingView, DumpShowsFontsColoursAndTheBadgeLabel) {
    const auto r =
        layFixed(PBBlobRestingView{PBCompactProgress(1, 3), PBBlobEdge::left, "7"}.body(), {30, 80});
    EXPECT_EQ(nth(r.root, "PBBookmarkTabShape", 0).attribute("fill"), "#000000db");
    const auto& shadow = nth(r.root, "shadow", 0);
    EXPECT_EQ(shadow.attribute("color"), "#00000029");
    EXPECT_EQ(shadow.attribute("radius"), "4");
    EXPECT_EQ(shadow.attribute("y"), "1");
    EXPECT_EQ(nth(r.root, "Capsule", 0).attribute("fill"), "#de593dff");
    EXPECT_EQ(nth(r.root, "accessibility", 0).attribute("label"), "받은 업무 전달 7건");

    const auto& badge = textNode(r.root, "7");
    EXPECT_EQ(badge.attribute("font"), "system 9.5 bold rounded tnum");
    EXPECT_EQ(badge.attribute("color"), "#ffffffff");
    const auto& digits = textNode(r.root, "33");
    EXPECT_EQ(digits.attribute("font"), "system 10.5 semibold rounded tnum");
    EXPECT_EQ(digits.attribute("color"), "#ffffffff");
    EXPECT_EQ(digits.attribute("lineLimit"), "1");
    const auto& percent = textNode(r.root, "%");
    EXPECT_EQ(percent.attribute("font"), "system 8 medium rounded");
    EXPECT_EQ(percent.attribute("color"), "#ffffff99");
}

struct RingCase {
    PBCompactProgress progress;
    double fraction;
    const char* digits;
    const char* trim;  // the arc as the dump shows it (none when whole)
};

TEST(PBBlobRing, FractionDigitsAndArc) {
    const RingCase cases[] = {
        // No task: only the 0.02 dot at 12 o'clock, and "0".
        {PBCompactProgress(0, 0), 0, "0", "0-0.02"},
        {PBCompactProgress(0, 4), 0, "0", "0-0.02"},
        {PBCompactProgress(1, 3), 1.0 / 3, "33", "0-0.33"},
        {PBCompactProgress(3, 3), 1, "100", ""},
        // More done than planned: the ring is full, the digits capped.
        {PBCompactProgress(5, 3), 1, "100", ""},
        {PBCompactProgress(-2, 3), 0, "0", "0-0.02"},
        {PBCompactProgress(2, -1), 0, "0", "0-0.02"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.progress.done) + "/" + std::to_string(c.progress.total));
        EXPECT_DOUBLE_EQ(ringFraction(c.progress), c.fraction);
        const auto r =
            layFixed(PBBlobRestingView{c.progress, PBBlobEdge::left, std::nullopt}.body(), {30, 80});
        EXPECT_NE(r.root.find("Text", "text", c.digits), nullptr);
        const auto& track = nth(r.root, "Circle", 0);
        EXPECT_EQ(track.attribute("stroke"), "#ffffff47");
        EXPECT_EQ(track.attribute("trim"), "");
        const auto& arc = nth(r.root, "Circle", 1);
        EXPECT_EQ(arc.attribute("stroke"), "#ffffffeb");
        EXPECT_EQ(arc.attribute("trim"), c.trim);
        EXPECT_EQ(nth(r.root, "rotationEffect", 0).attribute("degrees"), "-90");
    }
}

TEST(PBBlobRing, StrokesTrackAndArcAsDrawn) {
    const auto r = layFixed(PBBlobRing{0.5}.body().frame(14, 14), {14, 14});
    // The track with butt caps, the arc with round caps, both 2 wide.
    std::vector<ui::StrokeStyle> strokes;
    for (const auto& d : r.draws) {
        if (const auto* s = std::get_if<ui::StrokeCommand>(&d)) strokes.push_back(s->style);
    }
    ASSERT_EQ(strokes.size(), 2u);
    EXPECT_EQ(strokes[0], (ui::StrokeStyle{2, ui::LineCap::butt, ui::LineJoin::miter, 10}));
    EXPECT_EQ(strokes[1].line_width, 2);
    EXPECT_EQ(strokes[1].line_cap, ui::LineCap::round);
    EXPECT_EQ(strokes[1].line_join, ui::LineJoin::miter);
}

TEST(PBBlobMaterialBackground, HudMaterialBehindTheWindowAlwaysActive) {
    const auto r = layFixed(PBBlobMaterialBackground{}.body(), {40, 20});
    const auto& v = nth(r.root, "VisualEffectView", 0);
    EXPECT_EQ(v.attribute("material"), "hudWindow");
    EXPECT_EQ(v.attribute("state"), "active");
    EXPECT_EQ(v.frame, (Rect{0, 0, 40, 20}));
}

// With the production measurer "99+" at its full size is wider than the
// tab's 24-point column leaves it inside the padding: it stays on one line,
// shrinks no further than 0.7 of its size, and the capsule keeps its
// padding and lies inside the column (x 6 to 30), centred on its middle
// (x 18), so inside the 30-point tab.
TEST(RestingView, BadgeCapsuleKeepsItsPaddingInsideTheTabWithPango) {
    ui::PangoMeasurer measurer;
    const pb::testing::TempDir pictures;
    for (const char* badge : {"1", "99", "99+"}) {
        SCOPED_TRACE(badge);
        const auto r = ui::layout(PBBlobRestingView{PBCompactProgress(0, 2), PBBlobEdge::left, badge}.body(),
                                  {30, 80}, ui::Environment{}, measurer);
        const auto& capsule = nth(r.root, "Capsule", 0);
        EXPECT_NEAR(capsule.frame.x + capsule.frame.width / 2, 18, 0.01);
        EXPECT_NEAR(capsule.frame.height, 16, 0.01);
        EXPECT_GE(capsule.frame.x, 6 - 0.01);
        EXPECT_LE(capsule.frame.max_x(), 30 + 0.01);
        if (std::string(badge) == "1") {
            EXPECT_NEAR(capsule.frame.width, 16, 0.01);
        }
        const ui::TextRun run{.text = badge,
                              .font = {.size = 9.5,
                                       .weight = ui::FontWeight::bold,
                                       .design = ui::FontDesign::rounded,
                                       .monospaced_digits = true}};
        const ui::TextMetrics natural = measurer.measure(run, std::nullopt, 0);
        ASSERT_EQ(natural.line_count, 1);
        const auto& text = textNode(r.root, badge);
        // Whole, on one line: at its size when it fits, else shrunk no
        // further than 0.7.
        EXPECT_LE(text.frame.width, natural.size.width + 0.01);
        EXPECT_GE(text.frame.width, 0.7 * natural.size.width - 0.01);
        if (natural.size.width + 8 <= 24) {
            EXPECT_NEAR(text.frame.width, natural.size.width, 0.01);
        }
        EXPECT_LE(text.frame.height, natural.size.height + 0.01);
        // The capsule keeps the 4-point padding on both sides of the text.
        EXPECT_NEAR(capsule.frame.width, std::max(16.0, text.frame.width + 8), 0.01);
        // The badge paints.
        const std::string png = (pictures.path() / (std::string("resting-badge-") +
                                                    std::to_string(std::string(badge).size()) + ".png"))
                                    .string();
        EXPECT_TRUE(
            ui::paint_to_png(r.draws, r.size, png, {.scale = 4, .background = ui::Rgba{1, 1, 1, 1}}).ok());
    }
}

}  // namespace
}  // namespace pb::macnative
