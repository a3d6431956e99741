/*
 * Checks the geometry that decides when the pointer is near the blob's tab, when it has left the
 * open panel, and where a fixed tab sits. An appearance accepts or refuses a screen and turns its
 * anchor into a placement on it; the machine picks one screen out of several by means of its
 * appearance. The distance tests then measure from the placement's tab. All of it is plain
 * calculation on made-up screens, with no window or queue, so the tests can run in any order. Many
 * points lie right at a limit, to pin which side it belongs to.
 */
#include "macnative/overlay/edge_sense.hpp"

#include <gtest/gtest.h>

#include "macnative/overlay/appearance_model.hpp"
#include "macnative/overlay/blob_machine.hpp"
#include "macnative/overlay/overlay_fixtures.hpp"

namespace pb::macnative {
namespace {

using testing::builtinScreen;
using testing::externalScreen;
using testing::withVisibleFrame;

// Varies just the screen choice and the anchor; the edge is left throughout. With no anchor screen
// named, a custom anchor is tied to no particular screen.
PBBlobAppearance appearance(PBBlobScreenChoice screen, PBBlobAnchorChoice anchor, double anchorY = 0.5,
                            std::optional<std::string> anchorScreen = std::nullopt) {
    return PBBlobAppearance(PBBlobEdgeChoice::left, screen, 1, anchor, PBBlobEdge::left, anchorY,
                            std::move(anchorScreen), false);
}

// chooseFixedPlacement works from the machine's own appearance, so this has to be set before
// asking.
PBBlobMachine machineWith(const PBBlobAppearance& a) {
    PBBlobMachine m;
    m.setAppearance(a);
    return m;
}

// The distance is 0 inside and on the border, and otherwise the straight line to the nearest
// point. {13, 14} is 3 right of and 4 above the corner, so 5 away; {5, -2} is outside in y alone,
// so 2.
TEST(EdgeSenseTest, DistanceToRectangle) {
    const Rect r{0, 0, 10, 10};
    struct Case {
        Point p;
        double distance;
    };
    const Case cases[] = {
        {{5, 5}, 0}, {{13, 14}, 5}, {{-3, 5}, 3}, {{10, 10}, 0}, {{5, -2}, 2}, {{-3, -4}, 5},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(PBBlobEdgeSense::distance(c.p, r), c.distance) << c.p.x << "," << c.p.y;
}

TEST(EdgeSenseTest, IsNearNeedsThePlacementsScreen) {
    const PBBlobPlacement placement(builtinScreen(), PBBlobEdge::left, 437.5);  // tab x -6...24
    // The limit itself counts as near: 120 - 24 = 96, while 121 gives 97 and is refused.
    EXPECT_TRUE(PBBlobEdgeSense::isNear({120, 437.5}, placement, 96));          // 96 away
    EXPECT_FALSE(PBBlobEdgeSense::isNear({121, 437.5}, placement, 96));
    // Within the distance but off the screen (x < 0 is outside its frame).
    EXPECT_FALSE(PBBlobEdgeSense::isNear({-1, 437.5}, placement, 96));
}

// The bounds of both rectangles run from -6 to 372 in x and 261 to 639 in y. Grown by the margin
// of 48 they run from -54 to 420 and from 213 to 687. The lower limits belong to the area and the
// upper ones do not, so x = -54 is still inside while y = 687 has left.
TEST(EdgeSenseTest, HasLeftUsesTheGrownBoundingRectangle) {
    const Rect panel{32, 261, 340, 378};
    const Rect blob{-6, 410, 30, 80};
    struct Case {
        const char* name;
        Point p;
        bool left;
    };
    const Case cases[] = {
        {"inside the panel", {100, 300}, false},
        {"in the gap between tab and panel", {28, 450}, false},
        // Below the tab and left of the panel: outside both, inside their bounds.
        {"inside the bounds, outside both", {0, 270}, false},
        {"within the margin above the panel", {200, 686}, false},
        {"on the grown top edge (exclusive)", {200, 687}, true},
        {"on the grown left edge (inclusive)", {-54, 450}, false},
        {"past the right margin", {421, 450}, true},
        {"far below", {200, 100}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PBBlobEdgeSense::hasLeft(c.p, panel, blob, PBBlobEdgeSense::expandedLeaveMargin), c.left)
            << c.name;
}

TEST(EdgeSenseTest, AllowsByScreenChoice) {
    const auto builtin = builtinScreen();
    const auto external = externalScreen(1440, "Office Monitor");
    EXPECT_TRUE(appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::leftMiddle).allows(builtin));
    EXPECT_TRUE(appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::leftMiddle).allows(external));
    EXPECT_TRUE(appearance(PBBlobScreenChoice::builtin, PBBlobAnchorChoice::leftMiddle).allows(builtin));
    EXPECT_FALSE(appearance(PBBlobScreenChoice::builtin, PBBlobAnchorChoice::leftMiddle).allows(external));
    EXPECT_FALSE(appearance(PBBlobScreenChoice::external, PBBlobAnchorChoice::leftMiddle).allows(builtin));
    EXPECT_TRUE(appearance(PBBlobScreenChoice::external, PBBlobAnchorChoice::leftMiddle).allows(external));
}

// The anchor is a fraction of the visible frame, here 875 high: 0.25 x 875 = 218.75. The centre is
// kept 40 from either end so the 80-point tab fits, which turns 0 into 40 and 1 into 835. A
// 60-point frame from 100 to 160 cannot hold the tab; the lower limit wins, 100 + 40 = 140.
TEST(EdgeSenseTest, FixedPlacementOnOneScreen) {
    const auto screen = builtinScreen("Built-in");
    struct Case {
        const char* name;
        PBBlobAppearance appearance;
        PBNotchScreenDescriptor screen;
        // Empty when the appearance must give no placement: its screen choice refuses the screen,
        // or its anchor names another one. A screen without a name is accepted even then, since
        // there is nothing to compare.
        std::optional<double> centerY;
    };
    const Case cases[] = {
        {"left-middle", appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::leftMiddle), screen, 437.5},
        {"custom at 0", appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 0), screen, 40},
        {"custom at 1", appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 1), screen, 835},
        {"custom at 0.25", appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 0.25), screen,
         218.75},
        {"custom naming another screen",
         appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 0.5, "Office Monitor"), screen,
         std::nullopt},
        {"custom naming this screen",
         appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 0.5, "Built-in"), screen, 437.5},
        {"custom on a screen without a name",
         appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 0.5, "Office Monitor"),
         builtinScreen(std::nullopt), 437.5},
        {"screen choice refuses", appearance(PBBlobScreenChoice::external, PBBlobAnchorChoice::leftMiddle),
         screen, std::nullopt},
        {"60-point visible frame", appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 1),
         withVisibleFrame(screen, {0, 100, 1440, 60}), 140},
    };
    for (const auto& c : cases) {
        const auto placement = c.appearance.fixedPlacement(c.screen);
        // Compares presence both ways, so an unexpected placement fails as much as a missing one,
        // and the value read below is known to exist.
        ASSERT_EQ(placement.has_value(), c.centerY.has_value()) << c.name;
        if (placement) {
            EXPECT_EQ(placement->centerY(), *c.centerY) << c.name;
            EXPECT_EQ(placement->edge(), PBBlobEdge::left) << c.name;
            EXPECT_EQ(placement->screen(), c.screen) << c.name;
        }
    }
}

