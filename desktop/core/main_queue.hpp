#pragma once
// The main queue: work that must run on the main thread, in call order.
//
// post() is strictly FIFO across posting threads. post_sync() runs inline when
// already on the main thread (it never deadlocks on itself) and otherwise waits
// for the main thread to run it. post_after() returns a cancellable one-shot
// work item; a delay <= 0 runs as soon as possible.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

namespace pb {

class WorkItem {
public:
    virtual ~WorkItem() = default;
    // After cancel() the work does not run (if it has not started).
    virtual void cancel() = 0;
    virtual bool cancelled() const = 0;
};

class MainQueue {
public:
    virtual ~MainQueue() = default;

    virtual void post(std::function<void()> fn) = 0;
    virtual void post_sync(std::function<void()> fn) = 0;
    virtual std::shared_ptr<WorkItem> post_after(double delay_seconds, std::function<void()> fn) = 0;

    // Seconds of uptime on this queue's clock.
    virtual double uptime() const = 0;
    virtual bool is_main_thread() const = 0;
};

// A queue driven by hand with a virtual clock, for tests and the headless
// driver. The thread that creates it counts as the main thread.
class ManualMainQueue final : public MainQueue {
public:
    ManualMainQueue();
    ~ManualMainQueue() override;

    void post(std::function<void()> fn) override;
    void post_sync(std::function<void()> fn) override;
    std::shared_ptr<WorkItem> post_after(double delay_seconds, std::function<void()> fn) override;
    double uptime() const override;
    bool is_main_thread() const override;

    // Runs the work that is due now, including work posted while running;
    // returns how many items ran. It stops after a million items, so work
    // that keeps re-posting itself cannot hang; run_until_idle reports it.
    std::size_t run_pending();
    // Moves the virtual clock forward by `seconds`, running timers in due order
    // (each at its own due time) and the work they post.
    void advance(double seconds);
    // Runs until nothing is due now. Returns false instead of hanging when more
    // than `limit` items ran (work that keeps re-arming itself).
    bool run_until_idle(std::size_t limit = 100000);
    // The due time of the earliest pending timer, if any.
    std::optional<double> next_timer_due() const;
    std::size_t pending_count() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// A thread-safe FIFO drained by the main loop (the thread that calls run()).
class RealMainQueue final : public MainQueue {
public:
    RealMainQueue();
    ~RealMainQueue() override;

    void post(std::function<void()> fn) override;
    void post_sync(std::function<void()> fn) override;
    std::shared_ptr<WorkItem> post_after(double delay_seconds, std::function<void()> fn) override;
    double uptime() const override;
    bool is_main_thread() const override;

    // Runs work on the calling thread (which becomes the main thread) until
    // stop() is called.
    void run();
    // Runs what is due now without blocking; for loops that drain the queue
    // from another event loop. Marks the caller as the main thread.
    std::size_t run_pending();
    void stop();

    // For a loop that drains the queue from another event loop: `wakeup` is
    // called (from any thread, without the queue's lock) after each post, and
    // next_timer_delay() tells how long that loop may sleep before the next
    // run_pending() is due (0 when work is waiting, none without timers, at
    // most an hour for timers further away).
    void set_wakeup(std::function<void()> wakeup);
    std::optional<double> next_timer_delay() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The process-wide main queue, installed once at start-up by the executable
// (or a test) before anything posts to it; never destroyed. main_queue()
// asserts that one is installed. Installing again replaces it (tests install
// a fresh queue each), and a queue that is destroyed while installed
// uninstalls itself, so main_queue() never hands out a dead queue.
void install_main_queue(MainQueue& queue);
MainQueue& main_queue();
bool has_main_queue();

}  // namespace pb
