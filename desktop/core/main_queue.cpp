// Both queues keep immediate work in one FIFO and timers in a map ordered by
// (due time, posting order), so timers that fall due together run in the
// order they were armed. Work never runs under the queue's lock: it may post.

#include "core/main_queue.hpp"

#include <time.h>
#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "core/process_service.hpp"

namespace pb {

PB_INSTALLED_SERVICE(MainQueue, main_queue);

namespace {

class Item final : public WorkItem {
public:
    void cancel() override { m_cancelled.store(true, std::memory_order_release); }
    bool cancelled() const override { return m_cancelled.load(std::memory_order_acquire); }

private:
    std::atomic<bool> m_cancelled{false};
};

struct Task {
    std::function<void()> fn;
    std::shared_ptr<Item> item;  // null for plain posts

    void run() {
        if (item && item->cancelled()) return;
        fn();
    }
};

using TimerKey = std::pair<double, std::uint64_t>;

// The work of one queue: immediate work in posting order, timers by (due
// time, arming order). Callers hold the queue's lock around every call.
struct WorkLists {
    // Cancelled timers are dropped, with what their work holds, once the
    // map has doubled since the last sweep: a queue whose clock stands still
    // (virtual time) keeps no cancelled work for ever.
    static constexpr std::size_t kFirstSweep = 64;

    std::deque<Task> fifo;
    std::map<TimerKey, Task> timers;
    std::uint64_t next_seq = 0;
    std::size_t sweep_at = kFirstSweep;

    // The cancelled timers go to `dropped`, which the caller destroys after
    // the lock: what their work holds may post as it goes.
    void sweep_cancelled(std::vector<Task>& dropped) {
        for (auto it = timers.begin(); it != timers.end();) {
            if (it->second.item && it->second.item->cancelled()) {
                dropped.push_back(std::move(it->second));
                it = timers.erase(it);
            } else {
                ++it;
            }
        }
        sweep_at = std::max(kFirstSweep, 2 * timers.size());
    }

    void push(std::function<void()> fn) { fifo.push_back(Task{std::move(fn), nullptr}); }

    // A delay <= 0 (or NaN) queues the work behind what is already posted.
    std::shared_ptr<Item> push_after(double now, double delay_seconds, std::function<void()> fn,
                                     std::vector<Task>& dropped) {
        auto item = std::make_shared<Item>();
        if (!(delay_seconds > 0)) {
            fifo.push_back(Task{std::move(fn), item});
        } else {
            if (timers.size() >= sweep_at) sweep_cancelled(dropped);
            timers.emplace(TimerKey{now + delay_seconds, next_seq++}, Task{std::move(fn), item});
        }
        return item;
    }

    // Takes the next task that may run at `now`: posted work first.
    bool take(Task& out, double now) {
        if (!fifo.empty()) {
            out = std::move(fifo.front());
            fifo.pop_front();
            return true;
        }
        auto it = timers.begin();
        if (it != timers.end() && it->first.first <= now) {
            out = std::move(it->second);
            timers.erase(it);
            return true;
        }
        return false;
    }

    bool has_due(double now) const {
        return !fifo.empty() || (!timers.empty() && timers.begin()->first.first <= now);
    }
};

// What post_sync from another thread waits on.
struct SyncWait {
    std::mutex mutex;
    std::condition_variable cv;
    bool done = false;
};

// Signals the waiter once, when the work has run or when it is dropped unrun
// (its queue was destroyed) or throws, so post_sync never waits on work that
// is gone.
class SyncRelease {
public:
    explicit SyncRelease(std::shared_ptr<SyncWait> wait) : m_wait(std::move(wait)) {}
    SyncRelease(const SyncRelease&) = delete;
    SyncRelease& operator=(const SyncRelease&) = delete;
    ~SyncRelease() { signal(); }
    void signal() {
        if (!m_wait) return;
        {
            std::lock_guard lock(m_wait->mutex);
            m_wait->done = true;
        }
        m_wait->cv.notify_all();
        m_wait.reset();
    }

private:
    std::shared_ptr<SyncWait> m_wait;
};

// post_sync of both queues: inline on the main thread, else posted and waited for.
void run_or_wait(MainQueue& queue, std::function<void()> fn) {
    if (queue.is_main_thread()) {
        fn();
        return;
    }
    auto wait = std::make_shared<SyncWait>();
    // Only the posted work owns the release, so dropping it unrun wakes us.
    queue.post([release = std::make_shared<SyncRelease>(wait), fn = std::move(fn)] {
        fn();
        release->signal();
    });
    std::unique_lock lock(wait->mutex);
    wait->cv.wait(lock, [&] { return wait->done; });
}

// run_pending() and advance() stop after this many items in one call, so
// work that keeps re-posting itself cannot hang a test.
constexpr std::size_t kRunPendingLimit = 1'000'000;

// The longest the real loop (or a loop that drains the queue) sleeps before
// it looks at the timers again, so far due times never reach a clock's limits.
constexpr double kMaxLoopWaitSeconds = 3600.0;

void uninstall_if(MainQueue* queue) {
    main_queue_slot.uninstall(queue);
}

double monotonic_seconds() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

// ---------------------------------------------------------------------------
// ManualMainQueue

struct ManualMainQueue::Impl {
    mutable std::mutex mutex;
    WorkLists work;
    double now = 0.0;
    std::thread::id main_thread = std::this_thread::get_id();