// The order of preference is the screen the anchor names, then the allowed screen under the
// pointer, then the first allowed one in the list. Screens the appearance refuses drop out at each
// step.
TEST(EdgeSenseTest, ChooseFixedPlacement) {
    const auto builtin = builtinScreen("Built-in");
    const auto office = externalScreen(1440, "Office Monitor");
    const auto side = externalScreen(3360, "Side Monitor");
    // The order matters: with the pointer on the built-in screen and external screens asked for,
    // the office screen wins over the side one because it is listed first.
    const PBBlobMachine::Screens all{builtin, office, side};
    struct Case {
        const char* name;
        PBBlobAppearance appearance;
        PBBlobMachine::Screens screens;
        std::optional<Point> point;
        // The left edges 0, 1440 and 3360 differ, so this number is enough to tell which screen
        // was chosen. Empty means that no screen may be chosen.
        std::optional<double> chosenMinX;  // of the chosen screen's frame
    };
    const Case cases[] = {
        {"external only, pointer on the built-in screen: first external",
         appearance(PBBlobScreenChoice::external, PBBlobAnchorChoice::leftMiddle), all, Point{100, 100},
         1440},
        {"the screen under the pointer", appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::leftMiddle),
         all, Point{4000, 100}, 3360},
        {"no pointer: the first screen", appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::leftMiddle),
         all, std::nullopt, 0},
        {"the named screen before the one under the pointer",
         appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 0.5, "Side Monitor"), all,
         Point{100, 100}, 3360},
        {"a named screen that is not attached: under the pointer",
         appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::custom, 0.5, "Plumeboard Test Display 2"),
         PBBlobMachine::Screens{builtinScreen(std::nullopt), externalScreen(1440, std::nullopt)},
         Point{2000, 100}, 1440},
        {"nothing allowed", appearance(PBBlobScreenChoice::builtin, PBBlobAnchorChoice::leftMiddle),
         PBBlobMachine::Screens{office, side}, Point{2000, 100}, std::nullopt},
        {"no screens",
         appearance(PBBlobScreenChoice::any, PBBlobAnchorChoice::leftMiddle),
         {},
         Point{0, 0},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto placement = machineWith(c.appearance).chooseFixedPlacement(c.screens, c.point);
        ASSERT_EQ(placement.has_value(), c.chosenMinX.has_value()) << c.name;
        if (placement) {
            EXPECT_EQ(placement->screen().frame().min_x(), *c.chosenMinX) << c.name;
        }
    }
}

