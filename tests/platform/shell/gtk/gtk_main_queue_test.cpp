/*
 * Checks the main-thread work queue on a real GLib loop: ordering, posts from other threads,
 * blocking posts, timers, exceptions, draining by hand and destruction. The loop tests queue their
 * work or start their threads first and then enter run_loop(), which blocks until some of that
 * work calls quit(), so a queue that stalls ends in a failure at the deadline. Results are kept in
 * locals captured by reference, and they are read after run_loop() has returned and the workers
 * are joined.
 */
#include "platform/shell/gtk/gtk_main_queue.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "support/gtk_run.hpp"

namespace pb::shell::gtk {
namespace {

// Runs a GLib main loop on this thread (the shared GTK run helper's) until
// quit() is called from queued work, or a generous deadline ends it as a
// failure.
class LoopFixture : public ::testing::Test {
protected:
    void run_loop() {
        testing::GtkRun<> run({}, std::chrono::seconds(10));
        // Set before the loop starts, because quit() goes through this pointer, and cleared
        // afterwards because the run is a local of this function.
        m_run = &run;
        // One step that only queued work ends.
        const auto ended = run.run({[](testing::GtkRun<>::Next) {}});
        m_run = nullptr;
        ASSERT_TRUE(ended) << "the loop was not quit by queued work";
    }
    // Valid only from work that run_loop() is executing. Outside of it m_run is null.
    void quit() { m_run->finish(); }

    GtkMainQueue m_gtk;
    // A reference into m_gtk, so it has to be declared after it: members are initialised in
    // declaration order.
    MainQueue& m_queue = m_gtk.queue();
    testing::GtkRun<>* m_run = nullptr;
};

TEST_F(LoopFixture, PostedWorkRunsOnTheLoopThreadInOrder) {
    std::vector<int> order;
    const auto loop_thread = std::this_thread::get_id();
    bool on_main = false;
    // The first callback is queued before the loop runs. Callbacks 1, 2 and 3 are already waiting
    // when 2 posts 4, so 4 goes behind 3 and the result is 1, 2, 3, 4.
    m_queue.post([&] { order.push_back(1); });
    m_queue.post([&] {
        order.push_back(2);
        // Work posted while draining runs after what was already queued.
        m_queue.post([&] {
            order.push_back(4);
            on_main = m_queue.is_main_thread() && std::this_thread::get_id() == loop_thread;
            quit();
        });
    });
    m_queue.post([&] { order.push_back(3); });
    run_loop();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_TRUE(on_main);
}

TEST_F(LoopFixture, PostsFromOtherThreadsWakeABlockedLoopAndKeepEachThreadsOrder) {
    constexpr int kThreads = 3, kPerThread = 200;
    std::mutex mutex;
    std::vector<std::vector<int>> seen(kThreads);
    // Counts all 600 posts down. fetch_sub returns the value before the subtraction, so the
    // callback that sees 1 is the last one and ends the loop.
    std::atomic<int> remaining{kThreads * kPerThread};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            EXPECT_FALSE(m_queue.is_main_thread());
            for (int i = 0; i < kPerThread; ++i)
                m_queue.post([&, t, i] {
                    {
                        std::lock_guard lock(mutex);
                        seen[static_cast<std::size_t>(t)].push_back(i);
                    }
                    if (remaining.fetch_sub(1) == 1) quit();
                });
        });
    run_loop();
    for (auto& th : threads) th.join();
    // Order is promised within one thread and not between threads, so every thread's numbers are
    // checked on their own as 0 to 199.
    for (const auto& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(kPerThread));
        for (int i = 0; i < kPerThread; ++i) EXPECT_EQ(s[static_cast<std::size_t>(i)], i);
    }
}

