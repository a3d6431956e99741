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

// Set when first read, not when made: the base ran meanwhile. Then it runs
// on with the base, and follows the base's wall clock when that is set.
TEST(Clock, RunningClockStartsAtItsTimeWhenFirstReadAndRunsOnWithItsBase) {
    auto base = std::make_shared<ManualClock>(1000.0, 5.0);
    RunningClock running(1788966000.0, base);
    base->advance(30);
    EXPECT_EQ(running.now(), 1788966000.0);
    EXPECT_EQ(running.uptime(), 35.0);
    base->advance(1.5);
    EXPECT_EQ(running.now(), 1788966001.5);
    base->set_now(base->now() - 3600);
    EXPECT_EQ(running.now(), 1788962401.5);
    EXPECT_EQ(running.uptime(), 36.5);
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
