/*
 * Checks how Wait orders its condition, hook and deadline by counting calls, with pauses or
 * deadlines of zero to keep the cases quick.
 */
#include "support/wait.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using pb::testing::Wait;
using pb::testing::wait_until;

TEST(Wait, MetConditionSucceedsWithoutRunningTheHook) {
    int runs = 0;
    EXPECT_TRUE(Wait("nothing").between_polls([&] { ++runs; }).until([] { return true; }));
    EXPECT_EQ(runs, 0);
}

TEST(Wait, HookRunsBetweenPollsUntilTheConditionHolds) {
    int runs = 0;
    EXPECT_TRUE(
        Wait("three runs").every(std::chrono::milliseconds(0)).between_polls([&] { ++runs; }).until([&] {
            // The checks see 0, 1, 2 and 3 runs, so four checks make three hook calls.
            return runs == 3;
        }));
    EXPECT_EQ(runs, 3);
}

TEST(Wait, TimeoutNamesWhatWasAwaited) {
    int polls = 0;
    // The deadline equals the start time, so the first failed check already finds it passed.
    const auto result = Wait("the pigeon").within(std::chrono::milliseconds(0)).until([&] {
        ++polls;
        return false;
    });
    ASSERT_FALSE(result);
    EXPECT_EQ(std::string(result.message()), "gave up waiting for the pigeon after 0 ms");
    EXPECT_EQ(polls, 1) << "a deadline already passed leaves one check";
}

TEST(Wait, FreeFunctionUsesTheDefaults) {
    EXPECT_TRUE(wait_until("a met condition", [] { return true; }));
}

}  // namespace
