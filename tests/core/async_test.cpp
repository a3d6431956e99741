/*
 * Tests the one-value channel, the shared runtime, the serial queue and named threads. Channel
 * waits mostly run on a manual clock that the test advances itself, so long timeouts cost no real
 * time. The runtime tests use one process-wide Runtime whose threads outlast a test, so they
 * compare thread counts with a value taken beforehand and wait for their tasks before locals go
 * out of scope. Real-time limits appear only as bounds against hanging.
 */
#include "core/async.hpp"

#include <gtest/gtest.h>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/wait.hpp"

namespace {

using namespace std::chrono_literals;
using namespace pb::async;

// Waits (in real time, bounded) until `clock` has `n` waiters.
testing::AssertionResult await_waiters(const ManualWaitClock& clock, std::size_t n) {
    // Lets a test act only once the receiver is really waiting; otherwise advancing the clock or
    // sending could come before the wait that is to be tested.
    return pb::testing::wait_until("the clock's waiters", [&] { return clock.waiters() >= n; });
}

TEST(Channel, ValueSentBeforeTheWaitIsKept) {
    auto [tx, rx] = Channel<std::string>::make();
    EXPECT_TRUE(tx.send("granted"));
    EXPECT_FALSE(tx.send("denied"));  // one value only
    ManualWaitClock clock;
    // Nobody advances the clock, so this returns only because the value is already there. The
    // refused second send must not have replaced it.
    auto got = rx.receive_for(120.0, clock);
    EXPECT_EQ(got.status, RecvStatus::Value);
    EXPECT_EQ(got.value, "granted");
}

TEST(Channel, TheValueIsHandedOutOnce) {
    ManualWaitClock clock;
    auto [tx, rx] = Channel<std::string>::make();
    ASSERT_TRUE(tx.send("granted"));
    EXPECT_EQ(rx.receive_for(1.0, clock).value, "granted");
    // Taken, the value is gone: no second copy, and no second send.
    EXPECT_EQ(rx.receive_for(0.0, clock).status, RecvStatus::Timeout);
    // The limit is one value per channel, not one at a time: taking the value does not make room
    // for another.
    EXPECT_FALSE(tx.send("again"));
    { auto gone = std::move(tx); }
    // The sender was moved into an object that died at once. With no value left and no sender, the
    // result is Closed instead of the Timeout seen above.
    auto after_close = rx.receive_for(1.0, clock);
    EXPECT_EQ(after_close.status, RecvStatus::Closed);
    EXPECT_FALSE(after_close.value.has_value());
}

TEST(Channel, TimeoutOnTheManualClock) {
    auto [tx, rx] = Channel<std::string>::make();
    ManualWaitClock clock;
    // Before C++20 a lambda cannot capture a structured binding directly, hence the explicit
    // reference to rx.
    auto waiter = std::async(std::launch::async, [&, &rx = rx] { return rx.receive_for(30.0, clock); });
    ASSERT_TRUE(await_waiters(clock, 1));
    clock.advance(29.5);
    // The clock stands at 29.5 of 30 seconds, so the receiver must still be waiting; the 20 ms are
    // real time in which a wrong early return would show.
    EXPECT_EQ(waiter.wait_for(20ms), std::future_status::timeout);
    clock.advance(0.5);
    // 29.5 + 0.5 reaches the limit exactly, and reaching it is enough to end the wait.
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    auto got = waiter.get();
    EXPECT_EQ(got.status, RecvStatus::Timeout);
    EXPECT_FALSE(got.value.has_value());
    // A finished wait must leave the clock's list, or later counts of waiters would be too high.
    EXPECT_EQ(clock.waiters(), 0u);
}

TEST(Channel, ValueSentDuringTheWait) {
    auto [tx, rx] = Channel<int>::make();
    ManualWaitClock clock;
    auto waiter = std::async(std::launch::async, [&, &rx = rx] { return rx.receive_for(30.0, clock); });
    ASSERT_TRUE(await_waiters(clock, 1));
    // The clock is never advanced here, so only the send can wake the receiver.
    tx.send(7);
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    auto got = waiter.get();
    EXPECT_EQ(got.status, RecvStatus::Value);
    EXPECT_EQ(got.value, 7);
}

TEST(Channel, DroppedSenderCloses) {
    ManualWaitClock clock;
    {
        auto [tx, rx] = Channel<int>::make();
        { auto gone = std::move(tx); }
        EXPECT_EQ(rx.receive_for(30.0, clock).status, RecvStatus::Closed);
    }
    auto made = Channel<int>::make();
    // Holding the sender by pointer lets the test destroy it at a chosen moment, while the other
    // thread is already waiting.
    auto tx = std::make_unique<Channel<int>::Sender>(std::move(made.first));
    auto waiter =
        std::async(std::launch::async, [&, &rx = made.second] { return rx.receive_for(30.0, clock); });
    ASSERT_TRUE(await_waiters(clock, 1));
    tx.reset();
    ASSERT_EQ(waiter.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiter.get().status, RecvStatus::Closed);
}

TEST(Channel, SteadyClockZeroTimeout) {
    // tx stays alive throughout; without it the results would be Closed rather than Timeout. These
    // waits use the default clock, where zero means a look without waiting.
    auto [tx, rx] = Channel<int>::make();
    EXPECT_EQ(rx.receive_for(0.0).status, RecvStatus::Timeout);
    EXPECT_EQ(rx.receive_for(0.005).status, RecvStatus::Timeout);
}

TEST(Runtime, RunBlockingValueAndFailureText) {
    auto& rt = Runtime::shared();
    auto value = rt.run_blocking<int>([] { return 41 + 1; });
    ASSERT_TRUE(value.ok());
    EXPECT_EQ(*value, 42);

    auto failed = rt.run_blocking<int>([]() -> int { throw std::runtime_error("boom"); });
    ASSERT_FALSE(failed.ok());
    // An exception does not reach the caller: its text comes back as the error, behind a fixed
    // prefix.
    EXPECT_EQ(failed.error(), "the job ended with a fatal error or was cancelled: boom");

    std::string where;
    // The local can be written by the job without a lock, because the call returns only after the
    // job has ended.
    ASSERT_TRUE(rt.run_blocking_void([&] { where = current_thread_name(); }).ok());
    EXPECT_EQ(where, "pb-blocking");
}

TEST(Runtime, BlockingJobsDoNotQueueBehindEachOther) {
    // Every job waits until all have started: a fixed small pool would stall.
    constexpr int kJobs = 40;
    std::atomic<int> started{0};
    std::vector<std::future<bool>> results;
    for (int i = 0; i < kJobs; ++i) {
        // run_blocking holds its caller until the job is done, so each call needs a thread of its
        // own for all 40 to be under way together.
        results.push_back(std::async(std::launch::async, [&] {
            return Runtime::shared()
                .run_blocking<bool>([&] {
                    ++started;
                    // With, say, eight threads only eight jobs could start; they would wait for
                    // the other 32 until the limit and return false.
                    return static_cast<bool>(pb::testing::wait_until(
                        "every job's start", [&] { return started.load() >= kJobs; }));
                })
                .value_or(false);
        }));
    }
    for (auto& r : results) {
        ASSERT_EQ(r.wait_for(20s), std::future_status::ready);
        EXPECT_TRUE(r.get());
    }
}

TEST(Runtime, SpawnRunsDetachedAndSurvivesAThrowingTask) {
    // Sent first, so that the next task also shows that the runtime still works after a failure.
    Runtime::shared().spawn([] { throw std::runtime_error("task failure is reported, not fatal"); });
    std::promise<std::string> name;
    Runtime::shared().spawn([&] { name.set_value(current_thread_name()); });
    auto f = name.get_future();
    ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(f.get(), "pb-worker");
}

// A gate that tasks wait at until it opens, counting those that arrived.
struct Gate {
    std::mutex mutex;
    std::condition_variable cv;
    bool open = false;
    int arrived = 0;

