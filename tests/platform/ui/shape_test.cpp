// Paths of the built-in shapes, trimming, insetting and the draw commands
// shapes become.

#include <gtest/gtest.h>

#include <cmath>

#include "platform/ui/layout.hpp"
#include "platform/ui/sample_views.hpp"
#include "platform/ui/symbols.hpp"
#include "platform/ui/test_printers.hpp"
#include "platform/ui/view.hpp"

namespace pb::ui {
namespace {

// The path must not be empty, since back() on an empty vector is undefined. Flattening turns
// curves into points, so the end of a trimmed arc can be read directly.
Point last_point(const Path& p) {
    const auto pieces = p.flattened();
    return pieces.back().back();
}

// The wider default tolerance for points leaves room for curves that only approximate a circle.
// The overload for rectangles passes its own, much tighter one on to this function.
void expect_near(Point a, Point b, double tol = 0.05) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
}

void expect_near(const Rect& a, const Rect& b, double tol = 1e-9) {
    expect_near(a.origin(), b.origin(), tol);
    EXPECT_NEAR(a.width, b.width, tol);
    EXPECT_NEAR(a.height, b.height, tol);
}

TEST(Shape, CircleUsesTheShorterSideAndStartsAtThreeOClock) {
    // The diameter is the shorter side, 20, centred in a width of 40: the circle starts at x = (40
    // - 20) / 2 = 10 and its rightmost point is (30, 10).
    const Path p = Shape::circle().path({0, 0, 40, 20});
    const Rect b = p.bounds();
    EXPECT_NEAR(b.x, 10, 1e-9);
    EXPECT_NEAR(b.width, 20, 1e-9);
    expect_near(p.elements().front().p[0], {30, 10});
    EXPECT_TRUE(p.contains({20, 10}));
    EXPECT_FALSE(p.contains({5, 10}));
}

TEST(Shape, TrimFollowsTheOutlineClockwise) {
    const Rect r{0, 0, 20, 20};
    struct Case {
        double to;
        Point end;
    } cases[] = {{0.25, {10, 20}}, {0.5, {0, 10}}, {0.75, {10, 0}}};
    // With y growing downwards, clockwise from three o'clock means the bottom comes first: a
    // quarter ends at (10, 20), a half at the left and three quarters at the top.
    for (const Case& c : cases) expect_near(last_point(Shape::circle().trim(0, c.to).path(r)), c.end);
    // A trim of no length yields no path at all, not a single point that a round cap would turn
    // into a dot.
    EXPECT_TRUE(Shape::circle().trim(0.5, 0.5).path(r).empty());
    // A ring's arc rotated by -90 degrees starts at twelve and a quarter ends at three.
    const Path arc = Shape::circle().trim(0, 0.25).path(r).rotated(Angle::degrees(-90), {10, 10});
    expect_near(arc.elements().front().p[0], {10, 0});
    expect_near(last_point(arc), {20, 10});
}

TEST(Shape, RoundedCornersAreCappedAtHalfTheShorterSide) {
    const Path p = Shape::rounded_rectangle(10).path({0, 0, 16, 40});
    // With radius 8 the top edge is a single point wide: it starts at x = 8.
    expect_near(p.elements().front().p[0], {8, 0});
    // The same cap gives a capsule half its height as radius: 10 / 2 = 5, so the top edge starts
    // at x = 5.
    const Path capsule = Shape::capsule().path({0, 0, 40, 10});
    expect_near(capsule.elements().front().p[0], {5, 0});
}

// The corner curve runs from (20, 0) to (30, 10) with its control at (30, 0), so its midpoint is
// (27.5, 2.5) and a point near the corner lies outside. The name given to PathShape is also the
// name under which the node is found.
TEST(Shape, CustomPathsAreMadeForTheirFrame) {
    FixedAdvanceMeasurer m;
    const LayoutResult r =
        layout(PathShape(samples::bookmark, "Tab").fill(Color::black().opacity(0.86)).frame(30, 80), {30, 80},
               Environment{}, m);
    ASSERT_EQ(r.draws.size(), 1u);
    const auto& fill = std::get<FillCommand>(r.draws[0]);
    EXPECT_EQ(fill.path.bounds(), (Rect{0, 0, 30, 80}));
    EXPECT_TRUE(fill.path.contains({1, 1}));        // the flat side keeps its corner
    EXPECT_FALSE(fill.path.contains({29.5, 0.5}));  // the rounded side does not
    EXPECT_EQ(r.root.find_all("Tab").size(), 1u);
}

TEST(Shape, StrokesAreCentredOrInset) {
    FixedAdvanceMeasurer m;
    const LayoutResult r =
        layout(HStack({.spacing = 0}, {Circle().stroke(Color::black(), 2).frame(20, 20),
                                       Circle().stroke_border(Color::black(), 2).frame(20, 20)}),
               {40, 20}, Environment{}, m);
    // The second circle's frame begins at x = 20. A border of width 2 moves its centre line in by
    // 1 on each side, which gives an origin of (21, 1) and a size of 20 - 2 = 18.
    ASSERT_EQ(r.draws.size(), 2u);
    expect_near(std::get<StrokeCommand>(r.draws[0]).path.bounds(), Rect{0, 0, 20, 20});
    expect_near(std::get<StrokeCommand>(r.draws[1]).path.bounds(), Rect{21, 1, 18, 18});

    // Inside a rounded rectangle the border's centre line has the radius less
    // half the line width, so its outer edge is the outline itself.
    const LayoutResult rr = layout(RoundedRectangle(6).stroke_border(Color::black(), 2).frame(20, 20),
                                   {20, 20}, Environment{}, m);
    ASSERT_EQ(rr.draws.size(), 1u);
    // The inset radius is 6 - 1 = 5 and the inset edge begins at x = 1, so the path starts at x =
    // 1 + 5 = 6.
    expect_near(std::get<StrokeCommand>(rr.draws[0]).path.elements().front().p[0], {6, 1});
}

TEST(Shape, CurvesThroughPointsThatAreNotFiniteStayShort) {
    // 1e308 is finite, but sums and products made with it can overflow to infinity, so testing the
    // input for finiteness alone would not cover it.
    for (double bad : {std::nan(""), infinity, 1e308}) {
        Path p;
        p.move_to({0, 0});
        p.quad_curve_to({10, 10}, {bad, 0});
        p.cubic_curve_to({20, 0}, {bad, bad}, {15, 5});
        const auto pieces = p.flattened();
        ASSERT_EQ(pieces.size(), 1u);
        // One point for the move and at most 256 for each of the two curves. Without such a cap, a
        // segment count derived from these distances could grow without bound.
        EXPECT_LE(pieces.front().size(), 1u + 2 * 256) << bad;
        EXPECT_FALSE(p.trimmed(0, 0.5).elements().size() > pieces.front().size()) << bad;
    }
}

// Covers both ways of being clear: a colour used as a view and a shape with a clear fill.
TEST(Shape, ClearColoursDrawNothing) {
    FixedAdvanceMeasurer m;
    const LayoutResult r =
        layout(ZStack({Color::clear(), Rectangle().fill(Color::clear())}), {10, 10}, Environment{}, m);
    EXPECT_TRUE(r.draws.empty());
}

TEST(Shape, GroupsWrapOpacityClipShadowAndRotation) {
    FixedAdvanceMeasurer m;
    // The first modifier ends up as the innermost group, so the dump lists them in reverse. Alpha
    // is printed as a byte: 0.22 * 255 = 56.1, which is 38 in hexadecimal.
    const View v = Rectangle()
                       .frame(10, 10)
                       .rotation_effect(Angle::degrees(-90))
                       .opacity(0.5)
                       .clip_shape(RoundedRectangle(3))
                       .shadow(Color::black().opacity(0.22), 18, 0, 8);
    const LayoutResult r = layout(v, {10, 10}, Environment{}, m);
    EXPECT_EQ(describe(r.draws),
              "group (0,0 10x10) shadow=#00000038/18\n"
              "  group (0,0 10x10) clip\n"
              "    group (0,0 10x10) opacity=0.5\n"
              "      group (0,0 10x10) rotation=-90\n"
              "        fill (0,0 10x10) #000000d9\n"
              "      end\n"
              "    end\n"
              "  end\n"
              "end\n");
}

TEST(Symbols, EveryNamedSymbolHasAGlyphThatFollowsTheWeight) {
    for (const char* name :
         {"xmark", "arrow.up.right", "checkmark", "note.text", "doc.text", "tray", "circle",
          "checkmark.circle.fill", "circle.lefthalf.filled", "calendar", "calendar.badge.clock",
          "chart.bar.xaxis", "hourglass", "sun.max", "exclamationmark.arrow.circlepath"}) {
        EXPECT_TRUE(is_known_symbol(name)) << name;
        EXPECT_FALSE(symbol_parts(name, {0, 0, 10, 10}, FontWeight::regular).empty()) << name;
    }
    EXPECT_FALSE(is_known_symbol("gearshape"));
    // Both symbols get the same box, so a difference in line width can come only from the weight.
    const auto regular = symbol_parts("checkmark", {0, 0, 6.3, 6.3}, FontWeight::regular);
    const auto heavy = symbol_parts("checkmark", {0, 0, 6.3, 6.3}, FontWeight::heavy);
    EXPECT_GT(heavy.front().line_width, regular.front().line_width);
}

}  // namespace
}  // namespace pb::ui