TEST_F(LoopFixture, PostSyncWaitsForTheLoopFromAWorkerAndRunsInlineOnTheLoop) {
    bool ran_on_main = false, inline_ran = false, returned_after = false;
    // The worker blocks in post_sync until run_loop() below starts executing work, so it must be
    // joined after the loop and not before.
    std::thread worker([&] {
        m_queue.post_sync([&] {
            ran_on_main = m_queue.is_main_thread();
            // On the main thread post_sync does not wait on itself.
            m_queue.post_sync([&] { inline_ran = true; });
        });
        // Read straight after post_sync returns. Both flags can be relied on here only if it
        // waited for the outer callback and the one nested in it.
        returned_after = ran_on_main && inline_ran;
        // The quit is posted, so it runs as queued work on the loop and after returned_after has
        // been set.
        m_queue.post([&] { quit(); });
    });
    run_loop();
    worker.join();
    EXPECT_TRUE(ran_on_main);
    EXPECT_TRUE(inline_ran);
    EXPECT_TRUE(returned_after);
}

TEST_F(LoopFixture, TimersWakeTheLoopInDueOrderAndCancelledOnesNeverRun) {
    std::vector<std::string> order;
    // Has the shortest of the three real delays, so if cancelling failed it would show up ahead of
    // "sooner".
    auto cancelled = m_queue.post_after(0.02, [&] { order.push_back("cancelled"); });
    // Queued before the shorter 0.03 timer, so the expected order can come from the due times
    // alone and not from the order of the calls.
    m_queue.post_after(0.06, [&] {
        order.push_back("later");
        quit();
    });
    m_queue.post_after(0.03, [&] { order.push_back("sooner"); });
    // A zero delay is due at once and keeps its place among plain posts: it was queued before
    // "posted" and runs before it.
    m_queue.post_after(0, [&] { order.push_back("now"); });
    m_queue.post([&] { order.push_back("posted"); });
    cancelled->cancel();
    const double start = m_queue.uptime();
    run_loop();
    EXPECT_EQ(order, (std::vector<std::string>{"now", "posted", "sooner", "later"}));
    // A timer never runs before its due time.
    EXPECT_GE(m_queue.uptime() - start, 0.06);
}

TEST_F(LoopFixture, WorkThatThrowsDoesNotStopTheQueue) {
    bool later = false;
    // The exception must be held inside the queue. If it stopped the draining, the next callback
    // would never call quit() and the deadline would fail the test.
    m_queue.post([] { throw std::runtime_error("boom"); });
    m_queue.post([&] {
        later = true;
        quit();
    });
    run_loop();
    EXPECT_TRUE(later);
}

// Run outside the loop (as an exit after a lost display does), the queue's
// due work runs, with what it posts, and the loop's other sources do not.
TEST_F(LoopFixture, RunPendingOutsideTheLoopRunsOnlyTheQueuesDueWork) {
    std::vector<int> order;
    bool idle_ran = false;
    // A source of the same default context but not of the queue. It would run if run_pending()
    // iterated the whole context instead of its own work.
    const guint idle = g_idle_add(
        [](gpointer ran) -> gboolean {
            *static_cast<bool*>(ran) = true;
            return G_SOURCE_REMOVE;
        },
        &idle_ran);
    m_queue.post([&] {
        order.push_back(1);
        m_queue.post([&] { order.push_back(2); });
    });
    // Due in an hour, so it must be neither run nor counted.
    const auto later = m_queue.post_after(3600, [&] { order.push_back(3); });
    // Two callbacks: the one posted above and the one it posts while running.
    EXPECT_EQ(m_gtk.run_pending(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_FALSE(idle_ran);
    // Neither the timer nor the idle source has run, and both hold references to this test's
    // locals, so they are removed before the locals go.
    later->cancel();
    g_source_remove(idle);
}

TEST(GtkMainQueue, ADestroyedQueueLeavesTheContextAndUninstallsItself) {
    bool ran = false;
    {
        GtkMainQueue gtk;
        install_main_queue(gtk.queue());
        ASSERT_TRUE(has_main_queue());
        // Left queued on purpose. The queue is destroyed at the end of the scope without having
        // run it.
        gtk.queue().post([&] { ran = true; });
    }
    EXPECT_FALSE(has_main_queue());
    // Runs whatever is ready in the default context without blocking. A source that the queue had
    // left behind would run the callback here and set the flag.
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace pb::shell::gtk
