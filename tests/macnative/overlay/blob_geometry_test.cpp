/*
 * Pins the numbers for where a tab on the left or right screen edge rests and hides, where its
 * expanded panel goes and how tall that panel gets. The tests build a PBBlobPlacement from a
 * fixture screen, an edge and a centre height, then compare the frames derived from it with
 * literal rectangles. y grows upwards, so a low tab meets the bottom margin. Comparisons are
 * exact, and the tests share no mutable state.
 */
#include "macnative/overlay/blob_geometry.hpp"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "macnative/overlay/overlay_fixtures.hpp"

namespace pb::macnative {
namespace {

using testing::builtinScreen;
using testing::withVisibleFrame;

// NaN equals nothing, not even itself, so it serves only as an input: a result that let it through
// would fail EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Centre 450 less half the height of 80 gives y 410. At rest 24 of the 30 points stay on screen
// (-6 + 30, or 1440 - 1416); hidden, the tab lies just outside the edge, and only x changes.
TEST(BlobGeometryTest, RestingAndHiddenFramesOnBothEdges) {
    const PBBlobPlacement left(builtinScreen(), PBBlobEdge::left, 450);
    const PBBlobPlacement right(builtinScreen(), PBBlobEdge::right, 450);
    EXPECT_EQ(PBBlobGeometry::restingFrame(left), (Rect{-6, 410, 30, 80}));
    EXPECT_EQ(PBBlobGeometry::hiddenFrame(left), (Rect{-30, 410, 30, 80}));
    EXPECT_EQ(PBBlobGeometry::restingFrame(right), (Rect{1416, 410, 30, 80}));
    EXPECT_EQ(PBBlobGeometry::hiddenFrame(right), (Rect{1440, 410, 30, 80}));
}

TEST(BlobGeometryTest, ExpandedFrames) {
    const auto screen = builtinScreen();
    const auto leftDock = withVisibleFrame(screen, {80, 0, 1360, 875});
    const auto shortScreen = withVisibleFrame(screen, {0, 0, 1440, 400});
    struct Case {
        const char* name;
        PBBlobPlacement placement;
        double height;
        Rect expected;
    };
    // Centred, y is 450 - 378 / 2 = 261. The high tab would get 835 - 230 = 605, but the top
    // margin allows 875 - 12 - 460 = 403. With 400 visible points that limit falls to -72, below
    // the bottom margin, and the bottom margin's 12 wins.
    const Case cases[] = {
        {"left, centred on the tab", {screen, PBBlobEdge::left, 450}, 378, {32, 261, 340, 378}},
        {"right, centred on the tab", {screen, PBBlobEdge::right, 450}, 378, {1068, 261, 340, 378}},
        {"low tab clamps to the bottom margin", {screen, PBBlobEdge::left, 40}, 460, {32, 12, 340, 460}},
        {"high tab clamps to the top margin", {screen, PBBlobEdge::left, 835}, 460, {32, 403, 340, 460}},
        {"Dock on the left pushes it in", {leftDock, PBBlobEdge::left, 450}, 378, {92, 261, 340, 378}},
        {"too short a visible frame", {shortScreen, PBBlobEdge::left, 200}, 460, {32, 12, 340, 460}},
        {"height below the minimum", {screen, PBBlobEdge::left, 450}, 100, {32, 376, 340, 148}},
        {"height above the maximum", {screen, PBBlobEdge::left, 450}, 1000, {32, 220, 340, 460}},
        {"height not a number", {screen, PBBlobEdge::left, 450}, kNaN, {32, 376, 340, 148}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PBBlobGeometry::expandedFrame(c.placement, c.height), c.expected) << c.name;
}

TEST(BlobGeometryTest, ExpandedHeight) {
    struct Case {
        std::int64_t groups;
        std::int64_t rows;
        double height;
    };
    // Inside the clamp to 148..460 the height is 92 + 26 per group + 52 per row: one group and
    // three rows give 274, and seven rows would give 482, cut to 460.
    const Case cases[] = {
        {1, 0, 148},
        {1, 1, 170},
        {1, 3, 274},
        {1, 5, 378},
        {1, 6, 430},
        {1, 7, 460},
        {1, 12, 460},
        {-3, -1, 148},
        // A negative count adds nothing, even where the rest stays inside the clamp.
        {-1, 3, 248},
        {5, -1, 222},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max(), 460},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PBBlobGeometry::expandedHeight(c.groups, c.rows), c.height) << c.groups << " x " << c.rows;
}

TEST(BlobGeometryTest, ClampCenterY) {
    const auto screen = builtinScreen();
    struct Case {
        double y;
        double expected;
    };
    // The range is the visible frame less 40, half the tab, at both ends: 40 to 835. NaN takes the
    // low bound.
    const Case cases[] = {
        {-20, 40},
        {40, 40},
        {2000, 835},
        {835, 835},
        {500, 500},
        {kNaN, 40},
        {std::numeric_limits<double>::infinity(), 835},
        {-std::numeric_limits<double>::infinity(), 40},
    };
    for (const auto& c : cases) EXPECT_EQ(PBBlobGeometry::clampCenterY(c.y, screen), c.expected) << c.y;

    // An empty range (hi not strictly above lo) always gives the low bound.
    for (const double height : {80.0, 60.0, 0.0}) {
        // The low bound is 100 + 40 = 140, while the high one is 140, 120 and 60 in turn.
        const auto low = withVisibleFrame(screen, {0, 100, 1440, height});
        EXPECT_EQ(PBBlobGeometry::clampCenterY(500, low), 140) << height;
    }
}

TEST(BlobGeometryTest, PlacementClampsAndComparesByValue) {
    EXPECT_EQ(PBBlobPlacement(builtinScreen(), PBBlobEdge::left, 10).centerY(), 40);
    EXPECT_EQ(PBBlobPlacement(builtinScreen(), PBBlobEdge::left, 300),
              PBBlobPlacement(builtinScreen(), PBBlobEdge::left, 300));
    EXPECT_NE(PBBlobPlacement(builtinScreen(), PBBlobEdge::left, 300),
              PBBlobPlacement(builtinScreen(), PBBlobEdge::right, 300));
    EXPECT_NE(PBBlobPlacement(builtinScreen(), PBBlobEdge::left, 300),
              PBBlobPlacement(builtinScreen("Other"), PBBlobEdge::left, 300));
    // One point more of visible height makes placements unequal, though both centres stay at 300.
    EXPECT_NE(PBBlobPlacement(builtinScreen(), PBBlobEdge::left, 300),
              PBBlobPlacement(withVisibleFrame(builtinScreen(), {0, 0, 1440, 876}), PBBlobEdge::left, 300));
}

TEST(BlobGeometryTest, EdgeRawValues) {
    EXPECT_EQ(blobEdgeFromRaw("left"), PBBlobEdge::left);
    EXPECT_EQ(blobEdgeFromRaw("right"), PBBlobEdge::right);
    // Matching is exact: case and trailing spaces count.
    for (const char* raw : {"Left", "top", "", "left "}) EXPECT_EQ(blobEdgeFromRaw(raw), std::nullopt) << raw;
    EXPECT_EQ(rawValue(PBBlobEdge::right), "right");
}

}  // namespace
}  // namespace pb::macnative
