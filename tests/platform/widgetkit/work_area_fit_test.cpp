/*
 * Runs moved_into_work_area over a table of frames and work areas and compares the corner it gives
 * with the expected one. No value means the frame stays put, both when it can be seen already and
 * when there are no areas at all. A move may change the position but not the size.
 */
#include "platform/widgetkit/work_area_fit.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace pb::widgetkit {
namespace {

// A 1440×900 monitor with a 32-point panel on top, and a 1280×1024 one to
// its right, taller, so a gap lies below the first.
const ui::Rect kLeft{0, 32, 1440, 868};
// Covers x from 1440 to 2720 and y down to 1024, while kLeft ends at 32 + 868 = 900.
const ui::Rect kRight{1440, 0, 1280, 1024};

TEST(WorkAreaFitTest, APositionOffEveryWorkAreaMovesTheLeastIntoTheNearest) {
    struct Case {
        std::string name;
        ui::Rect frame;
        std::vector<ui::Rect> areas;
        std::optional<ui::Point> moved_to;
    };
    // The expected corners are the area's far edge less the frame: 1440 - 364 = 1076, 2720 - 364 =
    // 2356 and, in the gap, 900 - 170 = 730.
    const std::vector<Case> cases = {
        {"inside", {40, 40, 364, 170}, {kLeft, kRight}, std::nullopt},
        {"across both monitors, all of it seen", {1300, 100, 364, 170}, {kLeft, kRight}, std::nullopt},
        {"under the top panel", {40, 10, 364, 170}, {kLeft}, ui::Point{40, 32}},
        {"past the right edge of the only monitor", {1200, 100, 364, 170}, {kLeft}, ui::Point{1076, 100}},
        {"far right, into the right monitor", {5000, 40, 364, 170}, {kLeft, kRight}, ui::Point{2356, 40}},
        {"far left and above", {-3000, -500, 364, 170}, {kLeft, kRight}, ui::Point{0, 32}},
        {"in the gap below the shorter monitor",
         {1000, 950, 364, 170},
         {kLeft, kRight},
         ui::Point{1000, 730}},
        {"larger than the area keeps its corner inside", {-50, 500, 1600, 1000}, {kLeft}, ui::Point{0, 32}},
        {"no monitor at all", {5000, 40, 364, 170}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto moved = moved_into_work_area(c.frame, c.areas);
        ASSERT_EQ(moved.has_value(), c.moved_to.has_value());
        if (!moved) continue;
        EXPECT_EQ(moved->x, c.moved_to->x);
        EXPECT_EQ(moved->y, c.moved_to->y);
        EXPECT_EQ(moved->width, c.frame.width);
        EXPECT_EQ(moved->height, c.frame.height);
    }
}

}  // namespace
}  // namespace pb::widgetkit