    // Arrivals and the opening share one condition variable, hence notify_all. Since the wait
    // tests the flag, a task that comes after release() goes straight through.
    void pass() {
        std::unique_lock lock(mutex);
        ++arrived;
        cv.notify_all();
        cv.wait(lock, [&] { return open; });
    }
    void wait_for_arrivals(int n) {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(cv.wait_for(lock, 20s, [&] { return arrived >= n; }));
    }
    // The flag is set under the mutex so that no task can miss it between its test and its sleep.
    // It is never reset, so a gate serves once.
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        cv.notify_all();
    }
};

std::size_t cores() {
    // hardware_concurrency() may return 0 when the number is unknown; the floor of two covers that
    // and single-core machines.
    return std::max<std::size_t>(2, std::thread::hardware_concurrency());
}

TEST(Runtime, BusyTasksRunOnAtMostOneWorkerPerCore) {
    // Tasks busy outside the runtime's waits: the ones beyond the cores
    // queue for a worker instead of each starting a thread.
    auto& rt = Runtime::shared();
    // Earlier tests may have left more workers than there are cores, so the limit below is the
    // larger of the two numbers.
    const std::size_t before = rt.worker_threads();
    Gate gate;
    std::atomic<int> finished{0};
    constexpr int kTasks = 100;
    for (int i = 0; i < kTasks; ++i)
        rt.spawn([&] {
            gate.pass();
            ++finished;
        });
    EXPECT_LE(rt.worker_threads(), std::max(before, cores()));
    // On eight cores, eight tasks reach the gate and 92 stay queued. The minimum matters on
    // machines with more than 100 cores, where only 100 can arrive.
    gate.wait_for_arrivals(static_cast<int>(std::min<std::size_t>(cores(), kTasks)));
    gate.release();
    ASSERT_TRUE(pb::testing::wait_until("every task", [&] { return finished.load() == kTasks; }));
    // The tasks refer to locals of this test, so it must not end while one is still in hand.
    ASSERT_TRUE(pb::testing::wait_until("no task in hand", [&] { return rt.tasks_in_hand() == 0; }));
}

