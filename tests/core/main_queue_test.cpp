/*
 * Exercises the two queues that carry work to the main thread. With ManualMainQueue the test
 * itself runs the work and moves the clock, so order and times can be compared exactly.
 * RealMainQueue runs on real time, either in its own loop on a second thread until stop, or
 * drained by the caller through run_pending. Closures record into locals captured by reference, so
 * these are read only after the work has run or the thread has been joined.
 */
#include "core/main_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using pb::ManualMainQueue;
using pb::RealMainQueue;

TEST(ManualMainQueue, PostIsFifoAcrossThreads) {
    ManualMainQueue queue;
    std::mutex order_mutex;
    std::vector<int> posted;  // the order in which post() calls happened
    std::vector<int> ran;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 50; ++i) {
                // The lock covers both the note in `posted` and the post itself. Without it, two
                // threads could post in a different order from the one noted, and the comparison
                // below would fail at random.
                std::lock_guard lock(order_mutex);
                // Unique per call: thread 3 gives 3000 to 3049.
                const int id = t * 1000 + i;
                posted.push_back(id);
                queue.post([&ran, id] { ran.push_back(id); });
            }
        });
    }
    // Once the threads are joined, all 4 * 50 = 200 posts are in and `posted` can be read without
    // the lock.
    for (auto& th : threads) th.join();
    EXPECT_EQ(queue.run_pending(), 200u);
    EXPECT_EQ(ran, posted);
}

