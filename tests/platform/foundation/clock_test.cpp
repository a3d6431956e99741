#include "platform/foundation/clock.hpp"

#include <gtest/gtest.h>

namespace pb::foundation {
namespace {

TEST(Clock, ManualClockMovesOnlyWhenTold) {
    ManualClock manual(1788966000.5, 42.0);
    EXPECT_EQ(manual.now(), 1788966000.5);
    EXPECT_EQ(manual.uptime(), 42.0);
    manual.advance(1.25);
    EXPECT_EQ(manual.now(), 1788966001.75);
    EXPECT_EQ(manual.uptime(), 43.25);
    manual.set_now(0.0);
    manual.set_uptime(7.0);
    EXPECT_EQ(manual.now(), 0.0);
    EXPECT_EQ(manual.uptime(), 7.0);
}

TEST(Clock, SystemClockGivesSecondsSince1970AndAMonotonicUptime) {
    SystemClock system;
    EXPECT_GT(system.now(), 1.7e9);  // after 2023
    const double a = system.uptime();
    const double b = system.uptime();
    EXPECT_GE(b, a);
}

TEST(Clock, ProcessWideClockCanBeReplaced) {
    auto manual = std::make_shared<ManualClock>(5.0, 6.0);
    install_clock(manual);
    EXPECT_EQ(clock()->now(), 5.0);
    install_clock(nullptr);
    EXPECT_GT(clock()->now(), 1.7e9);
}

}  // namespace
}  // namespace pb::foundation
