/*
 * Checks rectangle arithmetic on plain values: which edges count as inside, the derived edges and
 * middle, growing, and the union of two rects.
 */
#include "platform/appkit/geometry.hpp"

#include <gtest/gtest.h>

namespace pb::appkit {
namespace {

TEST(RectTest, ContainsIsHalfOpen) {
    const Rect r{10, 20, 30, 40};
    struct Case {
        Point p;
        bool inside;
    };
    const Case cases[] = {
        {{10, 20}, true},                             // min corner
        {{39.999, 59.999}, true}, {{40, 30}, false},  // maxX
        {{20, 60}, false},                            // maxY
        {{9.999, 30}, false},     {{20, 19.999}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // A rect of zero size contains nothing, not even its own origin.
    EXPECT_FALSE((Rect{5, 5, 0, 0}.contains({5, 5})));
}

TEST(RectTest, DerivedValuesGrowAndUnion) {
    const Rect r{-6, 410, 30, 80};
    EXPECT_EQ(r.max_x(), 24);
    EXPECT_EQ(r.max_y(), 490);
    EXPECT_EQ(r.mid_y(), 450);
    EXPECT_EQ(r.grown(48, 48), (Rect{-54, 362, 126, 176}));
    // The union spans x -6 to 372 and y 261 to 639, hence 378 both ways.
    EXPECT_EQ(bounding_union({32, 261, 340, 378}, r), (Rect{-6, 261, 378, 378}));
}

}  // namespace
}  // namespace pb::appkit