TEST(ManualMainQueue, WorkPostedWhileRunningRunsInTheSamePass) {
    ManualMainQueue queue;
    std::vector<int> ran;
    queue.post([&] {
        ran.push_back(1);
        // This goes to the end of the queue, behind the work that pushes 2, and run_pending goes
        // on until it has run as well.
        queue.post([&] { ran.push_back(3); });
    });
    queue.post([&] { ran.push_back(2); });
    EXPECT_EQ(queue.run_pending(), 3u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(ManualMainQueue, TimersRunInDueOrderAtTheirOwnTime) {
    ManualMainQueue queue;
    std::vector<std::pair<int, double>> ran;
    // Makes a closure that notes its id and the queue's clock at the moment it runs. The id is
    // copied, because the parameter is gone by then.
    auto record = [&](int id) { return [&, id] { ran.emplace_back(id, queue.uptime()); }; };
    auto a = queue.post_after(2.0, record(1));
    auto b = queue.post_after(0.5, record(2));
    auto c = queue.post_after(2.0, record(3));  // same due time: arming order
    auto d = queue.post_after(0.0, record(4));  // no delay: as soon as possible
    auto e = queue.post_after(-1.0, record(5));
    // The returned handle is dropped at once and the timer still fires, so a handle is needed only
    // to cancel.
    queue.post_after(1.0, [&] {
        ran.emplace_back(6, queue.uptime());
        queue.post_after(0.25, record(7));  // armed by a timer, due within this advance
    });

    // Work with zero or negative delay is waiting too, but it counts as ready work and not as a
    // timer, so the earliest due time is 0.5.
    EXPECT_EQ(queue.next_timer_due(), 0.5);
    EXPECT_EQ(queue.run_pending(), 2u);
    // The clock stops at each due time on the way to 3.0. Timer 6 runs at 1.0 and arms 7 for 1.0 +
    // 0.25 = 1.25, which is why 7 comes before 1 and 3 at 2.0. The times used are exact in binary,
    // so they compare with ==.
    queue.advance(3.0);
    EXPECT_EQ(ran, (std::vector<std::pair<int, double>>{
                       {4, 0.0}, {5, 0.0}, {2, 0.5}, {6, 1.0}, {7, 1.25}, {1, 2.0}, {3, 2.0}}));
    EXPECT_EQ(queue.uptime(), 3.0);
    EXPECT_EQ(queue.pending_count(), 0u);
    EXPECT_EQ(queue.next_timer_due(), std::nullopt);
}

TEST(ManualMainQueue, CancelledWorkDoesNotRun) {
    ManualMainQueue queue;
    int ran = 0;
    auto timer = queue.post_after(5.0, [&] { ++ran; });
    auto soon = queue.post_after(0.0, [&] { ++ran; });
    auto kept = queue.post_after(6.0, [&] { ran += 10; });
    EXPECT_EQ(queue.pending_count(), 3u);
    timer->cancel();
    soon->cancel();
    EXPECT_TRUE(timer->cancelled());
    EXPECT_FALSE(kept->cancelled());
    // Cancelling takes effect on the count at once, for the timer and for the ready work alike.
    EXPECT_EQ(queue.pending_count(), 1u);
    EXPECT_EQ(queue.next_timer_due(), 6.0);
    queue.advance(10.0);
    // Each cancelled closure would have added 1, so exactly 10 means that only `kept` ran.
    EXPECT_EQ(ran, 10);
    // Cancelling after the work ran is harmless.
    kept->cancel();
}

// On a clock that stands still, cancelled timers do not pile up: what their
// work holds is let go once later timers double the map, and the work that
// is due still runs, in order. A closure that posts as it goes is let go
// outside the queue's lock.
TEST(ManualMainQueue, CancelledTimersAreLetGoWhileTheClockStandsStill) {
    struct Reposts {
        ManualMainQueue* queue;
        // Posts from its destructor. If the queue destroyed the closure with its lock held, this
        // call would wait for that same lock.
        ~Reposts() {
            queue->post([] {});
        }
    };
    ManualMainQueue queue;
    auto held = std::make_shared<int>(0);
    std::vector<int> ran;
    for (int i = 0; i < 1000; ++i) {
        // The temporary handed to make_shared posts when it dies, and the shared copy posts again
        // when its last owner lets go. After this iteration that owner is the closure inside the
        // queue, if it is still kept.
        auto reposts = std::make_shared<Reposts>(Reposts{&queue});
        queue.post_after(60.0, [held, reposts] {})->cancel();
    }
    queue.post_after(1.0, [&] { ran.push_back(1); });
    queue.post_after(2.0, [&] { ran.push_back(2); });
    // Each closure still kept holds one reference to `held`. Were none let go, the count would be
    // 1001.
    EXPECT_LT(held.use_count(), 200);
    queue.advance(100.0);
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    // The advance has passed the 60 seconds of the cancelled timers, so the local pointer is the
    // only owner left.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(ManualMainQueue, RunUntilIdleReportsWorkThatKeepsRearming) {
    ManualMainQueue queue;
    // The closure refers to `again` by reference, and each post copies it, so the local has to
    // live as long as the copies run.
    std::function<void()> again = [&] { queue.post(again); };
    queue.post(again);
    EXPECT_FALSE(queue.run_until_idle(1000));
    // A timer with no delay that re-arms itself is caught the same way.
    ManualMainQueue timers;
    std::function<void()> rearm = [&] { timers.post_after(0.0, rearm); };
    timers.post_after(0.0, rearm);
    EXPECT_FALSE(timers.run_until_idle(1000));

    ManualMainQueue calm;
    int ran = 0;
    calm.post([&] { calm.post([&] { ++ran; }); });
    calm.post_after(1.0, [&] { ++ran; });  // not due yet: idle anyway
    // The clock is not moved here, so the timer at 1.0 stays armed and `ran` is 1, from the nested
    // post alone.
    EXPECT_TRUE(calm.run_until_idle());
    EXPECT_EQ(ran, 1);
}

TEST(ManualMainQueue, PostSyncOnTheMainThreadRunsInline) {
    ManualMainQueue queue;
    std::vector<int> ran;
    queue.post([&] {
        // The calling thread is the one that drains the queue. Queueing this work and waiting for
        // it would never end, so it runs on the spot, before 2 is pushed.
        queue.post_sync([&] { ran.push_back(1); });
        ran.push_back(2);
    });
    // Runs ahead of the work already posted, which is still waiting when the call returns.
    queue.post_sync([&] { ran.push_back(0); });
    EXPECT_EQ(ran, (std::vector<int>{0}));
    queue.run_pending();
    EXPECT_EQ(ran, (std::vector<int>{0, 1, 2}));
}

TEST(ManualMainQueue, PostSyncFromAnotherThreadWaitsForTheMainThread) {
    ManualMainQueue queue;
    std::atomic<bool> ran_on_main{false};
    std::atomic<bool> returned{false};
    std::thread other([&] {
        EXPECT_FALSE(queue.is_main_thread());
        queue.post_sync([&] { ran_on_main = queue.is_main_thread(); });
        returned = true;
    });
    // The other thread is blocked until the queue is drained, so the test has to drain between
    // polls. Joining first would leave both threads waiting for each other.
    ASSERT_TRUE(
        pb::testing::Wait("post_sync's return").between_polls([&] { queue.run_pending(); }).until([&] {
            return returned.load();
        }));
    other.join();
    EXPECT_TRUE(ran_on_main);
}

TEST(ManualMainQueue, DestroyedQueueReleasesSyncWaiters) {
    auto queue = std::make_unique<ManualMainQueue>();
    std::atomic<bool> started{false};
    bool ran = false;
    auto waiter = std::async(std::launch::async, [&] {
        started = true;
        queue->post_sync([&] { ran = true; });
    });
    // Not ASSERT: the reset below is what releases the waiter.
    EXPECT_TRUE(pb::testing::wait_until("the posted task", [&] { return queue->pending_count() > 0; }));
    queue.reset();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    // The waiter is released, but its work is dropped and not run by the destructor.
    EXPECT_FALSE(ran);
}

TEST(MainQueueInstall, InstalledQueueAndUninstallOnDestruction) {
    {
        // The inner scope ends the queue's life, and its destructor alone must take it out of the
        // installed place.
        ManualMainQueue queue;
        pb::install_main_queue(queue);
        EXPECT_TRUE(pb::has_main_queue());
        EXPECT_EQ(&pb::main_queue(), &queue);
    }
    EXPECT_FALSE(pb::has_main_queue());
}

TEST(RealMainQueue, DrainsInOrderOnTheLoopThread) {
    RealMainQueue queue;
    std::promise<std::thread::id> loop_id;
    auto loop = std::async(std::launch::async, [&] {
        loop_id.set_value(std::this_thread::get_id());
        queue.run();
    });
    const auto loop_thread = loop_id.get_future().get();

    std::vector<int> ran;
    std::promise<void> timer_fired;
    // The loop thread has given its id but may not have entered run yet, so posts that arrive
    // early have to be kept.
    for (int i = 0; i < 100; ++i) queue.post([&ran, i] { ran.push_back(i); });
    auto cancelled = queue.post_after(0.01, [&] { ran.push_back(-1); });
    cancelled->cancel();
    // Due after the cancelled timer, so once this fires the other's time has passed too. Had that
    // one run, its -1 would make `ran` longer than 100.
    queue.post_after(0.02, [&] { timer_fired.set_value(); });
    ASSERT_EQ(timer_fired.get_future().wait_for(10s), std::future_status::ready);

    bool on_loop = false;
    queue.post_sync([&] { on_loop = std::this_thread::get_id() == loop_thread && queue.is_main_thread(); });
    EXPECT_TRUE(on_loop);
    EXPECT_FALSE(queue.is_main_thread());
    // The future from std::async waits in its destructor for the loop to return, so the loop has
    // to be stopped before the test ends.
    queue.stop();
    ASSERT_EQ(loop.wait_for(10s), std::future_status::ready);

    // The loop has ended, so `ran` can be read here without a lock.
    ASSERT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
}

TEST(RealMainQueue, FarAndEndlessTimersLeaveTheLoopWorking) {
    // Due times beyond what the clock's nanoseconds hold must not turn the
    // loop's sleep into nonsense.
    RealMainQueue queue;
    auto loop = std::async(std::launch::async, [&] { queue.run(); });
    bool far_ran = false;
    queue.post_after(std::numeric_limits<double>::infinity(), [&] { far_ran = true; });
    queue.post_after(1e300, [&] { far_ran = true; });
    // 1e12 seconds are 1e21 nanoseconds, while a signed 64-bit count ends near 9.2e18.
    queue.post_after(1e12, [&] { far_ran = true; });
    std::promise<void> soon;
    // Armed last but due first, so the far timers must not hold it back.
    queue.post_after(0.01, [&] { soon.set_value(); });
    ASSERT_EQ(soon.get_future().wait_for(10s), std::future_status::ready);
    int ran = 0;
    queue.post_sync([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    queue.stop();
    ASSERT_EQ(loop.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(far_ran);
    // A loop that drains the queue is told a sleep it can hold.
    ASSERT_TRUE(queue.next_timer_delay().has_value());
    EXPECT_GT(*queue.next_timer_delay(), 0.0);
    EXPECT_LE(*queue.next_timer_delay(), 3600.0);
}

TEST(RealMainQueue, RunPendingFromAnotherLoopWithWakeup) {
    RealMainQueue queue;
    std::atomic<int> wakeups{0};
    queue.set_wakeup([&] { ++wakeups; });
    int ran = 0;
    queue.post([&] { ++ran; });
    queue.post_after(3600.0, [&] { ++ran; });
    // One wakeup for the post and one for the timer, since a new timer may shorten the sleep of
    // the outer loop.
    EXPECT_EQ(wakeups.load(), 2);
    // Ready work counts as a delay of zero, although the only timer is an hour away.
    EXPECT_EQ(queue.next_timer_delay(), 0.0);
    EXPECT_EQ(queue.run_pending(), 1u);
    EXPECT_EQ(ran, 1);
    ASSERT_TRUE(queue.next_timer_delay().has_value());
    // The lower bound leaves 600 seconds of slack for a slow run.
    EXPECT_GT(*queue.next_timer_delay(), 3000.0);
    // The caller of run_pending is the main thread: post_sync runs inline.
    queue.post_sync([&] { ++ran; });
    EXPECT_EQ(ran, 2);
}

}  // namespace