TEST(Runtime, TasksWaitingOnBlockingJobsDoNotHoldBackOthers) {
    // Each task's blocking job waits until all have started: with the
    // waiting tasks counted as running, the later ones would never start.
    constexpr int kTasks = 40;
    auto& rt = Runtime::shared();
    std::atomic<int> started{0};
    std::atomic<int> ok{0};
    std::atomic<int> done{0};
    // Taken before the tasks start, so that any extra thread they cause shows as a difference at
    // the end.
    const std::size_t blocking_before = rt.blocking_threads();
    for (int i = 0; i < kTasks; ++i) {
        rt.spawn([&] {
            auto r = rt.run_blocking<bool>([&] {
                ++started;
                return static_cast<bool>(
                    pb::testing::wait_until("every job's start", [&] { return started.load() >= kTasks; }));
            });
            // Counts only jobs that ran and saw all 40 starts; done counts the others too, so the
            // wait below ends even when some fail.
            if (r.ok() && *r) ++ok;
            ++done;
        });
    }
    ASSERT_TRUE(pb::testing::wait_until("every task", [&] { return done.load() == kTasks; }));
    EXPECT_EQ(ok.load(), kTasks);
    // A task runs its blocking job itself rather than holding a second thread.
    EXPECT_EQ(rt.blocking_threads(), blocking_before);
}

TEST(SerialQueue, PostedJobsRunInOrderHoldNoThreadAndCountAsTasks) {
    auto& rt = Runtime::shared();
    SerialQueue queue;
    Gate gate;
    std::vector<int> order;  // touched by the queue's jobs only
    // This job blocks the queue at the gate, so everything posted after it piles up and can be
    // counted.
    queue.post([&] { gate.pass(); });
    // The thread counts below are meaningful only once the first job has its worker.
    gate.wait_for_arrivals(1);
    const std::size_t workers = rt.worker_threads();
    const std::size_t blocking = rt.blocking_threads();
    constexpr int kJobs = 100;
    for (int i = 0; i < kJobs; ++i) {
        // The index is copied because the loop has moved on by the time the job runs.
        queue.post([&, i] {
            // A job's own run() on its queue runs at once instead of waiting
            // behind itself.
            ASSERT_TRUE(queue.run([&] { order.push_back(i); }).ok());
        });
    }
    // The job at the gate is running and not waiting, so exactly the 100 posted after it are
    // counted.
    EXPECT_EQ(queue.waiting(), std::size_t(kJobs));
    EXPECT_GE(rt.tasks_in_hand(), std::size_t(kJobs));
    EXPECT_EQ(rt.worker_threads(), workers);
    EXPECT_EQ(rt.blocking_threads(), blocking);
    // Posted after the counts were checked, so as not to disturb them.
    queue.post([] { throw std::runtime_error("a failed posted job is reported, not fatal"); });
    gate.release();
    // Once no task is in hand, order can be read here without a lock.
    ASSERT_TRUE(pb::testing::wait_until("the queue's jobs", [&] { return rt.tasks_in_hand() == 0; }));
    std::vector<int> expected(kJobs);
    for (int i = 0; i < kJobs; ++i) expected[static_cast<std::size_t>(i)] = i;
    EXPECT_EQ(order, expected);
    EXPECT_EQ(queue.waiting(), 0u);
}