    bool take(Task& out) {
        std::lock_guard lock(mutex);
        return work.take(out, now);
    }

    // Runs until nothing may run now, or `limit` tasks have run.
    std::size_t drain(std::size_t limit) {
        std::size_t ran = 0;
        Task task;
        while (ran < limit && take(task)) {
            Task current = std::move(task);
            current.run();
            ++ran;
        }
        return ran;
    }
};

ManualMainQueue::ManualMainQueue() : m_impl(std::make_unique<Impl>()) {}

ManualMainQueue::~ManualMainQueue() {
    uninstall_if(this);
}

void ManualMainQueue::post(std::function<void()> fn) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->work.push(std::move(fn));
}

void ManualMainQueue::post_sync(std::function<void()> fn) {
    run_or_wait(*this, std::move(fn));
}

std::shared_ptr<WorkItem> ManualMainQueue::post_after(double delay_seconds, std::function<void()> fn) {
    std::vector<Task> dropped;
    std::lock_guard lock(m_impl->mutex);
    return m_impl->work.push_after(m_impl->now, delay_seconds, std::move(fn), dropped);
}

double ManualMainQueue::uptime() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->now;
}

bool ManualMainQueue::is_main_thread() const {
    return std::this_thread::get_id() == m_impl->main_thread;
}

std::size_t ManualMainQueue::run_pending() {
    assert(is_main_thread() && "ManualMainQueue is driven from the thread that created it");
    return m_impl->drain(kRunPendingLimit);
}

void ManualMainQueue::advance(double seconds) {
    assert(is_main_thread() && "ManualMainQueue is driven from the thread that created it");
    double target = 0;
    {
        std::lock_guard lock(m_impl->mutex);
        target = m_impl->now + (seconds > 0 ? seconds : 0);
    }
    m_impl->drain(kRunPendingLimit);
    for (;;) {
        {
            std::lock_guard lock(m_impl->mutex);
            auto& timers = m_impl->work.timers;
            auto it = timers.begin();
            if (it == timers.end() || it->first.first > target) {
                m_impl->now = target;
                break;
            }
            // Each timer runs with the clock at its own due time.
            if (it->first.first > m_impl->now) m_impl->now = it->first.first;
        }
        m_impl->drain(kRunPendingLimit);
    }
    m_impl->drain(kRunPendingLimit);
}

bool ManualMainQueue::run_until_idle(std::size_t limit) {
    assert(is_main_thread() && "ManualMainQueue is driven from the thread that created it");
    m_impl->drain(limit);
    std::lock_guard lock(m_impl->mutex);
    return !m_impl->work.has_due(m_impl->now);
}

std::optional<double> ManualMainQueue::next_timer_due() const {
    std::lock_guard lock(m_impl->mutex);
    for (const auto& [key, task] : m_impl->work.timers) {
        if (!task.item || !task.item->cancelled()) return key.first;
    }
    return std::nullopt;
}

std::size_t ManualMainQueue::pending_count() const {
    std::lock_guard lock(m_impl->mutex);
    std::size_t n = 0;
    for (const auto& task : m_impl->work.fifo) {
        if (!task.item || !task.item->cancelled()) ++n;
    }
    for (const auto& [key, task] : m_impl->work.timers) {
        if (!task.item || !task.item->cancelled()) ++n;
    }
    return n;
}

