/*
 * Exercises GtkRun, which takes a list of steps and starts each one once the step before it has
 * called next. The cases cover a full run, a step that stalls, a condition that never holds and a
 * blocked loop. Failures that are expected are caught by EXPECT_NONFATAL_FAILURE and matched by
 * message, so they do not fail the case itself.
 */
#include "support/gtk_run.hpp"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <vector>

namespace pb::testing {
namespace {

using namespace std::chrono_literals;

TEST(GtkRun, StepsRunInOrderEachAfterTheLastCalledNext) {
    std::vector<std::string> order;
    bool flag = false;
    GtkRun<> run;
    EXPECT_TRUE(
        run.run({run.act([&] { order.push_back("first"); }),
                 [&](GtkRun<>::Next next) {
                     order.push_back("second");
                     // Done later, from the loop.
                     gtk_after(30ms, [&, next] {
                         // Set before next is called, so the until step finds it true. next is
                         // captured by copy because the step has returned by the time this
                         // callback fires.
                         flag = true;
                         next();
                     });
                 },
                 run.until("the flag", [&] { return flag; }), run.act([&] { order.push_back("last"); })}));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "last"}));
    EXPECT_TRUE(run.over());
    EXPECT_FALSE(run.timed_out());
}

TEST(GtkRun, TheContextReachesEveryStep) {
    int context = 0;
    GtkRun<int> run;
    EXPECT_TRUE(run.run({[](int& c, GtkRun<int>::Next next) {
                             c += 1;
                             next();
                         },
                         GtkRun<int>::act([&] { context *= 10; })},
                        context));
    // (0 + 1) * 10 gives 10; the steps in the other order would give 0 * 10 + 1 = 1.
    EXPECT_EQ(context, 10);
}

TEST(GtkRun, TheReaperFailsARunWhoseStepNeverEnds) {
    bool last_ran = false;
    bool finished = false;
    ::testing::AssertionResult result = ::testing::AssertionSuccess();
    // Step 2 drops its next, so only the 200 ms deadline can end the run. result is declared
    // outside the block to be checked after it.
    EXPECT_NONFATAL_FAILURE(
        {
            GtkRun<> run([&] { finished = true; }, 200ms);
            result = run.run({run.act([] {}), [](GtkRun<>::Next) {}, run.act([&] { last_ran = true; })});
        },
        "step 2 of 3 never called next");
    EXPECT_FALSE(result);
    EXPECT_TRUE(finished) << "the run's own finish is called as well";
    EXPECT_FALSE(last_ran);
}

TEST(GtkRun, AnUntilThatNeverHoldsFailsAndTheRunGoesOn) {
    bool last_ran = false;
    // The macro wants exactly one failure: the until step adds it, and the inner EXPECT_TRUE must
    // hold, or there would be two.
    EXPECT_NONFATAL_FAILURE(
        {
            GtkRun<> run;
            EXPECT_TRUE(run.run({run.until(
                                     "what never comes", [] { return false; }, 100ms),
                                 run.act([&] { last_ran = true; })}));
        },
        "gave up waiting for what never comes after 100 ms");
    EXPECT_TRUE(last_ran);
}

TEST(GtkRunDeathTest, TheWatchdogEndsARunWhoseLoopIsBlocked) {
    // Runs the test program afresh for the child instead of continuing in a fork of this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            GtkRun<> run({}, 100ms, 100ms);
            (void)run.run({[](GtkRun<>::Next) {
                // Holds the GTK thread: the reaper never gets to run.
                std::promise<void>().get_future().wait();
            }});
        },
        ::testing::ExitedWithCode(1), "did not end after its reaper \\(step 1 of 1 was running\\)");
}

TEST(GtkRun, DeadlinesLieBelowTheRunnersLimit) {
    // Checked as the header compiles too; here the values show in a report.
    EXPECT_LE(kGtkRunDeadline + kGtkWatchdogGrace + kReaperMargin, kCaseLimit)
        << kGtkRunDeadline.count() << " s + " << kGtkWatchdogGrace.count() << " s against "
        << kCaseLimit.count() << " s";
}

}  // namespace
}  // namespace pb::testing