// There are two ways to be near: close to the screen's left edge at any height, or within 44
// points of the tab. The left tab ends at x = 24, so 68 is just near (44) and 69 is not (45). The
// point {4, 10} is far below the tab and counts through the edge alone.
TEST(EdgeSenseTest, IsNearFixedPlacement) {
    const auto screen = builtinScreen();
    const PBBlobPlacement left(screen, PBBlobEdge::left, 437.5);
    // Shows that the left edge strip stays active for a tab on the right: {2, 100} is near
    // although the tab is on the other side of the screen.
    const PBBlobPlacement right(screen, PBBlobEdge::right, 656.25);
    struct Case {
        const char* name;
        // A reference, so the placements above must outlive the table; both are declared before it
        // in the same test.
        const PBBlobPlacement& placement;
        Point p;
        bool near;
    };
    const Case cases[] = {
        {"3 points from the left edge, low", left, {3, 5}, true},
        {"3 points from the left edge, high", left, {3, 899}, true},
        {"4 points from the edge", left, {4, 10}, true},
        {"40 points right of the tab", left, {64, 437.5}, true},
        {"44 points right of the tab", left, {68, 437.5}, true},
        {"45 points right of the tab", left, {69, 437.5}, false},
        {"another screen", left, {1500, 437.5}, false},
        {"left edge counts for a right placement", right, {2, 100}, true},
        {"near a right placement's tab", right, {1400, 656.25}, true},
        {"middle of the screen, right placement", right, {700, 656.25}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PBBlobMachine::isNearFixedPlacement(c.placement, c.p), c.near) << c.name;
}

}  // namespace
}  // namespace pb::macnative