// ---------------------------------------------------------------------------
// RealMainQueue

struct RealMainQueue::Impl {
    mutable std::mutex mutex;
    std::condition_variable cv;
    WorkLists work;
    bool stop_requested = false;
    std::atomic<std::thread::id> main_thread{std::this_thread::get_id()};
    double start = monotonic_seconds();
    std::function<void()> wakeup;

    void notify(std::unique_lock<std::mutex>& lock) {
        auto wake = wakeup;
        lock.unlock();
        cv.notify_all();
        if (wake) wake();
    }
};

RealMainQueue::RealMainQueue() : m_impl(std::make_unique<Impl>()) {}

RealMainQueue::~RealMainQueue() {
    uninstall_if(this);
}

void RealMainQueue::post(std::function<void()> fn) {
    std::unique_lock lock(m_impl->mutex);
    m_impl->work.push(std::move(fn));
    m_impl->notify(lock);
}

void RealMainQueue::post_sync(std::function<void()> fn) {
    run_or_wait(*this, std::move(fn));
}

std::shared_ptr<WorkItem> RealMainQueue::post_after(double delay_seconds, std::function<void()> fn) {
    std::vector<Task> dropped;
    std::unique_lock lock(m_impl->mutex);
    auto item = m_impl->work.push_after(uptime(), delay_seconds, std::move(fn), dropped);
    m_impl->notify(lock);
    return item;
}

double RealMainQueue::uptime() const {
    return monotonic_seconds() - m_impl->start;
}

bool RealMainQueue::is_main_thread() const {
    return std::this_thread::get_id() == m_impl->main_thread.load(std::memory_order_acquire);
}

void RealMainQueue::run() {
    m_impl->main_thread.store(std::this_thread::get_id(), std::memory_order_release);
    std::unique_lock lock(m_impl->mutex);
    for (;;) {
        if (m_impl->stop_requested) {
            m_impl->stop_requested = false;
            return;
        }
        Task task;
        if (m_impl->work.take(task, uptime())) {
            lock.unlock();
            task.run();
            task = Task{};  // release what the work held before taking the lock again
            lock.lock();
            continue;
        }
        if (auto it = m_impl->work.timers.begin(); it != m_impl->work.timers.end()) {
            // A far or infinite due time would overflow the clock's
            // nanoseconds; sleep in bounded steps and look again.
            const double wait = std::min(it->first.first - uptime(), kMaxLoopWaitSeconds);
            m_impl->cv.wait_for(lock, std::chrono::duration<double>(wait > 0 ? wait : 0));
        } else {
            m_impl->cv.wait(lock);
        }
    }
}

std::size_t RealMainQueue::run_pending() {
    m_impl->main_thread.store(std::this_thread::get_id(), std::memory_order_release);
    std::size_t ran = 0;
    // Work posted while draining runs in this pass too; a timer that keeps
    // re-arming itself with no delay waits for the next pass.
    std::size_t budget;
    {
        std::lock_guard lock(m_impl->mutex);
        budget = m_impl->work.fifo.size() + m_impl->work.timers.size() + 1024;
    }
    for (; ran < budget; ++ran) {
        Task task;
        {
            std::lock_guard lock(m_impl->mutex);
            if (!m_impl->work.take(task, uptime())) break;
        }
        task.run();
    }
    return ran;
}

void RealMainQueue::stop() {
    std::unique_lock lock(m_impl->mutex);
    m_impl->stop_requested = true;
    m_impl->notify(lock);
}

void RealMainQueue::set_wakeup(std::function<void()> wakeup) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->wakeup = std::move(wakeup);
}

std::optional<double> RealMainQueue::next_timer_delay() const {
    std::lock_guard lock(m_impl->mutex);
    if (!m_impl->work.fifo.empty()) return 0.0;
    if (m_impl->work.timers.empty()) return std::nullopt;
    const double wait = std::min(m_impl->work.timers.begin()->first.first - uptime(), kMaxLoopWaitSeconds);
    return wait > 0 ? wait : 0.0;
}

// ---------------------------------------------------------------------------

}  // namespace pb