std::string os_name_of_self() {
    // Zeroed, so a failed call gives an empty name instead of stray bytes.
    char buf[64] = {};
    pthread_getname_np(pthread_self(), buf, sizeof buf);
    return buf;
}

TEST(Threads, LongNamesAreShortenedForTheOsOnly) {
    // Linux keeps 15 bytes of a thread name. In the last case "ab" and four syllables of three
    // bytes make 14; a fifth would need 17, so it is dropped whole.
    const struct {
        std::string name;
        std::string os_name;
    } cases[] = {
        {"plumeboard-updater", "plumeboard-upda"},
        {"short", "short"},
        {"exactly-15-byte", "exactly-15-byte"},
        {"ab업데이트스레드", "ab업데이트"},  // not cut inside a syllable
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen_name, seen_os;
        auto t = start_thread(c.name, 0, Detach::No, [&] {
            seen_name = current_thread_name();
            seen_os = os_name_of_self();
        });
        ASSERT_TRUE(t.ok()) << t.error();
        EXPECT_EQ(t->name(), c.name);
        // The names are written by the new thread and may be read only after the join.
        t->join();
        EXPECT_EQ(seen_name, c.name);
        EXPECT_EQ(seen_os, c.os_name);
    }
}

TEST(Threads, StackSizeAndDetach) {
    constexpr std::size_t kStack = std::size_t(8) << 20;
    std::size_t stack = 0;
    auto t = start_thread("pb-config", kStack, Detach::No, [&] {
        pthread_attr_t attr;
        // If the query fails, stack stays 0 and the check after the join reports it.
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        }
    });
    ASSERT_TRUE(t.ok());
    t->join();
    // At least, not exactly: the system may round the size up. 8 << 20 is 8 MiB.
    EXPECT_GE(stack, kStack);

    std::promise<void> ran;
    // A detached thread cannot be joined, so the promise is the sign that it ran.
    auto detached = start_thread("pb-detached", 0, Detach::Yes, [&] { ran.set_value(); });
    ASSERT_TRUE(detached.ok());
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);

    // A stack below the system minimum is refused with the OS's reason.
    auto refused = start_thread("pb-tiny", 1, Detach::No, [] {});
    ASSERT_FALSE(refused.ok());
    EXPECT_FALSE(refused.error().empty());
}

// Threads and spawned tasks end at the boundary: whatever they throw becomes
// one diagnostics line naming the thread or the task, and nothing unwinds.
TEST(Threads, ThreadAndTaskFailuresAreReportedAtTheirBoundary) {
    // The captured text is compared whole, so a late message from an earlier task would spoil it.
    ASSERT_TRUE(pb::testing::wait_until("earlier tasks to finish",
                                        [] { return Runtime::shared().tasks_in_hand() == 0; }));
    ::testing::internal::CaptureStderr();
    auto t = start_thread("pb-thrower", 0, Detach::No, [] { throw std::runtime_error("disk gone"); });
    ASSERT_TRUE(t.ok());
    t->join();
    // An int carries no message, hence "unknown error". The name is longer than the system's
    // limit, yet the report has to show it in full.
    auto named = start_thread("업데이트스레드입니다", 0, Detach::No, [] { throw 7; });
    ASSERT_TRUE(named.ok());
    named->join();
    Runtime::shared().spawn([] { throw std::logic_error("no such note"); });
    // The result is kept and asserted only after the capture has ended; returning earlier would
    // leave stderr redirected for later tests.
    const bool done = pb::testing::wait_until("the throwing task to end",
                                              [] { return Runtime::shared().tasks_in_hand() == 0; });
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(done);
    EXPECT_EQ(err,
              "[runtime] thread pb-thrower failed: disk gone\n"
              "[runtime] thread 업데이트스레드입니다 failed: unknown error\n"
              "[runtime] task failed: no such note\n");
}

}  // namespace
